#include "BezierGenerator.h"

#include <algorithm>
#include <cmath>

void BezierGenerator::start(CGPoint point) {
    step = 0;
    points.assign(1, point);
}

std::vector<CGPoint> BezierGenerator::addPoint(CGPoint point) {
    if (!points.empty() && points.back() == point) return {};
    points.push_back(point);
    if (style != Style::quadratic || points.size() < 3) return {};
    step += 1;
    return curvePoints();
}

std::vector<CGPoint> BezierGenerator::curvePoints() const {
    const size_t k = size_t(std::max(step, 1));
    if (points.size() < k + 2) return {};
    const CGPoint end = midpoint(points[k], points[k + 1]);
    CGPoint begin, control;
    if (k == 1) {
        begin = points[0];
        control = midpoint(midpoint(points[0], points[1]), points[1]);
    } else {
        begin = midpoint(points[k - 1], points[k]);
        control = points[k];
    }
    // One point per 5 view points, counted in reals so a far sample cannot overflow it, and
    // bounded: a curve longer than any screen gets longer chords, not unbounded memory.
    const double wanted = std::trunc(distance(begin, end) / 5);
    const size_t n = wanted >= double(kMaxCurvePoints) ? kMaxCurvePoints : wanted > 2 ? size_t(wanted) : 2;
    std::vector<CGPoint> curve;
    curve.reserve(n + 1);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / double(n), u = 1 - t;
        curve.push_back(begin * (u * u) + control * (2 * t * u) + end * (t * t));
    }
    curve.push_back(end);
    return curve;
}

void BezierGenerator::reset() {
    step = 0;
    points.clear();
}
