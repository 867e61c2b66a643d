/*
 * Keeps a few appearance properties, each setter scheduling a repaint, and paints them as an
 * antialiased rounded rectangle with the border over the fill.
 */
#include "PlainView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace inkvale {

PlainView::PlainView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PlainView::setBackgroundColor(std::optional<QColor> color)
{
    background_ = color;
    update();
}

void PlainView::setBorderWidth(double width)
{
    borderWidth_ = width;
    update();
}

void PlainView::setBorderColor(const QColor& color)
{
    borderColor_ = color;
    update();
}

void PlainView::setCornerRadius(double radius)
{
    cornerRadius_ = radius;
    update();
}

void PlainView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius_, cornerRadius_);
    if (background_)
        painter.fillPath(shape, *background_);
    if (borderWidth_ > 0) {
        // The border lies inside the bounds, as a layer border does.
        const double half = borderWidth_ / 2;
        // A stroke is centred on its path, so both the path and its radius move in by half the
        // width: width 2 and radius 8 give an inset of 1 and a radius of 7. A radius smaller than
        // half the width is held at 0.
        const double radius = std::max(0.0, cornerRadius_ - half);
        painter.setPen(QPen(borderColor_, borderWidth_));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds.adjusted(half, half, -half, -half), radius, radius);
    }
}

} // namespace inkvale
