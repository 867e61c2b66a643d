#pragma once
// A slider drawn as a filled bar: the fill grows inside the track in proportion to
// `value`. Dragging or tapping anywhere on the track sets the value to the touched
// position (absolute positioning). Listeners connect to valueChanged() and read value().

#include "base/Control.h"
#include "base/GestureTracker.h"
#include "fader/FaderGeometry.h"

#include <QColor>

#include <optional>

namespace inkvale {

class LiveFaderView : public Control {
    Q_OBJECT
public:
    using ControlDirection = inkvale::ControlDirection;
    using ControlStyle = inkvale::ControlStyle;

    // The fill: a plain rectangle in the control's coordinates with an optional colour.
    struct FaderLayer {
        QRectF frame;
        std::optional<QColor> backgroundColor;
    };

    explicit LiveFaderView(QWidget* parent = nullptr);
    explicit LiveFaderView(const QRect& frame, QWidget* parent = nullptr);

    // Each setter below requests a layout; none validates or clamps.
    bool continuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }
    ControlStyle style() const { return style_; }
    void setStyle(ControlStyle style);
    ControlDirection direction() const { return direction_; }
    void setDirection(ControlDirection direction);
    double value() const { return value_; }
    void setValue(double value);
    double minValue() const { return minValue_; }
    void setMinValue(double minValue);
    double maxValue() const { return maxValue_; }
    void setMaxValue(double maxValue);

    // Colour setters re-apply the colours at once.
    QColor faderEnabledBackgroundColor() const { return enabledBackground_; }
    void setFaderEnabledBackgroundColor(const QColor& color);
    QColor faderEnabledForegroundColor() const { return enabledForeground_; }
    void setFaderEnabledForegroundColor(const QColor& color);
    std::optional<QColor> faderHighlightedBackgroundColor() const { return highlightedBackground_; }
    void setFaderHighlightedBackgroundColor(std::optional<QColor> color);
    std::optional<QColor> faderHighlightedForegroundColor() const { return highlightedForeground_; }
    void setFaderHighlightedForegroundColor(std::optional<QColor> color);
    std::optional<QColor> faderDisabledBackgroundColor() const { return disabledBackground_; }
    void setFaderDisabledBackgroundColor(std::optional<QColor> color);
    std::optional<QColor> faderDisabledForegroundColor() const { return disabledForeground_; }
    void setFaderDisabledForegroundColor(std::optional<QColor> color);

    // Rounded corners of the track; the fill is clipped to them.
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);

    void setHighlighted(bool highlighted) override;

    // The track's current background (none until colours are first applied).
    std::optional<QColor> backgroundColor() const { return background_; }
    const FaderLayer& faderLayer() const { return faderLayer_; }
    GestureTracker& gestureTracker() { return *tracker_; }

public slots:
    // The action of the pan and tap recognisers: the touch position becomes the value.
    void handleGestureRecognizer(inkvale::GestureState state, QPointF location);

protected:
    void layoutSubviews() override;
    void enabledStateChanged() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setup();
    void applyColors();

    bool continuous_ = true;
    ControlStyle style_ = ControlStyle::fromMiddle;
    ControlDirection direction_ = ControlDirection::vertical;
    double value_ = 0;
    double minValue_ = 0;
    double maxValue_ = 1;
    QColor enabledBackground_ = QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3);
    QColor enabledForeground_ = QColor::fromRgbF(0, 0, 1);
    std::optional<QColor> highlightedBackground_;
    std::optional<QColor> highlightedForeground_;
    std::optional<QColor> disabledBackground_ = QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3);
    std::optional<QColor> disabledForeground_ = QColor::fromRgbF(0, 0, 1);
    FaderLayer faderLayer_;
    std::optional<QColor> background_;
    double cornerRadius_ = 0;
    GestureTracker* tracker_ = nullptr;
};

} // namespace inkvale
