/*
 * Turns presses, pans and taps into a value and draws that value as a filled bar. A gesture stores
 * the new value, requests a layout and may notify listeners; layoutSubviews() then computes the
 * fill's frame and paintEvent() draws it. Colours take a separate path: each change of colour,
 * highlight or enabled state goes through applyColors(), which picks the pair to paint.
 */
#include "LiveFaderView.h"

#include <QPainter>
#include <QPainterPath>

namespace inkvale {

LiveFaderView::LiveFaderView(QWidget* parent) : Control(parent) { setup(); }

LiveFaderView::LiveFaderView(const QRect& frame, QWidget* parent) : Control(parent)
{
    setGeometry(frame);
    setup();
}

void LiveFaderView::setup()
{
    tracker_ = new GestureTracker(this);
    connect(tracker_, &GestureTracker::pan, this, &LiveFaderView::handleGestureRecognizer);
    // A tap is reported as an ended gesture, so it sends valueChanged even when continuous_ is
    // off.
    connect(tracker_, &GestureTracker::tap, this,
            [this](QPointF location) { handleGestureRecognizer(GestureState::ended, location); });
    connect(tracker_, &GestureTracker::pressed, this, [this] { setHighlighted(true); });
    connect(tracker_, &GestureTracker::released, this, [this] { setHighlighted(false); });
}

void LiveFaderView::setStyle(ControlStyle style)
{
    style_ = style;
    setNeedsLayout();
}

void LiveFaderView::setDirection(ControlDirection direction)
{
    direction_ = direction;
    setNeedsLayout();
}

void LiveFaderView::setValue(double value)
{
    // Stored as given; only values coming from touches are clamped, in faderValueAt().
    value_ = value;
    setNeedsLayout();
}

void LiveFaderView::setMinValue(double minValue)
{
    minValue_ = minValue;
    setNeedsLayout();
}

void LiveFaderView::setMaxValue(double maxValue)
{
    maxValue_ = maxValue;
    setNeedsLayout();
}

void LiveFaderView::setFaderEnabledBackgroundColor(const QColor& color)
{
    enabledBackground_ = color;
    applyColors();
}

void LiveFaderView::setFaderEnabledForegroundColor(const QColor& color)
{
    enabledForeground_ = color;
    applyColors();
}

void LiveFaderView::setFaderHighlightedBackgroundColor(std::optional<QColor> color)
{
    highlightedBackground_ = color;
    applyColors();
}

void LiveFaderView::setFaderHighlightedForegroundColor(std::optional<QColor> color)
{
    highlightedForeground_ = color;
    applyColors();
}

void LiveFaderView::setFaderDisabledBackgroundColor(std::optional<QColor> color)
{
    disabledBackground_ = color;
    applyColors();
}

void LiveFaderView::setFaderDisabledForegroundColor(std::optional<QColor> color)
{
    disabledForeground_ = color;
    applyColors();
}

void LiveFaderView::setCornerRadius(double radius)
{
    cornerRadius_ = radius;
    update();
}

void LiveFaderView::setHighlighted(bool highlighted)
{
    // The base class goes first because applyColors() reads isHighlighted().
    Control::setHighlighted(highlighted);
    applyColors();
}

void LiveFaderView::enabledStateChanged() { applyColors(); }

// Disabled takes priority over highlighted. A missing highlight colour falls back to the enabled
// one, while a missing disabled colour means that part is not painted at all.
void LiveFaderView::applyColors()
{
    const bool enabled = isEnabled();
    if (!enabled)
        background_ = disabledBackground_;
    else if (isHighlighted())
        background_ = highlightedBackground_.value_or(enabledBackground_);
    else
        background_ = enabledBackground_;

    if (enabled && isHighlighted() && highlightedForeground_)
        faderLayer_.backgroundColor = highlightedForeground_;
    else if (enabled)
        faderLayer_.backgroundColor = enabledForeground_;
    else
        faderLayer_.backgroundColor = disabledForeground_;
    update();
}

void LiveFaderView::layoutSubviews()
{
    const double w = width();
    const double h = height();
    const double length = direction_ == ControlDirection::horizontal ? w : h;
    // With the default vertical, fromMiddle setup, value 0 on a height of 100 gives p = 0 and
    // fills the lower half, y from 50 to 100.
    const double p = faderLength(value_, minValue_, maxValue_, length);
    faderLayer_.frame = faderFillFrame(style_, direction_, p, w, h);
    update();
}

void LiveFaderView::handleGestureRecognizer(GestureState state, QPointF location)
{
    // The value is set before the actions are sent, so listeners that call value() read the new
    // one.
    setValue(faderValueAt(direction_, location, minValue_, maxValue_, width(), height()));
    setNeedsLayout();
    // With continuous_ off, only the end of a gesture is reported. A cancelled gesture counts as
    // an end too: it keeps its last value and does not restore the earlier one.
    if (continuous_ || state == GestureState::ended || state == GestureState::cancelled)
        sendActions(Event::valueChanged);
}

void LiveFaderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    // Clips both fills to the rounded track, and also cuts off a fill that runs past it because
    // the value is out of range.
    painter.setClipPath(track);
    if (background_)
        painter.fillRect(rect(), *background_);
    // A value below the minimum can give the frame a negative width or height; normalized() turns
    // it into a proper rectangle, which then lies outside the track and is clipped away.
    if (faderLayer_.backgroundColor)
        painter.fillRect(faderLayer_.frame.normalized(), *faderLayer_.backgroundColor);
}

} // namespace inkvale
