#pragma once
// Turns Qt's pointer events into the engine's touches: a mouse is a finger (force 0, so
// the canvas paints with force 1), a tablet pen is a stylus with its pressure, touch
// points are fingers (with pressure only where the screen measures it).
#include "core/Touch.h"

#include <QPointF>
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

}  // namespace platform::qt
