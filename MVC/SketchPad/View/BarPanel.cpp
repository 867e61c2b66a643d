/*
 * Draws a white, round-topped panel and the blurred shadow behind it. One outline function gives
 * the white fill, the input mask and the shadow's shape, so the three agree. Moves, resizes, shows
 * and restacks of the panel are passed on to the shadow widget, its sibling, and fades reach it
 * through the opacity effect's signal. The shadow is blurred once into a cached image, which is
 * made again only after a change of size, shadow settings or pixel ratio.
 */
#include "BarPanel.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace sketchpad {
namespace {

const QColor kShadowGrey(96, 96, 96);

// The radius is cut to half the width and the full height, so the two corner arcs never overlap: a
// 100 by 10 rectangle asked for radius 20 gets 10. Qt's angles run counter-clockwise from three
// o'clock, so the sweeps of -90 go clockwise over the top.
QPainterPath topRoundedRect(const QRectF& r, double radius) {
    radius = std::min({radius, r.width() / 2, r.height()});
    QPainterPath path;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + radius);
    path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
    path.lineTo(r.right() - radius, r.top());
    path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

// One pass of a running box average along rows (or columns) of the alpha channel.
void boxPass(std::vector<float>& a, int w, int h, int radius, bool rows) {
    if (radius < 1) return;
    const int lines = rows ? h : w, length = rows ? w : h;
    std::vector<float> line(length);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float& { return rows ? a[size_t(l) * w + i] : a[size_t(i) * w + l]; };
        // The averages are written over the source, so the line is copied first: the sum still
        // needs the old values behind it.
        for (int i = 0; i < length; ++i) line[i] = at(i);
        double sum = 0;
        const double norm = 1.0 / (2 * radius + 1);
        // Samples outside the line count as zero, so the blur fades at the image's edges. With
        // radius 1, {3, 0, 0} becomes {1, 1, 0}: the window sums are 3, 3 and 0, each divided by
        // 3.
        for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? line[i] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = float(sum * norm);
            const int out = i - radius, in = i + radius + 1;
            sum += (in < length ? line[in] : 0) - (out >= 0 ? line[out] : 0);
        }
    }
}

}  // namespace

// Only coverage is blurred; the colour comes in at the end. The painter is scaled, so the path
// stays in points while the image is in device pixels.
QImage blurredShadow(const QPainterPath& path, QSize size, double blur, const QColor& colour, double scale) {
    const int w = std::max(1, int(std::ceil(size.width() * scale))), h = std::max(1, int(std::ceil(size.height() * scale)));
    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        painter.fillPath(path, Qt::black);
    }
    std::vector<float> alpha(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) alpha[size_t(y) * w + x] = mask.constScanLine(y)[x] / 255.f;
    // Three box passes each way come close to a Gaussian of the blur radius.
    const int box = std::max(0, int(std::lround(blur * scale / 3)));
    // With a blur of 12 at scale 2 the box radius is 8, a window of 17 pixels. A radius of 0
    // leaves the mask sharp.
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(alpha, w, h, box, true);
        boxPass(alpha, w, h, box, false);
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double a = std::clamp(double(alpha[size_t(y) * w + x]) * colour.alphaF(), 0.0, 1.0);
            // The format is premultiplied, so each channel is scaled by the alpha: grey 96 at
            // alpha 0.5 is stored as 48 with alpha 127.
            row[x] = qRgba(int(colour.red() * a), int(colour.green() * a), int(colour.blue() * a), int(a * 255));
        }
    }
    out.setDevicePixelRatio(scale);
    return out;
}

// Paints the panel's shadow around and under the panel; input passes through to what lies
// below.
class BarPanel::ShadowView final : public QWidget {
public:
    explicit ShadowView(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    void setShadow(const PanelShadow& shadow) {
        shadow_ = shadow;
        image_ = {};
        update();
    }
    // The cached image stays, because the fade is applied when it is drawn; a fade never blurs
    // again.
    void setOpacity(double opacity) {
        if (opacity_ == opacity) return;
        opacity_ = opacity;
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { image_ = {}; }
    void paintEvent(QPaintEvent*) override {
        if (shadow_.opacity <= 0 || opacity_ <= 0) return;
        if (image_.isNull() || image_.devicePixelRatio() != devicePixelRatioF()) {
            QColor grey = kShadowGrey;
            grey.setAlphaF(float(shadow_.opacity));
            // Undoes the margins that followPanel adds. A 300 by 80 panel has a 348 by 104 shadow
            // widget, and this rectangle is again 300 by 80, at (24, 24).
            const QRectF white(kShadowRoom, kShadowRoom, width() - 2 * kShadowRoom, height() - kShadowRoom);
            const QPainterPath shape =
                topRoundedRect(white.adjusted(0, shadow_.pathInsetY, 0, -shadow_.pathInsetY), shadow_.cornerRadius)
                    .translated(shadow_.offset);
            image_ = blurredShadow(shape, size(), shadow_.blurRadius, grey, devicePixelRatioF());
        }
        QPainter painter(this);
        painter.setOpacity(opacity_);
        painter.drawImage(QPointF(0, 0), image_);
    }

private:
    PanelShadow shadow_;
    double opacity_ = 1;
    QImage image_;  // cached for the current size and shadow
};

// The shadow is a child of the panel's parent, not of the panel, so it can lie outside the panel's
// bounds and escape its mask and effect.
BarPanel::BarPanel(const QString& outlet, QWidget* parent)
    : QWidget(parent), content_(new QWidget(this)), shadowView_(new ShadowView(parent)), opacity_(new QGraphicsOpacityEffect(this)) {
    setObjectName(outlet);
    content_->setObjectName(outlet + "Content");
    shadowView_->setObjectName(outlet + "Shadow");
    // Qt's opacity effect starts at 0.7, so full opacity has to be set.
    opacity_->setOpacity(1);
    setGraphicsEffect(opacity_);
    connect(opacity_, &QGraphicsOpacityEffect::opacityChanged, shadowView_, [this](qreal value) {
        if (shadowView_) shadowView_->setOpacity(value);
    });
    followPanel();
}

// The parent may have deleted the shadow already; the QPointer is then null and the delete does
// nothing.
BarPanel::~BarPanel() { delete shadowView_.data(); }

QWidget* BarPanel::shadowView() const { return shadowView_.data(); }

void BarPanel::setShadow(const PanelShadow& shadow) {
    // Equal settings stop here, which spares a new blur and a new mask.
    if (shadow_ == shadow) return;
    shadow_ = shadow;
    if (shadowView_) shadowView_->setShadow(shadow);
    // The corner radius shapes the mask too, so it must follow the new settings.
    setMask(whiteRegion());
    update();
}

void BarPanel::followPanel() {
    if (!shadowView_) return;
    shadowView_->setGeometry(geometry().adjusted(-kShadowRoom, -kShadowRoom, kShadowRoom, 0));
    shadowView_->stackUnder(this);
}

// The base class still gets every event, as it dispatches the resize and paint handlers.
bool BarPanel::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
            if (shadowView_) shadowView_->show();
            followPanel();
            break;
        case QEvent::Hide:
            if (shadowView_) shadowView_->hide();
            break;
        case QEvent::Move:
        // Raising or lowering the panel would otherwise leave its shadow at the old depth.
        case QEvent::ZOrderChange: followPanel(); break;
        default: break;
    }
    return QWidget::event(event);
}

void BarPanel::resizeEvent(QResizeEvent*) {
    content_->setGeometry(rect());
    // The round corners let input through.
    setMask(whiteRegion());
    followPanel();
}

QRegion BarPanel::whiteRegion() const {
    // Every pixel the white touches, its soft edge included.
    QImage coverage(size().expandedTo(QSize(1, 1)), QImage::Format_Alpha8);
    coverage.fill(0);
    {
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(topRoundedRect(QRectF(rect()), shadow_.cornerRadius), Qt::black);
    }
    QRegion region;
    for (int y = 0; y < coverage.height(); ++y) {
        const uchar* row = coverage.constScanLine(y);
        int start = -1;
        // Runs one step past the last pixel, so a run that reaches the right edge is closed. In a
        // row 4 wide with pixels 1 to 3 covered, x = 4 adds a rectangle 3 wide at 1.
        for (int x = 0; x <= coverage.width(); ++x) {
            const bool covered = x < coverage.width() && row[x] > 0;
            if (covered && start < 0) start = x;
            if (!covered && start >= 0) {
                region += QRect(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    return region;
}

void BarPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(topRoundedRect(QRectF(rect()), shadow_.cornerRadius), Qt::white);
}

}  // namespace sketchpad
