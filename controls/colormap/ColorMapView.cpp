/*
 * Draws the hue/saturation disc and the round cursor that marks a colour on it. The layout pass
 * prepares the square, the image and both paths, and painting only reads them, so a geometry
 * change needs a new pass while an opacity change needs just a repaint. The model's colour space
 * must be set before a layout with a non-empty square, because tagging the image reads it.
 */
#include "ColorMapView.h"

#include "base/Appearance.h"

#include <QColorSpace>
#include <QPainter>

namespace inkvale {

ColorMapView::ColorMapView(QWidget* parent) : LayoutView(parent) {}

QColor ColorMapView::ringColor() const { return tertiaryGroupedBackground(palette()); }

HSVColor ColorMapView::hueSaturationAt(QPointF point) const
{
    const HueSaturation hs = inkvale::hueSaturationAt(point, mapSquare());
    // A point on the disc fixes only hue and saturation, so the brightness of 0 carries no
    // information.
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
    const QImage image = model_.discImage(square.width(), square.height());
    displayImage_ = image;
    // Converted once per layout, because QPainter draws pixel values without regard to the image's
    // colour space tag.
    if (!image.isNull() && image.colorSpace() != QColorSpace(QColorSpace::SRgb))
        displayImage_ = image.convertedToColorSpace(QColorSpace(QColorSpace::SRgb));
    const double pixel = 1.0 / devicePixelRatioF();
    maskPath_ = QPainterPath();
    maskPath_.addEllipse(square.adjusted(-pixel, -pixel, pixel, pixel));
    const double half = borderWidth_ / 2;
    backgroundPath_ = QPainterPath();
    // A pen of the border's width centred on this path covers the band from the square's edge to
    // one full border width outside it.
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
    // The disc is filled through its round mask with antialiasing, so its edge is smooth (a
    // clip path would cut it along whole pixels); the bitmap's pixels stay unsmoothed.
    QBrush disc(displayImage_);
    QTransform toFrame;
    toFrame.translate(colorMapFrame_.x(), colorMapFrame_.y());
    // The image has whole pixels while the frame may be fractional: 180.5 points over 180 pixels
    // gives a scale of about 1.003.
    toFrame.scale(colorMapFrame_.width() / displayImage_.width(), colorMapFrame_.height() / displayImage_.height());
    disc.setTransform(toFrame);
    // Set after the black background is drawn, so a lower opacity darkens the disc instead of
    // revealing what lies behind the view.
    painter.setOpacity(opacity_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawPath(maskPath_);
}

ColorMapCursor::ColorMapCursor(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Room for the grown ring and its shadow around the 28-point marker.
    resize(64, 64);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(250);
}

// Widgets sit at whole positions, so center() may differ slightly from the value set: 100.3 with a
// width of 64 moves to 68 and reads back as 100.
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
    // Starts from the current scales, so reversing halfway continues from there without a jump.
    const double fromRing = ringScale_, fromDot = dotScale_;
    const double targetRing = grown ? kGrownRingScale : 1, targetDot = grown ? kGrownDotScale : 1;
    animation_->stop();
    // Drops the previous call's handler; otherwise handlers would pile up and older ones would
    // keep writing their own targets.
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
    // Drawn first so that the ring covers its middle. drawShadow() restores the painter, so the
    // missing pen still holds for the ellipses.
    drawShadow(painter, QRectF(c - QPointF(ring, ring), QSizeF(2 * ring, 2 * ring)), ring, kShadow);
    painter.setBrush(QColor::fromRgbF(float(ringWhite_), float(ringWhite_), float(ringWhite_)));
    painter.drawEllipse(c, ring, ring);
    const double dot = (kSize - 2) / 2 * dotScale_;
    painter.setBrush(dot_);
    painter.drawEllipse(c, dot, dot);
}

} // namespace inkvale
