#pragma once
// One finger's worth of input from either a mouse (left button) or a touch screen
// (the first touch point), in the receiving widget's coordinates.

#include <QPointF>

#include <optional>

class QEvent;

namespace inkvale {

struct PointerSample {
    enum class Phase { press, move, release, cancel };
    Phase phase;
    QPointF position;
};

// Returns the sample an event carries, or nothing for events that are not
// single-finger input. Touch events are accepted so that their updates follow;
// mouse events that Qt synthesized from touches are skipped (the touch is used)
// unless `synthesizedMouse` is set (for widgets that do not take touches).
std::optional<PointerSample> pointerSample(QEvent* event, bool synthesizedMouse = false);

} // namespace inkvale
