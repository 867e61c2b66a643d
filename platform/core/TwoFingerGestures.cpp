/*
 * Turns successive lists of touches into gesture reports by comparing two followed fingers with
 * where they started. The first update with two touches only stores that baseline; later ones
 * measure against it until a threshold is passed, then report changes. When either finger is
 * missing, the running gestures end and the state is reset, so a later update with two touches
 * starts afresh.
 */
#include "TwoFingerGestures.h"

#include <cmath>
#include <numbers>

namespace platform {

GestureRecognizer TwoFingerGestures::report(GestureState state, int touches) const {
    GestureRecognizer g;
    g.state = state;
    g.location = centroid_;
    g.numberOfTouches = touches;
    // Fingers 100 points apart at the start and 150 now give 1.5. A start distance of zero would
    // divide by zero, so the scale then stays 1.
    g.scale = startDistance_ > 0 ? distance_ / startDistance_ : 1;
    // The angles come from atan2 and jump at half a turn: from 170 to -170 degrees the difference
    // is -340, which the loops bring back to 20.
    double turn = angle_ - startAngle_;
    while (turn > std::numbers::pi) turn -= 2 * std::numbers::pi;
    while (turn < -std::numbers::pi) turn += 2 * std::numbers::pi;
    g.rotation = turn;
    g.translation = centroid_ - startCentroid_;
    g.minimumNumberOfTouches = 2;
    return g;
}

TwoFingerGestures::Events TwoFingerGestures::finish(GestureState state) {
    Events events;
    // The reports read the flags and measurements, so they come before the reset. A sequence that
    // never passed the threshold yields no events.
    if (pinching_) events.pinch = report(state, 0);
    if (panning_) events.pan = report(state, 0);
    if (rotating_) events.rotation = report(state, 0);
    tracking_ = pinching_ = panning_ = rotating_ = false;
    first_ = second_ = -1;
    return events;
}

TwoFingerGestures::Events TwoFingerGestures::cancel() { return finish(GestureState::cancelled); }

TwoFingerGestures::Events TwoFingerGestures::update(const std::vector<std::pair<int, CGPoint>>& touches) {
    const CGPoint* a = nullptr;
    const CGPoint* b = nullptr;
    for (const auto& [id, point] : touches) {
        if (id == first_) a = &point;
        if (id == second_) b = &point;
    }
    // Losing either followed finger ends the sequence even if others are still down; those are
    // considered only at the next update.
    if (tracking_ && (!a || !b)) return finish(GestureState::ended);
    if (!tracking_) {
        if (touches.size() < 2) return {};
        tracking_ = true;
        first_ = touches[0].first;
        second_ = touches[1].first;
        a = &touches[0].second;
        b = &touches[1].second;
        startCentroid_ = centroid_ = midpoint(*a, *b);
        startDistance_ = distance_ = distance(*a, *b);
        startAngle_ = angle_ = std::atan2(b->y - a->y, b->x - a->x);
        return {};
    }
    centroid_ = midpoint(*a, *b);
    distance_ = distance(*a, *b);
    angle_ = std::atan2(b->y - a->y, b->x - a->x);
    const int count = int(touches.size());

    Events events;
    if (!isRecognized()) {
        // The baseline is not moved on recognition, so the first report already carries the
        // movement that passed the threshold.
        GestureRecognizer now = report(GestureState::began, count);
        const bool pinch = std::abs(distance_ - startDistance_) >= kThreshold;
        const bool pan = distance(centroid_, startCentroid_) >= kThreshold;
        // Half the distance times the angle is the arc each finger travels round the centre. At
        // 100 points apart, 0.16 radians reaches the 8 points.
        const bool rotation = std::abs(now.rotation) * distance_ / 2 >= kThreshold;
        if (simultaneous_) {
            if (pinch || pan || rotation) pinching_ = panning_ = rotating_ = true;
        } else if (pinch) {
            // When several pass in the same update, pinch wins over pan, and pan over rotation.
            pinching_ = true;
        } else if (pan) {
            panning_ = true;
        } else if (rotation) {
            rotating_ = true;
        }
        if (pinching_) events.pinch = now;
        if (panning_) events.pan = now;
        if (rotating_) events.rotation = now;
        return events;
    }
    const GestureRecognizer changed = report(GestureState::changed, count);
    if (pinching_) events.pinch = changed;
    if (panning_) events.pan = changed;
    if (rotating_) events.rotation = changed;
    return events;
}

}  // namespace platform
