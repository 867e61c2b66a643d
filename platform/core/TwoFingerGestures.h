#pragma once
// Recognizes pinch, two-finger pan and rotation from the positions of the touches that are
// down, the way a platform's recognizers would: nothing until the two first fingers have
// moved apart, together or round by a few points, then began, changed…, ended.
//
// Exclusive (the default): the first gesture to pass the threshold is the only one for the
// rest of the touch sequence. Simultaneous: all three begin together.
#include "Gestures.h"

#include <optional>
#include <utility>
#include <vector>

namespace platform {

class TwoFingerGestures {
public:
    static constexpr double kThreshold = 8;  // points of movement before a gesture begins

    struct Events {
        std::optional<GestureRecognizer> pinch;
        std::optional<GestureRecognizer> pan;
        std::optional<GestureRecognizer> rotation;
    };

    explicit TwoFingerGestures(bool simultaneous = false) : simultaneous_(simultaneous) {}

    // The touches down now, by id, after a touch event. Returns what each recognizer reports.
    Events update(const std::vector<std::pair<int, CGPoint>>& touches);
    // The touch sequence was cancelled: running gestures end as cancelled.
    Events cancel();

    bool isTracking() const { return tracking_; }
    bool isRecognized() const { return pinching_ || panning_ || rotating_; }

private:
    GestureRecognizer report(GestureState state, int touches) const;
    Events finish(GestureState state);

    bool simultaneous_;
    bool tracking_ = false;
    bool pinching_ = false, panning_ = false, rotating_ = false;
    int first_ = -1, second_ = -1;
    double startDistance_ = 0, startAngle_ = 0;
    CGPoint startCentroid_;
    CGPoint centroid_;
    double distance_ = 0, angle_ = 0;
};

}  // namespace platform
