/*
 * Checks the fader's pure geometry in both directions: touch point to value, value to fill length,
 * and fill length to fill rectangle. Touches are clamped to the range, while lengths for values
 * set from code are not. Vertical faders measure from the bottom, so y has to be turned round.
 */
#include "fader/FaderGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace inkvale;

TEST(FaderGeometry, ValueForTouch)
{
    struct Case {
        const char* label;
        ControlDirection direction;
        QPointF touch;
        double expected;
    };
    // With 200 points for the range 0.1 to 1.0, x 100 gives 0.1 + 0.9 × 0.5 = 0.55. Close to an
    // end the value snaps to the limit: x 2 gives 0.1 and not 0.109, while x 4 is already past
    // that zone and gives 0.118.
    const Case cases[] = {
        {"horizontal middle", ControlDirection::horizontal, {100, 5}, 0.55},
        {"horizontal left edge", ControlDirection::horizontal, {0, 5}, 0.1},
        {"horizontal past left edge", ControlDirection::horizontal, {-20, 5}, 0.1},
        {"horizontal past right edge", ControlDirection::horizontal, {250, 5}, 1.0},
        {"vertical top is maximum", ControlDirection::vertical, {5, 0}, 1.0},
        {"vertical bottom is minimum", ControlDirection::vertical, {5, 200}, 0.1},
        {"vertical middle", ControlDirection::vertical, {5, 100}, 0.55},
        {"vertical below bottom", ControlDirection::vertical, {5, 260}, 0.1},
        {"the first points of the left end are the minimum", ControlDirection::horizontal, {2, 5}, 0.1},
        {"the last points of the right end are the maximum", ControlDirection::horizontal, {198, 5}, 1.0},
        {"just inside the left end", ControlDirection::horizontal, {4, 5}, 0.118},
        {"the last points of the bottom are the minimum", ControlDirection::vertical, {5, 198}, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_NEAR(faderValueAt(c.direction, c.touch, 0.1, 1.0, 200, 200), c.expected, 1e-12);
    }
}

TEST(FaderGeometry, EmptyRangeTouchGivesThatValue)
{
    // With minimum equal to maximum there is nothing to interpolate, and any position stands for
    // the same value.
    EXPECT_EQ(faderValueAt(ControlDirection::horizontal, {30, 0}, 0.5, 0.5, 200, 40), 0.5);
}

TEST(FaderGeometry, LengthForValue)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_DOUBLE_EQ(faderLength(0.25, 0, 1, 200), 50);
    EXPECT_DOUBLE_EQ(faderLength(1.5, 0, 1, 200), 300) << "values from code are not clamped";
    EXPECT_DOUBLE_EQ(faderLength(-0.5, 0, 1, 200), -100);
    // Zero over zero would be NaN and spoil a rectangle built from it, so it becomes 0. An
    // infinite value is passed through unchanged.
    EXPECT_EQ(faderLength(0.5, 0.5, 0.5, 200), 0) << "0/0 counts as empty";
    EXPECT_EQ(faderLength(inf, 0, 1, 200), inf);
}

TEST(FaderGeometry, FillFrames)
{
    struct Case {
        const char* label;
        ControlStyle style;
        ControlDirection direction;
        double value;
        QRectF expected;
    };
    // Control 200 × 200, range [0, 1].
    const Case cases[] = {
        {"from bottom, horizontal", ControlStyle::fromBottom, ControlDirection::horizontal, 0.25, {0, 0, 50, 200}},
        {"from bottom, vertical", ControlStyle::fromBottom, ControlDirection::vertical, 0.25, {0, 150, 200, 50}},
        {"from middle, vertical, upper half", ControlStyle::fromMiddle, ControlDirection::vertical, 0.75,
         {0, 50, 200, 50}},
        {"from middle, vertical, lower half", ControlStyle::fromMiddle, ControlDirection::vertical, 0.25,
         {0, 100, 200, 50}},
        {"from middle, vertical, centre is empty", ControlStyle::fromMiddle, ControlDirection::vertical, 0.5,
         {0, 100, 200, 0}},
        {"from middle, horizontal, right half", ControlStyle::fromMiddle, ControlDirection::horizontal, 0.75,
         {100, 0, 50, 200}},
        {"from middle, horizontal, left half", ControlStyle::fromMiddle, ControlDirection::horizontal, 0.25,
         {50, 0, 50, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const double length = 200;
        EXPECT_EQ(faderFillFrame(c.style, c.direction, faderLength(c.value, 0, 1, length), 200, 200), c.expected);
    }
}
