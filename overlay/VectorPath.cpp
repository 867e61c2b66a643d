/*
 * Stores shapes as a flat run of elements, reducing rectangles, rounded rectangles and ellipses to
 * moves, lines and cubics. The shape builders go through the same primitives as callers do, and
 * these share one flag, open_, telling whether a subpath can still be extended. Since lines and
 * curves open a subpath when there is none, and a close needs an open one, a non-empty path starts
 * with a move.
 */
#include "VectorPath.h"

#include <algorithm>

namespace {
// Control-point distance of a cubic quarter circle, as a share of the radius.
constexpr double kKappa = 0.5522847498307936;
}  // namespace

int VectorPath::Element::pointCount() const {
    switch (type) {
        case ElementType::moveToPoint:
        case ElementType::addLineToPoint: return 1;
        case ElementType::addQuadCurveToPoint: return 2;
        case ElementType::addCurveToPoint: return 3;
        case ElementType::closeSubpath: return 0;
    }
    return 0;
}

void VectorPath::ensureSubpath() {
    // After a close, drawing does not resume at the closed shape's start: closeSubpath then
    // lineTo({5, 5}) stores a move to (0, 0) before the line.
    if (!open_) moveTo({0, 0});
}

void VectorPath::moveTo(CGPoint point) {
    elements_.push_back({ElementType::moveToPoint, {point}});
    open_ = true;
}

void VectorPath::lineTo(CGPoint point) {
    ensureSubpath();
    elements_.push_back({ElementType::addLineToPoint, {point}});
}

void VectorPath::quadCurveTo(CGPoint control, CGPoint end) {
    ensureSubpath();
    elements_.push_back({ElementType::addQuadCurveToPoint, {control, end}});
}

void VectorPath::curveTo(CGPoint control1, CGPoint control2, CGPoint end) {
    ensureSubpath();
    elements_.push_back({ElementType::addCurveToPoint, {control1, control2, end}});
}

void VectorPath::closeSubpath() {
    // A second close in a row, or one on an empty path, adds nothing.
    if (!open_) return;
    elements_.push_back({ElementType::closeSubpath, {}});
    open_ = false;
}

void VectorPath::addRect(CGRect r) {
    const double x0 = r.origin.x, y0 = r.origin.y, x1 = x0 + r.size.width, y1 = y0 + r.size.height;
    moveTo({x0, y0});
    lineTo({x1, y0});
    lineTo({x1, y1});
    lineTo({x0, y1});
    closeSubpath();
}

void VectorPath::addRoundedRect(CGRect r, double cornerWidth, double cornerHeight) {
    // A 10 by 4 rectangle with 3 by 3 corners gets rx 3 and ry 2, so opposite corners meet at most
    // halfway and never overlap.
    const double rx = std::clamp(cornerWidth, 0.0, std::abs(r.size.width) / 2);
    const double ry = std::clamp(cornerHeight, 0.0, std::abs(r.size.height) / 2);
    if (rx == 0 || ry == 0) return addRect(r);
    const double x0 = r.origin.x, y0 = r.origin.y, x1 = x0 + r.size.width, y1 = y0 + r.size.height;
    const double kx = rx * kKappa, ky = ry * kKappa;
    moveTo({x0 + rx, y0});
    lineTo({x1 - rx, y0});
    curveTo({x1 - rx + kx, y0}, {x1, y0 + ry - ky}, {x1, y0 + ry});
    lineTo({x1, y1 - ry});
    curveTo({x1, y1 - ry + ky}, {x1 - rx + kx, y1}, {x1 - rx, y1});
    lineTo({x0 + rx, y1});
    curveTo({x0 + rx - kx, y1}, {x0, y1 - ry + ky}, {x0, y1 - ry});
    lineTo({x0, y0 + ry});
    curveTo({x0, y0 + ry - ky}, {x0 + rx - kx, y0}, {x0 + rx, y0});
    closeSubpath();
}

void VectorPath::addEllipse(CGRect r) {
    const double rx = r.size.width / 2, ry = r.size.height / 2;
    const double cx = r.origin.x + rx, cy = r.origin.y + ry;
    const double kx = rx * kKappa, ky = ry * kKappa;
    // Starts at the middle of the right edge and heads towards larger y. For a 10 by 4 rectangle
    // at the origin that is (10, 2), and the first quarter ends at (5, 4).
    moveTo({cx + rx, cy});
    curveTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
    curveTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
    curveTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
    curveTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
    closeSubpath();
}

void VectorPath::addPath(const VectorPath& other) {
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
    // The appended elements decide whether the subpath is open; an empty path brings none, so the
    // current state stays.
    open_ = other.open_ || (open_ && other.elements_.empty());
}

std::optional<CGRect> VectorPath::boundingBox() const {
    std::optional<CGRect> box;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const auto& element : elements_)
        for (int i = 0; i < element.pointCount(); ++i) {
            const CGPoint p = element.points[size_t(i)];
            if (!box) {
                // Seeding from the first point keeps (0, 0) out of the box: points (5, 5) and (8,
                // 9) give origin (5, 5), size 3 by 4.
                minX = maxX = p.x, minY = maxY = p.y;
                box = CGRect{};
            }
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    if (box) *box = {{minX, minY}, {maxX - minX, maxY - minY}};
    return box;
}
