#pragma once
// Turns Qt's pointer events into the engine's touches: a mouse is a finger (force 0, so
// the canvas paints with force 1), a tablet pen is a stylus with its pressure, touch
// points are fingers (with pressure only where the screen measures it). Qt's pressure
// (0 to 1) becomes a force with platform::forceFromPressure.
#include "core/Touch.h"

#include <QPointF>
#include <utility>
#include <vector>

class QMouseEvent;
class QTabletEvent;
class QTouchEvent;
class QEventPoint;

namespace platform::qt {

enum class TouchPhase { began, moved, ended, cancelled, none };

struct TouchBatch {
    TouchPhase phase = TouchPhase::none;
    std::vector<platform::Touch> touches;
};

// Left-button mouse events only; other buttons give `none`.
TouchBatch touchesFromMouse(const QMouseEvent& event);
TouchBatch touchesFromTablet(const QTabletEvent& event);
// Location maps a point's position into the receiving view (identity for a widget).
TouchBatch touchesFromTouch(const QTouchEvent& event);

platform::Touch fingerTouch(const QEventPoint& point, QPointF location);

// The fingers down in a touch event (lifted ones left out), by id, for two-finger gestures.
std::vector<std::pair<int, CGPoint>> fingersDown(const QTouchEvent& event);

// Follows the first finger of a touch sequence, which is the one that paints. A host stops
// following it when a second finger turns the sequence into a gesture; the stroke so far is
// left as it is, and the sequence paints no more.
class PrimaryFinger {
public:
    TouchBatch follow(const QTouchEvent& event);
    void stop() { id_ = -1; }

private:
    int id_ = -1;
};

}  // namespace platform::qt
