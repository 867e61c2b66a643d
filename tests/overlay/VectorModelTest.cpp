// Paths, shapes between two points and the overlay brush, without a display.
#include "VectorDrawView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using Type = VectorPath::ElementType;

// Keeps just the element kinds, so a whole shape's structure compares in one expectation and a
// mismatch prints the full sequence. Coordinates need their own checks.
std::vector<Type> types(const VectorPath& path) {
    std::vector<Type> out;
    for (const auto& e : path.elements()) out.push_back(e.type);
    return out;
}

TEST(VectorPath, ShapesAreClosedElementListsWithTheirBoundingBox) {
    VectorPath rect;
    rect.addRect({{10, 5}, {50, 15}});
    EXPECT_EQ(types(rect), (std::vector<Type>{Type::moveToPoint, Type::addLineToPoint, Type::addLineToPoint,
                                              Type::addLineToPoint, Type::closeSubpath}));
    // The outline starts at the rectangle's origin and runs along x first: 10 + 50 = 60, then 5 +
    // 15 = 20. The loop stops at 4 because the fifth element, closeSubpath, has no corner to
    // compare.
    const CGPoint corners[] = {{10, 5}, {60, 5}, {60, 20}, {10, 20}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rect.elements()[size_t(i)].points[0], corners[i]);
    EXPECT_EQ(rect.boundingBox(), (CGRect{{10, 5}, {50, 15}}));

    VectorPath ellipse;
    ellipse.addEllipse({{0, 0}, {40, 20}});
    EXPECT_EQ(types(ellipse), (std::vector<Type>{Type::moveToPoint, Type::addCurveToPoint, Type::addCurveToPoint,
                                                 Type::addCurveToPoint, Type::addCurveToPoint, Type::closeSubpath}));
    EXPECT_EQ(ellipse.boundingBox(), (CGRect{{0, 0}, {40, 20}}));
    // Element 0 is the move, so index 2 is the second curve. A cubic curve holds two control
    // points first, which puts its end point in points[2].
    EXPECT_EQ(ellipse.elements()[2].points[2], (CGPoint{0, 10}));  // the leftmost point

    VectorPath rounded;
    rounded.addRoundedRect({{0, 0}, {10, 4}}, 8, 8);  // corners clamped to half the sides
    EXPECT_EQ(rounded.boundingBox(), (CGRect{{0, 0}, {10, 4}}));
    // The radius of 8 is cut to 5 across (half of 10) and 2 down (half of 4). The outline starts
    // where the left corner ends, at x = 0 + 5, so the top edge has no straight part left.
    EXPECT_EQ(rounded.elements().front().points[0], (CGPoint{5, 0}));

    // A path without elements has no box at all, which differs from a zero-sized box at the
    // origin.
    EXPECT_FALSE(VectorPath().boundingBox().has_value());
}

TEST(VectorPath, SegmentsAppendedToAPathKeepTheirMoves) {
    VectorPath stroke, segment;
    segment.moveTo({0, 0});
    segment.quadCurveTo({5, 0}, {10, 5});
    // The same segment goes in twice. If the second move were dropped or merged, the second curve
    // would start at {10, 5}, where the first one ended, instead of at {0, 0}.
    stroke.addPath(segment);
    stroke.addPath(segment);
    EXPECT_EQ(types(stroke), (std::vector<Type>{Type::moveToPoint, Type::addQuadCurveToPoint, Type::moveToPoint,
                                                Type::addQuadCurveToPoint}));
    VectorPath open;
    open.lineTo({3, 4});  // no subpath yet: starts at the origin
    EXPECT_EQ(types(open), (std::vector<Type>{Type::moveToPoint, Type::addLineToPoint}));
}

TEST(VectorShape, BetweenTwoPoints) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* label;
        VectorDrawView::ShapeType type;
        CGPoint first, current;
        std::optional<CGRect> box;  // nothing: an empty path
    };
    // The two points may come in any order: the box takes the smaller x and y as its origin and
    // the distances as its size, so {60, 5} to {10, 20} gives {10, 5} and 50 by 15. A drag without
    // width or height, or with a NaN coordinate, must give an empty path.
    const Row rows[] = {
        {"rect dragged up and right", VectorDrawView::ShapeType::rectangle, {10, 20}, {60, 5}, CGRect{{10, 5}, {50, 15}}},
        {"rect dragged down and left", VectorDrawView::ShapeType::rectangle, {60, 5}, {10, 20}, CGRect{{10, 5}, {50, 15}}},
        {"ellipse", VectorDrawView::ShapeType::ellipse, {0, 0}, {-30, 40}, CGRect{{-30, 0}, {30, 40}}},
        {"rounded", VectorDrawView::ShapeType::roundedRectangle, {1, 1}, {21, 11}, CGRect{{1, 1}, {20, 10}}},
        {"ellipse, same x", VectorDrawView::ShapeType::ellipse, {50, 20}, {50, 80}, std::nullopt},
        {"rect, same y", VectorDrawView::ShapeType::rectangle, {10, 20}, {90, 20}, std::nullopt},
        {"not a number", VectorDrawView::ShapeType::rectangle, {nan, 20}, {90, 40}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const VectorPath path = VectorDrawView::shapePath(row.type, row.first, row.current);
        EXPECT_EQ(path.isEmpty(), !row.box.has_value());
        // Both sides are optionals, so this one comparison covers the empty rows too: nullopt
        // equals nothing but nullopt.
        EXPECT_EQ(path.boundingBox(), row.box);
    }
}

TEST(VectorBrush, WidthFollowsTheStylusTiltOnly) {
    struct Row {
        const char* label;
        platform::TouchType type;
        double altitude, factor, width;
    };
    const double pi = std::numbers::pi;
    // With a factor of 1, a stylus gets 1 / altitude plus 0.8 of the base width: upright about
    // 0.637 + 8 = 8.637, tilted to 45 degrees about 1.273 + 8 = 9.273. A finger, or a factor of 0,
    // keeps the full 10.
    const Row rows[] = {
        {"finger", platform::TouchType::direct, pi / 4, 1, 10},
        {"upright pen", platform::TouchType::stylus, pi / 2, 1, 1 / (pi / 2) + 10 * 0.8},
        {"tilted pen", platform::TouchType::stylus, pi / 4, 1, 1 / (pi / 4) + 10 * 0.8},
        {"pen, factor 0", platform::TouchType::stylus, pi / 4, 0, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // A new brush for each row, so a width adjusted by one row cannot carry over into the
        // next.
        VectorBrush brush({0, 0, 0, 1}, 10, 1, row.factor);
        brush.adjustWidth(row.type, row.altitude);
        EXPECT_NEAR(brush.width, row.width, 1e-12);
        // Adjusting changes width alone; the width the brush was made with stays readable.
        EXPECT_EQ(brush._originalWidth(), 10);
    }
    // The factor is left to its default here. At altitude 0 the 1 / altitude term would divide by
    // zero, so this fails if the angle goes in unbounded.
    VectorBrush flat({0, 0, 0, 1}, 10, 1);
    flat.adjustWidth(platform::TouchType::stylus, 0);  // a pen lying flat: wide, not infinite
    EXPECT_TRUE(std::isfinite(flat.width));
}

TEST(VectorBrush, ColoursAndBlendModes) {
    const VectorColor c = VectorColor::from({0.25, 1.5, -0.1, 0.5});  // extended sRGB survives
    EXPECT_EQ(c, (VectorColor{0.25, 1.5, -0.1, 0.5}));
    EXPECT_EQ(c.color(), (platform::Color{0.25, 1.5, -0.1, 0.5}));
    // A colour that cannot be reported turns into fully transparent black.
    EXPECT_EQ(VectorColor::from(platform::Color::unreportable()), (VectorColor{0, 0, 0, 0}));
    EXPECT_EQ(rawValue(VectorColorBlendMode::clear), "clear");
    EXPECT_EQ(vectorColorBlendModeFromRawValue("normal"), VectorColorBlendMode::normal);
    // Names match by exact case, and an unknown one gives nullopt, not a default mode.
    EXPECT_EQ(vectorColorBlendModeFromRawValue("Clear"), std::nullopt);
}

}  // namespace
