#pragma once
// A white panel with rounded top corners and a soft drop shadow that may reach above it.
// Its frame is the white part; the widget itself is larger by the room the shadow needs,
// and its children go into contentView, which covers the frame. Only the white part takes
// input (a mask to its round-cornered shape): the shadow is painted by a companion widget that input passes through,
// kept right under the panel, as large, shown and as opaque as it.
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
    // Room around the frame for the shadow (points).
    static constexpr int kShadowRoom = 24;

    BarPanel(const QString& outlet, QWidget* parent);
    ~BarPanel() override;
    QWidget* contentView() const { return content_; }

    // The white part, in the parent's coordinates.
    QRect frame() const { return geometry().adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, 0); }
    void setFrame(const QRect& frame) { setGeometry(frame.adjusted(-kShadowRoom, -kShadowRoom, kShadowRoom, 0)); }
    static QRect frameOf(const QRect& geometry) { return geometry.adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, 0); }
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
