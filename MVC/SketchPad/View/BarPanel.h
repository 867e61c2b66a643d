#pragma once
// A white panel with rounded top corners and a soft drop shadow that may reach above it.
// Its frame is the white part; the widget itself is larger by the room the shadow needs,
// and its children go into contentView, which covers the frame.
#include <QImage>
#include <QWidget>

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
    QWidget* contentView() const { return content_; }

    // The white part, in the parent's coordinates.
    QRect frame() const { return geometry().adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, 0); }
    void setFrame(const QRect& frame) { setGeometry(frame.adjusted(-kShadowRoom, -kShadowRoom, kShadowRoom, 0)); }
    static QRect frameOf(const QRect& geometry) { return geometry.adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, 0); }
    QPointF center() const { return QRectF(frame()).center(); }

    const PanelShadow& shadow() const { return shadow_; }
    void setShadow(const PanelShadow& shadow);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* content_;
    PanelShadow shadow_;
    QImage shadowImage_;  // cached for the current size and shadow
};

// A soft shadow: the path filled with the colour, blurred by about `blur` points, in an
// image as large as `size` (device pixels at `scale`).
QImage blurredShadow(const QPainterPath& path, QSize size, double blur, const QColor& colour, double scale);

}  // namespace sketchpad
