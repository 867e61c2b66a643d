/*
 * Paints the slider's bar and translates touches on or around it into colours. Changing the
 * saturation or an inset rebuilds the cached gradient, which both paintEvent() and colorForTouch()
 * read, so the colour picked matches the colour drawn. The corner radius is worked out at layout
 * time and used when painting.
 */
#include "GradientView.h"

#include "base/Control.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace inkvale {

GradientView::GradientView(Orientation orientation, QWidget* parent) : LayoutView(parent), orientation_(orientation)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

GradientView::GradientView(QWidget* parent)
    : LayoutView((stopUnsupportedCreation("init(coder:) has not been implemented"), parent))
{
}

void GradientView::setAutomaticallyAdjustsCornerRadius(bool adjust)
{
    // Switching this off keeps the last computed radius, since layoutSubviews() then returns
    // early.
    autoCornerRadius_ = adjust;
    setNeedsLayout();
}

void GradientView::setSaturation(double saturation)
{
    saturation_ = saturation;
    rebuildGradient();
}

void GradientView::setWhiteInset(double inset)
{
    whiteInset_ = inset;
    rebuildGradient();
}

void GradientView::setBlackInset(double inset)
{
    blackInset_ = inset;
    rebuildGradient();
}

void GradientView::rebuildGradient()
{
    gradient_ = Gradient::slider(saturation_, whiteInset_, blackInset_);
    update();
}

double GradientView::positionOf(const HSBColor& color) const
{
    return gradientPositionOf(color, whiteInset_, blackInset_);
}

HSBColor GradientView::colorForTouch(QPointF location, bool inside, const HSBColor& current) const
{
    if (inside) {
        const double length = orientation_ == Orientation::horizontal ? width() : height();
        const double along = orientation_ == Orientation::horizontal ? location.x() : location.y();
        // Clamped so a touch counted as inside but past an end gets the end stop's colour. On a
        // horizontal bar 200 wide, x = 100 reads the gradient at 0.5.
        return gradient_.colorAt(std::clamp(along / length, 0.0, 1.0));
    }
    const QWidget* slider = parentWidget();
    // The pad is two levels up: the bar's parent is the slider, and the slider's parent is the
    // pad.
    const QWidget* pad = slider ? slider->parentWidget() : nullptr;
    if (!pad)
        return current;
    const QPointF inPad = mapTo(pad, location);
    const QPointF relative(inPad.x() / pad->width(), inPad.y() / pad->height());
    return colorForOutsideTouch(relative, orientation_, current);
}

void GradientView::layoutSubviews()
{
    if (!autoCornerRadius_)
        return;
    const double radius = std::min(width(), height()) / 2.0;
    // Repaints only when the radius really changes, not on each layout pass.
    if (radius != cornerRadius_) {
        cornerRadius_ = radius;
        update();
    }
}

void GradientView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius_, cornerRadius_);
    // Keeps the rectangular fill from showing outside the rounded corners.
    painter.setClipPath(shape);

    QLinearGradient fill = orientation_ == Orientation::horizontal
                               ? QLinearGradient(0, bounds.height() / 2, bounds.width(), bounds.height() / 2)
                               : QLinearGradient(bounds.width() / 2, 0, bounds.width() / 2, bounds.height());
    const auto& colors = gradient_.colors();
    const auto& locations = gradient_.locations();
    for (size_t i = 0; i < colors.size(); ++i)
        fill.setColorAt(std::clamp(locations[i], 0.0, 1.0), colors[i].toColor());
    painter.fillRect(bounds, fill);

    // A pen is centred on its outline, so the outline moves in by half the border width to keep
    // the whole stroke inside the bar; a corner radius of 10 becomes 9.
    const double half = kBorderWidth / 2;
    const double radius = std::max(0.0, cornerRadius_ - half);
    painter.setPen(QPen(Qt::white, kBorderWidth));
    painter.drawRoundedRect(bounds.adjusted(half, half, -half, -half), radius, radius);
}

} // namespace inkvale
