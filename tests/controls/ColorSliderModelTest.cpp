/*
 * Checks the arithmetic behind the colour slider without creating a widget: building gradient
 * stops, turning a position into a colour and a colour into a position, and mapping touches that
 * leave the bar. Positions are fractions of the bar's length, with a white band at the start, a
 * black band at the end and the hues spread over what is left. Most cases use insets of 0.15,
 * which leave 0.7 for the hues.
 */
#include "colorslider/Gradient.h"

#include <gtest/gtest.h>

using namespace inkvale;

TEST(Gradient, SliderStops)
{
    const Gradient g = Gradient::slider(1.0, 0.15, 0.15);
    ASSERT_EQ(g.colors().size(), 13u);
    ASSERT_EQ(g.locations().size(), 13u);
    EXPECT_EQ(g.colors().front(), HSBColor::white);
    EXPECT_EQ(g.colors().back(), HSBColor::black);
    EXPECT_EQ(g.locations().front(), 0);
    EXPECT_EQ(g.locations().back(), 1);
    // The hue stops start at 0.01 and end at 0.99, so they fall just inside the bands: 0.15 + 0.01
    // × 0.7 = 0.157 and 0.15 + 0.99 × 0.7 = 0.843.
    EXPECT_NEAR(g.locations()[1], 0.157, 1e-12);
    EXPECT_NEAR(g.locations()[11], 0.843, 1e-12);
    EXPECT_EQ(g.colors()[1], (HSBColor{0.01, 1, 1}));
    EXPECT_EQ(g.colors()[11], (HSBColor{0.99, 1, 1}));
    EXPECT_DOUBLE_EQ(Gradient::slider(0.4, 0.1, 0.2).colors()[5].saturation, 0.4);
    // Unequal insets of 0.1 and 0.2 also leave 0.7, so the hue 0.5 stop sits at 0.45 instead of
    // the middle.
    EXPECT_DOUBLE_EQ(Gradient::slider(0.4, 0.1, 0.2).locations()[6], 0.1 + 0.5 * 0.7);
}

TEST(Gradient, CreationSortsStablyByLocation)
{
    const HSBColor a{0.1, 1, 1}, b{0.2, 1, 1}, c{0.3, 1, 1};
    // Two stops share location 0.2. They must keep the order they were given in, b before c, and
    // each colour must travel with its location.
    const Gradient g({a, b, c}, {0.8, 0.2, 0.2});
    EXPECT_EQ(g.colors(), (std::vector<HSBColor>{b, c, a}));
    EXPECT_EQ(g.locations(), (std::vector<double>{0.2, 0.2, 0.8}));
}

TEST(Gradient, ColorAtPosition)
{
    const Gradient g = Gradient::slider(1.0, 0.15, 0.15);
    struct Case {
        const char* label;
        double x;
        HSBColor expected;
    };
    // In the end bands only one component changes while the hue stays that of the nearest hue
    // stop. Halfway from 0.843 to 1 is 0.9215, which gives brightness 0.5 at hue 0.99. Mixing hue
    // as well would pull it towards the 0 of black.
    const Case cases[] = {
        {"start is white", 0, HSBColor::white},
        {"end shows black (hue held at the last stop)", 1, {0.99, 1, 0}},
        {"middle lands on the hue 0.5 stop", 0.5, {0.5, 1, 1}},
        {"white band holds the first hue", 0.075, {0.01, 0.075 / 0.157, 1}},
        {"black band holds the last hue", 0.9215, {0.99, 1, 0.5}},
        {"between two hue stops", 0.15 + 0.45 * 0.7, {0.45, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const HSBColor got = g.colorAt(c.x);
        EXPECT_NEAR(got.hue, c.expected.hue, 1e-9);
        EXPECT_NEAR(got.saturation, c.expected.saturation, 1e-9);
        EXPECT_NEAR(got.brightness, c.expected.brightness, 1e-9);
    }
    EXPECT_NEAR(g.colorAt(0.075).saturation, 0.48, 0.005);
    EXPECT_EQ(g.colorAt(0.5).hue, 0.5) << "exactly the stop's hue";
    // A gradient without stops gives a default colour instead of reading past its lists.
    EXPECT_EQ(Gradient().colorAt(0.3), HSBColor{});
}

TEST(Gradient, PositionOfColor)
{
    struct Case {
        const char* label;
        HSBColor color;
        double expected;
    };
    // Greys have no useful hue, so brightness picks the band: 0.6 goes to white and 0.5 to black.
    // Other colours are placed by hue alone. This is not an exact inverse of colorAt: red lands on
    // 0.15, just short of the first hue stop at 0.157.
    const Case cases[] = {
        {"white sits mid white band", HSBColor::white, 0.075},
        {"light grey sits mid white band", {0.3, 0, 0.6}, 0.075},
        {"dark grey sits mid black band", {0.3, 0, 0.5}, 0.925},
        {"green", {1.0 / 3, 1, 1}, 0.15 + 0.7 / 3},
        {"red", {0, 1, 1}, 0.15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_NEAR(gradientPositionOf(c.color, 0.15, 0.15), c.expected, 1e-12);
    }
    EXPECT_NEAR(gradientPositionOf({1.0 / 3, 1, 1}, 0.15, 0.15), 0.3833, 1e-4);
}

TEST(Gradient, ColorForOutsideTouch)
{
    struct Case {
        const char* label;
        Orientation orientation;
        QPointF relative;
        HSBColor current;
        HSBColor expected;
    };
    // Relative y counts down from the top, so 0.1 means a height of 0.9. Both fractions are
    // clamped to 0..1 and the hue comes from the current colour. The grey case would get
    // saturation 0.8 from its height, but keeps 0.
    const Case cases[] = {
        {"horizontal: height gives saturation, x brightness", Orientation::horizontal, {0.25, 0.1}, {0.5, 1, 1},
         {0.5, 0.9, 0.25}},
        {"horizontal: above the pad is full saturation", Orientation::horizontal, {1.5, -0.2}, {0.5, 0.3, 0.2},
         {0.5, 1, 1}},
        {"horizontal: below the pad is grey", Orientation::horizontal, {-0.5, 1.2}, {0.5, 1, 1}, {0.5, 0, 0}},
        {"vertical: x gives saturation, height brightness", Orientation::vertical, {0.25, 0.1}, {0.7, 1, 1},
         {0.7, 0.25, 0.9}},
        {"a grey stays grey", Orientation::horizontal, {0.6, 0.2}, {0, 0, 1}, {0, 0, 0.6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const HSBColor got = colorForOutsideTouch(c.relative, c.orientation, c.current);
        EXPECT_NEAR(got.hue, c.expected.hue, 1e-12);
        EXPECT_NEAR(got.saturation, c.expected.saturation, 1e-12);
        EXPECT_NEAR(got.brightness, c.expected.brightness, 1e-12);
    }
}

TEST(Gradient, TouchAreaAndPreviewPlacement)
{
    // The area grows by at least 10 on each side and to at least 44 in each dimension. A height of
    // 20 would reach only 40, so it grows by 12; a side of 10 grows by (44 − 10) / 2 = 17.
    EXPECT_EQ(sliderTouchArea(QRectF(0, 0, 300, 20)), QRectF(-10, -12, 320, 44));
    EXPECT_EQ(sliderTouchArea(QRectF(0, 0, 10, 10)), QRectF(-17, -17, 44, 44));
    // Along the bar the centre follows the touch but stops at the ends; across it, the centre
    // stays on the middle line.
    EXPECT_EQ(previewCenterFor({-20, 3}, Orientation::horizontal, {300, 20}), QPointF(0, 10));
    EXPECT_EQ(previewCenterFor({120, 3}, Orientation::horizontal, {300, 20}), QPointF(120, 10));
    EXPECT_EQ(previewCenterFor({3, 400}, Orientation::vertical, {20, 300}), QPointF(10, 300));
}

TEST(HSBColor, PlatformColor)
{
    EXPECT_EQ(HSBColor({0, 1, 1}).toColor(), QColor(255, 0, 0));
    EXPECT_EQ(HSBColor::white.toColor(), QColor(255, 255, 255));
    EXPECT_EQ(HSBColor::black.toColor(), QColor(0, 0, 0));
    EXPECT_EQ(HSBColor({1.0 / 3, 1, 1}).toColor(), QColor(0, 255, 0));
    EXPECT_EQ(HSBColor({0.5, 1, 1}).toColor().alphaF(), 1.0f);
}
