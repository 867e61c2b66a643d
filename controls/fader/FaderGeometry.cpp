/*
 * Maps fader values to track lengths and fill rectangles, and touches back to values. Y grows
 * downwards, so the vertical cases measure from the bottom edge.
 */
#include "FaderGeometry.h"

#include <algorithm>
#include <cmath>

namespace inkvale {

double faderLength(double value, double minValue, double maxValue, double length)
{
    // Value 0.25 in 0 to 1 on a length of 200 gives 50. An empty range with the value on it
    // divides zero by zero, and that NaN becomes 0 below. Adding 0 turns negative zero into plain
    // zero.
    const double p = (value - minValue) * length / (maxValue - minValue) + 0;
    return std::isnan(p) ? 0 : p;
}

QRectF faderFillFrame(ControlStyle style, ControlDirection direction, double p, double width, double height)
{
    const bool horizontal = direction == ControlDirection::horizontal;
    if (style == ControlStyle::fromBottom)
        return horizontal ? QRectF(0, 0, p, height) : QRectF(0, height - p, width, p);
    if (horizontal)
        return QRectF(std::min(p, width / 2), 0, std::abs(p - width / 2), height);
    // The fill spans from the centre line to the value: height 100 and p = 75 fill y from 25 to
    // 50.
    return QRectF(0, std::min(height - p, height / 2), width, std::abs(height / 2 - p));
}

double faderValueAt(ControlDirection direction, QPointF location, double minValue, double maxValue, double width,
                    double height)
{
    // A touch within kFaderEndSnap of an end is that end: a person aiming at "none" gets none,
    // not the 1 % the first pixels would give.
    const double along = direction == ControlDirection::horizontal ? location.x() : height - location.y();
    const double length = direction == ControlDirection::horizontal ? width : height;
    // Tested first, so the minimum wins on a track too short to keep both snap zones apart.
    if (along <= kFaderEndSnap) return minValue;
    if (along >= length - kFaderEndSnap) return maxValue;
    double v = direction == ControlDirection::horizontal
                   ? minValue + location.x() * (maxValue - minValue) / width
                   : maxValue - location.y() * (maxValue - minValue) / height;
    v = std::min(v, maxValue);
    v = std::max(minValue, v);
    return v;
}

} // namespace inkvale
