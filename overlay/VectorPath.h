#pragma once
// A 2D path as a list of elements (move, line, quadratic and cubic curve, close), kept as
// drawn so callers can walk the points of a shape.
#include "core/Geometry.h"

#include <array>
#include <optional>
#include <vector>

class VectorPath {
public:
    enum class ElementType { moveToPoint, addLineToPoint, addQuadCurveToPoint, addCurveToPoint, closeSubpath };
    struct Element {
        ElementType type;
        std::array<CGPoint, 3> points{};  // move, line: 1; quadratic: control, end; cubic: 2 controls, end
        int pointCount() const;
        friend bool operator==(const Element&, const Element&) = default;
    };

    void moveTo(CGPoint point);
    // Curves and lines start a subpath at (0, 0) when none is open.
    void lineTo(CGPoint point);
    void quadCurveTo(CGPoint control, CGPoint end);
    void curveTo(CGPoint control1, CGPoint control2, CGPoint end);
    void closeSubpath();

    // A closed rectangle from its origin: move, three lines, close.
    void addRect(CGRect rect);
    // A closed rectangle with elliptic corners (corner sizes are clamped to half the sides).
    void addRoundedRect(CGRect rect, double cornerWidth, double cornerHeight);
    // The ellipse inscribed in the rectangle: move, four cubic quarters, close.
    void addEllipse(CGRect rect);
    void addPath(const VectorPath& other);

    bool isEmpty() const { return elements_.empty(); }
    const std::vector<Element>& elements() const { return elements_; }
    // The box of every point, control points included; nothing for an empty path.
    std::optional<CGRect> boundingBox() const;

    friend bool operator==(const VectorPath&, const VectorPath&) = default;

private:
    void ensureSubpath();
    std::vector<Element> elements_;
    bool open_ = false;
};
