#include "ColorMapView.h"

#include <QColorSpace>
#include <QPainter>

namespace inkvale {

namespace {
// The ring's colour: the grouped-background tertiary tone of the current appearance.
QColor tertiaryGroupedBackground(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128 ? QColor(44, 44, 46) : QColor(255, 255, 255);
}
} // namespace

ColorMapView::ColorMapView(QWidget* parent) : LayoutView(parent) {}

QColor ColorMapView::ringColor() const { return tertiaryGroupedBackground(palette()); }

HSVColor ColorMapView::hueSaturationAt(QPointF point) const
{
    const HueSaturation hs = inkvale::hueSaturationAt(point, mapSquare());
    return {model_.colorSpace(), hs.hue, hs.saturation, 0};
}

void ColorMapView::setColorMapOpacity(double opacity)
{
    opacity_ = opacity;
    update();
}

void ColorMapView::layoutSubviews()
{
    const QRectF square = mapSquare();
    colorMapFrame_ = square;
    // Regenerated on every pass: the square follows the view's size.
    image_ = model_.discImage(square.width(), square.height());
    displayImage_ = image_;
    if (!image_.isNull() && image_.colorSpace() != QColorSpace(QColorSpace::SRgb))
        displayImage_ = image_.convertedToColorSpace(QColorSpace(QColorSpace::SRgb));
    const double pixel = 1.0 / devicePixelRatioF();
    maskPath_ = QPainterPath();
    maskPath_.addEllipse(square.adjusted(-pixel, -pixel, pixel, pixel));
    const double half = borderWidth_ / 2;
    backgroundPath_ = QPainterPath();
    backgroundPath_.addEllipse(square.adjusted(-half, -half, half, half));
    update();
}

void ColorMapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ringColor(), borderWidth_));
    painter.setBrush(Qt::black);
    painter.drawPath(backgroundPath_);
    if (displayImage_.isNull())
        return;
    painter.setClipPath(maskPath_);
    painter.setOpacity(opacity_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(colorMapFrame_, displayImage_);
}

ColorMapCursor::ColorMapCursor(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Room for the grown ring and its shadow around the 28-point marker.
    resize(64, 64);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(250);
}

void ColorMapCursor::setCenter(QPointF center) { move((center - QPointF(width() / 2.0, height() / 2.0)).toPoint()); }

QPointF ColorMapCursor::center() const { return QRectF(geometry()).center(); }

void ColorMapCursor::show(const HSVColor& color)
{
    dot_ = toColor(color);
    ringWhite_ = cursorRingWhite(color);
    update();
}

void ColorMapCursor::setGrown(bool grown)
{
    const double fromRing = ringScale_, fromDot = dotScale_;
    const double targetRing = grown ? kGrownRingScale : 1, targetDot = grown ? kGrownDotScale : 1;
    animation_->stop();
    animation_->disconnect(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [=, this](const QVariant& value) {
        const double t = value.value<double>();
        ringScale_ = fromRing + (targetRing - fromRing) * t;
        dotScale_ = fromDot + (targetDot - fromDot) * t;
        update();
    });
    animation_->start();
}

void ColorMapCursor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF c(width() / 2.0, height() / 2.0);
    const double ring = kSize / 2 * ringScale_;
    for (int spread = 3; spread >= 1; --spread) { // shadow: offset (0, 2), radius 3, opacity 0.5
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.5f / 3));
        painter.drawEllipse(c + QPointF(0, 2), ring + spread, ring + spread);
    }
    painter.setBrush(QColor::fromRgbF(float(ringWhite_), float(ringWhite_), float(ringWhite_)));
    painter.drawEllipse(c, ring, ring);
    const double dot = (kSize - 2) / 2 * dotScale_;
    painter.setBrush(dot_);
    painter.drawEllipse(c, dot, dot);
}

} // namespace inkvale
