/*
 * Plain value types with componentwise arithmetic, plus two helpers that measure between points.
 * Nothing is rounded, clamped or checked: a negative size is kept as given, and at run time a zero
 * divisor gives infinities or NaN.
 */
#pragma once
// Points, sizes and rectangles in 64-bit floats, as the windowing platform reports them.
#include <cmath>

struct CGPoint {
    double x = 0;
    double y = 0;

    friend constexpr CGPoint operator+(CGPoint a, CGPoint b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr CGPoint operator-(CGPoint a, CGPoint b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr CGPoint operator*(CGPoint a, double k) { return {a.x * k, a.y * k}; }
    friend constexpr CGPoint operator/(CGPoint a, double k) { return {a.x / k, a.y / k}; }
    // Exact comparison without tolerance: a coordinate computed as 0.1 + 0.2 differs from 0.3, and
    // a NaN makes a point unequal even to itself.
    friend constexpr bool operator==(CGPoint a, CGPoint b) = default;
};

struct CGSize {
    double width = 0;
    double height = 0;

    friend constexpr CGSize operator*(CGSize s, double k) { return {s.width * k, s.height * k}; }
    friend constexpr CGSize operator/(CGSize s, double k) { return {s.width / k, s.height / k}; }
    friend constexpr bool operator==(CGSize a, CGSize b) = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
    friend constexpr bool operator==(CGRect a, CGRect b) = default;
};

inline double distance(CGPoint a, CGPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }
inline CGPoint midpoint(CGPoint a, CGPoint b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
