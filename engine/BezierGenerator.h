#pragma once
// Smooths the samples of a stroke into quadratic curve points: each new sample closes a
// curve from the midpoint of the two samples before it to the midpoint of the last two.
#include "core/Geometry.h"

#include <cstddef>
#include <vector>

class BezierGenerator {
public:
    enum class Style { linear, quadratic, cubic };

    explicit BezierGenerator(Style style = Style::quadratic) : style(style) {}

    // A curve has one inner point per 5 view points up to this many (a span of 81,920
    // points, five times the largest canvas); longer curves spread them further apart.
    static constexpr size_t kMaxCurvePoints = 1 << 14;

    std::vector<CGPoint> points;  // samples since the last restart, oldest first
    Style style;
    int step = 0;                 // curves produced since the last restart

    // Restarts with one sample.
    void start(CGPoint point);
    // Adds a sample; returns the new curve's points, or none (a repeated sample, too few
    // samples, or a style other than quadratic).
    std::vector<CGPoint> addPoint(CGPoint point);
    // The curve for the current step: begin, at least one inner point, end.
    std::vector<CGPoint> curvePoints() const;
    void reset();
};
