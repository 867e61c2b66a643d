/*
 * Filters the target widget's events, reduces them to pointer samples and runs a small state
 * machine that reports each press as a pan or a tap. A press arms `tracking_` and resets the
 * state; moves, releases and cancels without an armed press emit nothing. `panState_` keeps its
 * final value until the next press.
 */
#include "GestureTracker.h"

#include "Pointer.h"

#include <QEvent>
#include <QLineF>

namespace inkvale {

GestureTracker::GestureTracker(QWidget* target) : QObject(target), target_(target)
{
    target->setAttribute(Qt::WA_AcceptTouchEvents);
    target->installEventFilter(this);
}

bool GestureTracker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != target_)
        return false;
    const auto sample = pointerSample(event);
    if (!sample)
        return false;
    if (!target_->isEnabled())
        return false;

    using Phase = PointerSample::Phase;
    switch (sample->phase) {
    case Phase::press:
        tracking_ = true;
        start_ = sample->position;
        last_ = sample->position;
        panState_ = GestureState::possible;
        emit pressed(sample->position);
        break;
    case Phase::move:
        if (!tracking_)
            break;
        last_ = sample->position;
        if (panState_ == GestureState::possible) {
            // Measured straight from the start, not along the path: with a distance of 6, a move
            // by (3, 4) is 5 away and stays a possible tap, while (6, 0) begins the pan.
            if (QLineF(start_, sample->position).length() < panDistance_)
                break;
            panState_ = GestureState::began;
            emit pan(GestureState::began, sample->position);
        } else {
            panState_ = GestureState::changed;
            emit pan(GestureState::changed, sample->position);
        }
        break;
    case Phase::release:
        if (!tracking_)
            break;
        tracking_ = false;
        emit released();
        if (panState_ == GestureState::possible) {
            emit tap(sample->position);
        } else {
            panState_ = GestureState::ended;
            emit pan(GestureState::ended, sample->position);
        }
        break;
    case Phase::cancel:
        if (!tracking_)
            break;
        tracking_ = false;
        emit released();
        if (panState_ != GestureState::possible) {
            panState_ = GestureState::cancelled;
            // A cancel sample has no real position, so the last tracked one is reported.
            emit pan(GestureState::cancelled, last_);
        }
        break;
    }
    // Consumes the sample even when no press was tracked, so the target's own handlers do not see
    // it.
    return true;
}

} // namespace inkvale
