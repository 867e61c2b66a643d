#pragma once
// The hue/saturation disc over a black underlay, framed by a ring, and its cursor.
// The picker fades the disc (colorMap opacity) to show brightness.

#include "base/Appearance.h"
#include "base/LayoutView.h"
#include "colormap/ColorMap.h"

#include <QPainterPath>
#include <QVariantAnimation>

namespace inkvale {

class ColorMapView : public LayoutView {
    Q_OBJECT
public:
    explicit ColorMapView(QWidget* parent = nullptr);

    static constexpr double kDefaultBorderWidth = 6;

    ColorMapModel& model() { return model_; }
    double borderWidth() const { return borderWidth_; }
    // The square the disc fills, in this view's coordinates.
    QRectF mapSquare() const { return colorMapSquare(QSizeF(size()), borderWidth_); }
    // The model's colour space with the hue and saturation at a point of this view.
    HSVColor hueSaturationAt(QPointF point) const;

    // The disc's opacity over the black underlay.
    double colorMapOpacity() const { return opacity_; }
    void setColorMapOpacity(double opacity);

    // What the last layout pass made: the disc's frame, the ring and mask paths.
    QRectF colorMapFrame() const { return colorMapFrame_; }
    QPainterPath backgroundPath() const { return backgroundPath_; }
    QPainterPath maskPath() const { return maskPath_; }
    QColor ringColor() const;

protected:
    void layoutSubviews() override;
    void paintEvent(QPaintEvent* event) override;

private:
    ColorMapModel model_;
    double borderWidth_ = kDefaultBorderWidth;
    double opacity_ = 1;
    QImage displayImage_;
    QRectF colorMapFrame_;
    QPainterPath backgroundPath_;
    QPainterPath maskPath_;
};

// A round marker of the current colour: a coloured dot in a 1-point ring with a
// shadow. Its widget is larger than the 28-point marker so the marker can grow
// while a drag is on; place it with setCenter().
class ColorMapCursor : public QWidget {
    Q_OBJECT
public:
    explicit ColorMapCursor(QWidget* parent = nullptr);

    static constexpr double kSize = 28;
    static constexpr double kGrownRingScale = 1.6;
    static constexpr double kGrownDotScale = 1.4;
    static constexpr Shadow kShadow{QPointF(0, 2), 3, 0.5};

    void setCenter(QPointF center);
    QPointF center() const;
    void show(const HSVColor& color);
    // Grows (during a drag) or shrinks the marker, animated.
    void setGrown(bool grown);

    QColor dotColor() const { return dot_; }
    double ringWhite() const { return ringWhite_; }
    double ringScale() const { return ringScale_; }
    double dotScale() const { return dotScale_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor dot_ = Qt::white;
    double ringWhite_ = 1;
    double ringScale_ = 1;
    double dotScale_ = 1;
    QVariantAnimation* animation_ = nullptr;
};

} // namespace inkvale
