/*
 * Keeps one content offset and moves it along three paths: the kinetic scroller, the wheel and
 * calls from code. Pointer samples go from event() to the scroller, which asks for its limits with
 * a ScrollPrepare event and answers with Scroll events carrying new offsets. Each path stores the
 * offset before calling didScroll(), so the delegate reads the new value. Scroller state changes
 * arrive separately and become end-of-drag and end-of-deceleration messages, judged by the state
 * that came before.
 */
#include "ScrollView.h"

#include "base/Pointer.h"

#include <QGuiApplication>
#include <QLineF>
#include <QScrollEvent>
#include <QScrollPrepareEvent>
#include <QScrollerProperties>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>

namespace inkvale {

ScrollView::ScrollView(QWidget* parent) : LayoutView(parent)
{
    // Without this attribute Qt does not deliver touch events to the widget.
    setAttribute(Qt::WA_AcceptTouchEvents);
    clock_.start();
    scroller_ = QScroller::scroller(this);
    QScrollerProperties properties = scroller_->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    // The metric is in metres: a press has to travel 2 mm before the scroller treats it as a drag.
    properties.setScrollMetric(QScrollerProperties::DragStartDistance, 0.002);
    scroller_->setScrollerProperties(properties);
    connect(scroller_, &QScroller::stateChanged, this, &ScrollView::scrollerStateChanged);

    // A wheel has no release, so its end is inferred: every handled wheel event restarts this
    // timer, and 200 ms of quiet count as a drag that ended without deceleration.
    wheelIdle_.setSingleShot(true);
    wheelIdle_.setInterval(200);
    connect(&wheelIdle_, &QTimer::timeout, this, [this] {
        if (delegate_)
            delegate_->scrollViewDidEndDragging(*this, false);
    });
}

ScrollView::~ScrollView()
{
    // Cleared first because stop() can emit stateChanged, and scrollerStateChanged() would then
    // call the delegate in the middle of destruction.
    delegate_ = nullptr;
    scroller_->stop();
}

void ScrollView::setDecelerationRate(DecelerationRate rate)
{
    // scrollerProperties() returns a copy, so it is changed and set back; the metrics from the
    // constructor survive. The higher factor ends a fling sooner.
    QScrollerProperties properties = scroller_->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::DecelerationFactor,
                               rate == DecelerationRate::fast ? 0.5 : 0.125);
    scroller_->setScrollerProperties(properties);
}

void ScrollView::setContentSize(QSizeF size)
{
    contentSize_ = size;
    // Makes the scroller ask for its range again, so a drag or fling under way gets the new
    // limits. Nothing here clamps the current offset.
    scroller_->resendPrepareEvent();
}

void ScrollView::setContentInset(QMarginsF inset)
{
    contentInset_ = inset;
    scroller_->resendPrepareEvent();
}

QRectF ScrollView::offsetRange() const
{
    // With content 500 wide, a view 320 wide and insets of 20 left and 10 right, x runs from -20
    // to 500 + 10 - 320 = 190. Content only 100 wide would give -210, so the maximum is raised to
    // -20 and the range has no width.
    const QPointF minimum(-contentInset_.left(), -contentInset_.top());
    const QPointF maximum(std::max(minimum.x(), contentSize_.width() + contentInset_.right() - width()),
                          std::max(minimum.y(), contentSize_.height() + contentInset_.bottom() - height()));
    return QRectF(minimum, maximum);
}

void ScrollView::setContentOffset(QPointF offset, bool animated)
{
    if (animated) {
        userScroll_ = false;
        // contentOffset_ does not change yet; it follows through the Scroll events of the glide.
        scroller_->scrollTo(offset, kAnimationMilliseconds);
        return;
    }
    // A running glide would overwrite the new offset with its next Scroll event, so it is stopped
    // first. During a press the scroller is left alone, which keeps the drag alive.
    if (scrollerState_ != QScroller::Inactive && !pressing_)
        scroller_->stop();
    if (offset == contentOffset_)
        return;
    contentOffset_ = offset;
    didScroll();
}

void ScrollView::didScroll()
{
    update();
    if (delegate_)
        delegate_->scrollViewDidScroll(*this);
}

void ScrollView::scrollerStateChanged(QScroller::State state)
{
    const QScroller::State previous = scrollerState_;
    scrollerState_ = state;
    switch (state) {
    case QScroller::Dragging:
        dragging_ = true;
        userScroll_ = true;
        break;
    case QScroller::Scrolling:
        // A glide that scrollTo() starts from rest does not come from Dragging, so decelerating_
        // stays false and its end is not reported.
        if (previous == QScroller::Dragging) {
            dragging_ = false;
            decelerating_ = true;
            if (delegate_)
                delegate_->scrollViewDidEndDragging(*this, true);
        }
        break;
    case QScroller::Inactive:
        if (previous == QScroller::Dragging) {
            dragging_ = false;
            if (delegate_)
                delegate_->scrollViewDidEndDragging(*this, false);
        } else if (previous == QScroller::Scrolling && decelerating_) {
            decelerating_ = false;
            if (delegate_)
                delegate_->scrollViewDidEndDecelerating(*this);
        } else if (previous == QScroller::Pressed && decelerating_) {
            // A press stopped a fling: end it like a drag that let go without speed.
            decelerating_ = false;
            if (delegate_)
                delegate_->scrollViewDidEndDragging(*this, false);
        }
        userScroll_ = false;
        break;
    // decelerating_ is left set when a press catches a fling; the Inactive case needs it to tell
    // that press from an ordinary one.
    case QScroller::Pressed:
        break;
    }
}

bool ScrollView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ScrollPrepare: {
        auto* prepare = static_cast<QScrollPrepareEvent*>(event);
        prepare->setViewportSize(QSizeF(size()));
        prepare->setContentPosRange(offsetRange());
        prepare->setContentPos(contentOffset_);
        prepare->accept();
        return true;
    }
    case QEvent::Scroll: {
        auto* scroll = static_cast<QScrollEvent*>(event);
        const QPointF offset = scroll->contentPos() - scroll->overshootDistance();
        if (offset != contentOffset_) {
            contentOffset_ = offset;
            didScroll();
        }
        return true;
    }
    case QEvent::Wheel: {
        if (!scrollEnabled_)
            break;
        auto* wheel = static_cast<QWheelEvent*>(event);
        // angleDelta() counts eighths of a degree: a notch of 15 degrees gives 120 and moves the
        // content by 60. Pixel deltas are used unchanged.
        QPointF delta = wheel->pixelDelta().isNull() ? QPointF(wheel->angleDelta()) / 2.0 : QPointF(wheel->pixelDelta());
        const QRectF range = offsetRange();
        // A vertical wheel scrolls a content that only moves sideways.
        if (range.height() <= 0 && delta.x() == 0)
            delta = QPointF(delta.y(), 0);
        // From offset 100 a delta of 60 leads to 40, which is then held within the range.
        // std::clamp needs ordered limits, and offsetRange() keeps the maximum at or above the
        // minimum.
        QPointF offset = contentOffset_ - delta;
        offset.setX(std::clamp(offset.x(), range.left(), range.right()));
        offset.setY(std::clamp(offset.y(), range.top(), range.bottom()));
        setContentOffset(offset);
        wheelIdle_.start();
        return true;
    }
    default:
        break;
    }
    if (const auto sample = pointerSample(event)) {
        using Phase = PointerSample::Phase;
        if (!isEnabled())
            return LayoutView::event(event);
        switch (sample->phase) {
        case Phase::press:
            pressing_ = true;
            pressPosition_ = sample->position;
            if (scrollEnabled_)
                scroller_->handleInput(QScroller::InputPress, sample->position, now());
            emit pressed(sample->position + contentOffset_);
            break;
        case Phase::move:
            if (pressing_ && scrollEnabled_)
                scroller_->handleInput(QScroller::InputMove, sample->position, now());
            break;
        case Phase::release: {
            if (!pressing_)
                break;
            pressing_ = false;
            // Worked out before the scroller gets the release, since that can end the drag and
            // clear dragging_. The distance test also catches movement while scrolling is off.
            const bool moved = dragging_ || QLineF(pressPosition_, sample->position).length() >=
                                                QGuiApplication::styleHints()->startDragDistance();
            if (scrollEnabled_)
                scroller_->handleInput(QScroller::InputRelease, sample->position, now());
            emit released();
            if (!moved)
                emit tapped(sample->position + contentOffset_);
            break;
        }
        case Phase::cancel:
            if (!pressing_)
                break;
            pressing_ = false;
            // The scroller needs a release too, or it would stay pressed. It gets the press
            // position, and no tap follows.
            if (scrollEnabled_)
                scroller_->handleInput(QScroller::InputRelease, pressPosition_, now());
            emit released();
            break;
        }
        return true;
    }
    return LayoutView::event(event);
}

} // namespace inkvale
