#pragma once
// The fader's arithmetic: value ↔ length along the track and the fill's frame.

#include <QPointF>
#include <QRectF>

namespace inkvale {

// Horizontal grows left to right; vertical grows bottom to top.
enum class ControlDirection { horizontal = 0, vertical = 1 };
// fromBottom fills from the minimum end; fromMiddle from the track's centre line.
enum class ControlStyle { fromBottom = 0, fromMiddle = 1 };

// Length along a track of length `length` for `value` in [minValue, maxValue]
// (min <= max, length >= 0). An empty range gives 0; infinities pass through;
// values outside the range are not corrected.
double faderLength(double value, double minValue, double maxValue, double length);

// The fill's frame in a control of `width` × `height` for the mapped length `p`.
QRectF faderFillFrame(ControlStyle style, ControlDirection direction, double p, double width, double height);

// How near an end (points) a touch selects that end exactly.
inline constexpr double kFaderEndSnap = 3;

// The value a touch at `location` (control coordinates) selects, clamped to the range; within
// kFaderEndSnap of an end, that end's value. Horizontal: the left edge is the minimum.
// Vertical: the top edge is the maximum.
double faderValueAt(ControlDirection direction, QPointF location, double minValue, double maxValue, double width,
                    double height);

} // namespace inkvale
