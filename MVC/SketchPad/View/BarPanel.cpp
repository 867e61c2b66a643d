#include "BarPanel.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace sketchpad {
namespace {

const QColor kShadowGrey(96, 96, 96);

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
        for (int i = 0; i < length; ++i) line[i] = at(i);
        double sum = 0;
        const double norm = 1.0 / (2 * radius + 1);
        for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? line[i] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = float(sum * norm);
            const int out = i - radius, in = i + radius + 1;
            sum += (in < length ? line[in] : 0) - (out >= 0 ? line[out] : 0);
        }
    }
}

}  // namespace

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
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(alpha, w, h, box, true);
        boxPass(alpha, w, h, box, false);
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double a = std::clamp(double(alpha[size_t(y) * w + x]) * colour.alphaF(), 0.0, 1.0);
            row[x] = qRgba(int(colour.red() * a), int(colour.green() * a), int(colour.blue() * a), int(a * 255));
        }
    }
    out.setDevicePixelRatio(scale);
    return out;
}

BarPanel::BarPanel(const QString& outlet, QWidget* parent) : QWidget(parent), content_(new QWidget(this)) {
    setObjectName(outlet);
    content_->setObjectName(outlet + "Content");
}

void BarPanel::setShadow(const PanelShadow& shadow) {
    if (shadow_ == shadow) return;
    shadow_ = shadow;
    shadowImage_ = {};
    update();
}

void BarPanel::resizeEvent(QResizeEvent*) {
    content_->setGeometry(kShadowRoom, kShadowRoom, std::max(0, width() - 2 * kShadowRoom), std::max(0, height() - kShadowRoom));
    shadowImage_ = {};
}

void BarPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF white(kShadowRoom, kShadowRoom, width() - 2 * kShadowRoom, height() - kShadowRoom);
    if (shadow_.opacity > 0) {
        if (shadowImage_.isNull() || shadowImage_.devicePixelRatio() != devicePixelRatioF()) {
            QColor grey = kShadowGrey;
            grey.setAlphaF(float(shadow_.opacity));
            const QPainterPath shape =
                topRoundedRect(white.adjusted(0, shadow_.pathInsetY, 0, -shadow_.pathInsetY), shadow_.cornerRadius)
                    .translated(shadow_.offset);
            shadowImage_ = blurredShadow(shape, size(), shadow_.blurRadius, grey, devicePixelRatioF());
        }
        painter.drawImage(QPointF(0, 0), shadowImage_);
    }
    painter.fillPath(topRoundedRect(white, shadow_.cornerRadius), Qt::white);
}

}  // namespace sketchpad
