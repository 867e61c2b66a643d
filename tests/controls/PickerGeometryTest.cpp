/*
 * Checks the functions that lay out an item picker, flat or wrapped on a cylinder, against fixed
 * numbers. Item lengths and spacing give one resting offset per item, and the snap test feeds
 * those offsets back in to choose an item. The cylinder tests turn a distance from the view's
 * middle into an angle, then an angle into visibility and a 3D transform. The tests share only
 * constants, so their order does not matter.
 */
#include "picker/PickerGeometry.h"

#include <QVector3D>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace inkvale;

namespace {
// A picker 375 points wide with cells 140 long and 15 apart.
const std::vector<double> kLengths(5, 140);
constexpr double kWidth = 375;
constexpr double kSpacing = 15;
} // namespace

TEST(PickerGeometry, SectionInset)
{
    // Each inset is half the view less a quarter of the end cell: 375/2 − 140/4 = 152.5.
    EXPECT_EQ(pickerSectionInset({375, 100}, {140, 100}, {140, 100}, true), QMarginsF(152.5, 0, 152.5, 0));
    // A vertical picker uses heights, and each end follows its own cell: 300/2 − 40/4 = 140 above
    // the first, 300/2 − 80/4 = 130 below the last.
    EXPECT_EQ(pickerSectionInset({100, 300}, {100, 40}, {100, 80}, false), QMarginsF(0, 140, 0, 130));
}

TEST(PickerGeometry, CenteredOffsets)
{
    // Item 0 rests where its centre meets the view's: 152.5 + 70 − 187.5 = 35. Each later item
    // adds a cell and a gap, 140 + 15 = 155.
    const double expected[] = {35, 190, 345, 500};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(pickerCenteredOffset(kWidth, kLengths, kSpacing, i), expected[i]);
    }
    EXPECT_EQ(pickerCenteredOffset(kWidth, {}, kSpacing, 0), 0);
}

TEST(PickerGeometry, SnapChoice)
{
    std::vector<double> offsets;
    for (int i = 0; i < int(kLengths.size()); ++i)
        offsets.push_back(pickerCenteredOffset(kWidth, kLengths, kSpacing, i));
    struct Case {
        const char* label;
        double offset;
        std::optional<int> expected;
    };
    // An item holds until the offset reaches its resting offset plus half its length, and that
    // bound already belongs to the next item: 35 + 70 = 105, 190 + 70 = 260.
    const Case cases[] = {
        {"before the first item", -50, 0},
        {"100 is still item 0", 100, 0},
        {"105 is item 1", 105, 1},
        {"259.9 is item 1", 259.9, 1},
        {"260 is item 2", 260, 2},
        {"past the last item", 2000, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(pickerSnapIndex(c.offset, offsets, kLengths), c.expected);
    }
}

TEST(PickerGeometry, CylinderAngleAndVisibility)
{
    const double quarter = std::numbers::pi / 2;
    const double radius = 187.5;
    struct Case {
        const char* label;
        double c;
        double angle;
        bool visible;
    };
    // With a maximum of a quarter turn the angle is simply c / radius. The maximum itself already
    // counts as hidden.
    const Case cases[] = {
        {"middle", 0, 0, true},
        {"half the view to the right", radius, 1, true},
        {"half the view to the left", -radius, -1, true},
        {"just short of a quarter turn", quarter * radius - 0.01, quarter - 0.01 / radius, true},
        {"a quarter turn", quarter * radius, quarter, false},
        {"beyond a quarter turn", -2 * radius, -2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const double angle = cylinderAngle(c.c, radius, quarter);
        EXPECT_NEAR(angle, c.angle, 1e-12);
        EXPECT_EQ(cylinderCellVisible(angle, quarter), c.visible);
    }
    EXPECT_NEAR(cylinderAngle(radius, radius, quarter / 2), 0.5, 1e-12) << "a smaller maximum angle scales it";
}

TEST(PickerGeometry, CylinderTransformPlacesCellsOnTheCylinder)
{
    const double radius = 100;
    // Horizontal: the cell's centre shows R·sin(angle) from the middle, pushed back.
    const QMatrix4x4 h = cylinderTransform(radius, radius, 1.0, true);
    // Untransformed, the cell is 100 from the middle, so adding the radius turns the shift back
    // into a position: 100·sin(1) ≈ 84.1, at a depth of about −46.
    const QVector3D centre = h.map(QVector3D(0, 0, 0));
    EXPECT_NEAR(radius + centre.x(), radius * std::sin(1.0), 1e-3);
    EXPECT_NEAR(centre.z(), radius * std::cos(1.0) - radius, 1e-3);
    // The cell's right edge turns further away than its left edge.
    EXPECT_LT(h.map(QVector3D(10, 0, 0)).z(), h.map(QVector3D(-10, 0, 0)).z());
    // Vertical: the same construction about the horizontal axis.
    const QMatrix4x4 v = cylinderTransform(radius, radius, 1.0, false);
    EXPECT_NEAR(radius + v.map(QVector3D(0, 0, 0)).y(), radius * std::sin(1.0), 1e-3);
    EXPECT_LT(v.map(QVector3D(0, 10, 0)).z(), v.map(QVector3D(0, -10, 0)).z());
}

TEST(PickerGeometry, Perspective)
{
    // The entry in row 3, column 2 makes w depend on z, which shrinks what lies further back.
    // Distances of zero or less give the identity.
    EXPECT_FLOAT_EQ(perspectiveTransform(2000)(3, 2), -1.0f / 2000);
    EXPECT_TRUE(perspectiveTransform(0).isIdentity());
    EXPECT_TRUE(perspectiveTransform(-5).isIdentity());
}
