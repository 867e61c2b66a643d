#pragma once
// A white panel with rounded top corners and a soft drop shadow that may reach above it.
// The widget is the white part; only it takes input (a mask to its round-cornered shape).
// The shadow is painted by a companion widget larger by the room the shadow needs, that
// input passes through, kept right under the panel, shown and as opaque as it.
//
// The mask's bounding box starts at the widget's corner on purpose: the panel fades through
// a graphics effect, and Qt renders a masked widget for an effect with the mask's bounding
// corner at the widget's corner, so a mask that started further in would draw the panel
// shifted by that much (and the effect keeps that picture once the fade has ended).
#include <QImage>
#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace sketchpad {

struct PanelShadow {
    double cornerRadius = 0;  // top-left and top-right
    QPointF offset;
    double blurRadius = 0;
    double opacity = 0;
    double pathInsetY = 0;    // the shadow's shape is the frame inset vertically by this
    friend bool operator==(const PanelShadow&, const PanelShadow&) = default;
};

class BarPanel : public QWidget {
    Q_OBJECT
public:
    // Room around the panel for its shadow (points): left, above and right.
    static constexpr int kShadowRoom = 24;

    BarPanel(const QString& outlet, QWidget* parent);
    ~BarPanel() override;
    QWidget* contentView() const { return content_; }

    // The white part, in the parent's coordinates: the widget's geometry.
    QRect frame() const { return geometry(); }
    void setFrame(const QRect& frame) { setGeometry(frame); }
    QPointF center() const { return QRectF(frame()).center(); }

    const PanelShadow& shadow() const { return shadow_; }
    void setShadow(const PanelShadow& shadow);
    // The widget that paints the shadow (input passes through it).
    QWidget* shadowView() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class ShadowView;
    void followPanel();
    QRegion whiteRegion() const;  // in this widget's coordinates

    QWidget* content_;
    QPointer<ShadowView> shadowView_;
    QGraphicsOpacityEffect* opacity_;  // the panel's alpha, which the shadow shares
    PanelShadow shadow_;
};

// A soft shadow: the path filled with the colour, blurred by about `blur` points, in an
// image as large as `size` (device pixels at `scale`).
QImage blurredShadow(const QPainterPath& path, QSize size, double blur, const QColor& colour, double scale);

}  // namespace sketchpad
