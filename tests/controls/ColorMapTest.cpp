/*
 * Checks the colour arithmetic behind a round hue and saturation map and a brightness control,
 * largely against values worked out by hand. Points become hue and saturation and back, HSV
 * becomes 8-bit RGB by truncation, and a disc bitmap is filled with the resulting colours. One
 * test compares the bitmap with the point and RGB functions pixel by pixel, so a change to either
 * side alone makes it fail.
 */
#include "colormap/ColorMap.h"
#include "colorpicker/BrightnessSlider.h"

#include <QColorSpace>

#include <gtest/gtest.h>

using namespace inkvale;

TEST(ColorMap, HueAndSaturationAtTheDiscsEdgesAndCentre)
{
    const QRectF square(56, 6, 188, 188);
    struct Case {
        const char* label;
        QPointF point;
        double hue;
        double saturation;
    };
    // The centre is (150, 100) and the radius 94. Hue grows counterclockwise from the right as a
    // fraction of a turn. (197, 100) is 47 from the centre, so its saturation is 47 / 94 = 0.5.
    // The corner is about 133 away and is held at 1; its 135 degrees give hue 0.375.
    const Case cases[] = {
        {"centre", {150, 100}, 0, 0},
        {"middle of the right edge", {244, 100}, 0, 1},
        {"middle of the top edge", {150, 6}, 0.25, 1},
        {"middle of the left edge", {56, 100}, 0.5, 1},
        {"middle of the bottom edge", {150, 194}, 0.75, 1},
        {"beyond the rim to the right", {400, 100}, 0, 1},
        {"top-left corner", {56, 6}, 0.375, 1},
        {"half way to the right edge", {197, 100}, 0, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const HueSaturation hs = hueSaturationAt(c.point, square);
        EXPECT_NEAR(hs.hue, c.hue, 1e-12);
        EXPECT_NEAR(hs.saturation, c.saturation, 1e-12);
    }
    EXPECT_NEAR(pointFor(0.25, 1, square).x(), 150, 1e-9);
    EXPECT_NEAR(pointFor(0.25, 1, square).y(), 6, 1e-9);
    EXPECT_EQ(pointFor(0.8, 0, square), QPointF(150, 100));
    // Round trip for a colour inside the disc.
    const HueSaturation back = hueSaturationAt(pointFor(0.6, 0.7, square), square);
    EXPECT_NEAR(back.hue, 0.6, 1e-9);
    EXPECT_NEAR(back.saturation, 0.7, 1e-9);
}

TEST(ColorMap, EightBitTruncation)
{
    struct Case {
        const char* label;
        HSVColor color;
        std::array<std::uint8_t, 3> rgb;
    };
    // Pale orange tells truncation from rounding: 0.704 × 255 = 179.52 gives 179 and 0.56 × 255 =
    // 142.8 gives 142, where rounding would give 180 and 143.
    const Case cases[] = {
        {"red", {ColorMapSpace::sRGB, 0, 1, 1}, {255, 0, 0}},
        {"cyan", {ColorMapSpace::sRGB, 0.5, 1, 1}, {0, 255, 255}},
        {"mid grey truncates", {ColorMapSpace::sRGB, 0, 0, 0.5}, {127, 127, 127}},
        {"hue 1 is red", {ColorMapSpace::extendedSRGB, 1, 1, 1}, {255, 0, 0}},
        {"pale orange", {ColorMapSpace::sRGB, 0.1, 0.3, 0.8}, {204, 179, 142}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(toRGB8(c.color), c.rgb);
    }
}

TEST(ColorMap, PlatformColourRoundTrips)
{
    for (const QColor& color : {QColor(200, 40, 90), QColor(10, 250, 30), QColor(128, 128, 128)}) {
        SCOPED_TRACE(color.name().toStdString());
        const HSVColor hsv = hsvColorFrom(color, ColorMapSpace::sRGB);
        EXPECT_EQ(hsv.colorSpace, ColorMapSpace::sRGB);
        EXPECT_EQ(toColor(hsv).rgb(), color.rgb());
    }
    EXPECT_EQ(hsvColorFrom(QColor(128, 128, 128), ColorMapSpace::sRGB).saturation, 0);
    // Display P3 yellow seen in sRGB is clipped into the sRGB gamut: plain yellow.
    const HSVColor yellow = hsvColorFrom(displayP3Color(1, 1, 0), ColorMapSpace::sRGB);
    EXPECT_NEAR(yellow.hue, 1.0 / 6, 1e-3);
    EXPECT_NEAR(yellow.saturation, 1, 1e-3);
    EXPECT_NEAR(yellow.brightness, 1, 1e-3);
    // In the wide space the 8-bit components are read as Display P3: a wider red than sRGB's.
    const QColor wideRed = toColor({ColorMapSpace::extendedSRGB, 0, 1, 1});
    // Display P3 red lies outside sRGB, so expressing it there takes a red above 1 and a green
    // below 0. Clamping would lose both.
    EXPECT_GT(wideRed.redF(), 1.0f);
    EXPECT_LT(wideRed.greenF(), 0.0f);
    const HSVColor back = hsvColorFrom(wideRed, ColorMapSpace::extendedSRGB);
    EXPECT_NEAR(back.hue, 0, 1e-3);
    EXPECT_NEAR(back.saturation, 1, 1e-3);
}

TEST(ColorMap, MapSquareAndBitmapSize)
{
    // The shorter side less two margins is 200 - 12 = 188, and centring puts the left edge at (300
    // - 188) / 2 = 56.
    EXPECT_EQ(colorMapSquare({300, 200}, 6), QRectF(56, 6, 188, 188));
    struct Case {
        const char* label;
        double side;
        int pixels;
    };
    const Case cases[] = {{"whole side", 188, 188}, {"fractional side", 187.5, 187}, {"empty", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const DiscBitmap bitmap = generateDiscBitmap(c.side, c.side);
        EXPECT_EQ(bitmap.width, c.pixels);
        EXPECT_EQ(bitmap.height, c.pixels);
        // Rows are packed at three bytes per pixel without padding, which the pixel lookups in the
        // tests below rely on.
        EXPECT_EQ(bitmap.bytes.size(), size_t(c.pixels) * size_t(c.pixels) * 3);
    }
}

TEST(ColorMap, BitmapPixelsFollowTheDisc)
{
    const DiscBitmap bitmap = generateDiscBitmap(100, 100);
    auto pixel = [&](int i, int j) {
        const std::uint8_t* p = bitmap.bytes.data() + (size_t(j) * 100 + size_t(i)) * 3;
        return std::array<std::uint8_t, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(pixel(50, 50), (std::array<std::uint8_t, 3>{255, 255, 255})) << "centre is white";
    // Pixels are sampled at their integer coordinates, with centre and radius both 50. Column 99
    // is therefore at 49 / 50 = 0.98, while column 0 reaches saturation 1.
    EXPECT_EQ(pixel(99, 50), toRGB8({ColorMapSpace::sRGB, 0, 0.98, 1})) << "last column: hue 0, just inside the rim";
    EXPECT_EQ(pixel(0, 50), (std::array<std::uint8_t, 3>{0, 255, 255})) << "left edge is cyan";
    EXPECT_EQ(pixel(50, 0), toRGB8({ColorMapSpace::sRGB, 0.25, 1, 1})) << "top is hue 0.25";

    ColorMapModel model;
    // Assigned first, since reading an unset colour space aborts. The choice shows in the image's
    // tag, not in its bytes.
    model.setColorSpace(ColorMapSpace::extendedSRGB);
    const QImage image = model.discImage(100, 100);
    EXPECT_EQ(image.format(), QImage::Format_RGB888);
    EXPECT_EQ(image.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    EXPECT_EQ(image.pixelColor(0, 50), QColor(0, 255, 255)) << "the same bytes, tagged P3";
    EXPECT_TRUE(model.discImage(0, 10).isNull());
}

TEST(ColorMap, BitmapMatchesThePointGeometryEverywhere)
{
    // A side of 37.5 yields 37 pixels but keeps centre and radius at 18.75, so a bitmap computed
    // from the truncated size would not match.
    for (double side : {64.0, 37.5}) {
        SCOPED_TRACE(side);
        const DiscBitmap bitmap = generateDiscBitmap(side, side);
        const QRectF unitSquare(0, 0, side, side);
        for (int j = 0; j < bitmap.height; ++j) {
            for (int i = 0; i < bitmap.width; ++i) {
                const HueSaturation hs = hueSaturationAt(QPointF(i, j), unitSquare);
                const auto expected = toRGB8({ColorMapSpace::sRGB, hs.hue, hs.saturation, 1});
                const std::uint8_t* p = bitmap.bytes.data() + (size_t(j) * size_t(bitmap.width) + size_t(i)) * 3;
                ASSERT_EQ((std::array<std::uint8_t, 3>{p[0], p[1], p[2]}), expected) << "pixel " << i << "," << j;
            }
        }
    }
}

TEST(ColorMap, CursorRingLevels)
{
    struct Case {
        const char* label;
        HSVColor color;
        double white;
    };
    // The dark 0.1 ring needs a colour that is both bright and pale. These cases place the
    // brightness limit between 0.7 and 0.8 and the saturation limit between 0.3 and 0.5.
    const Case cases[] = {
        {"pale", {ColorMapSpace::sRGB, 0.1, 0.3, 0.8}, 0.1},
        {"not bright enough", {ColorMapSpace::sRGB, 0.1, 0.3, 0.7}, 1},
        {"too saturated", {ColorMapSpace::sRGB, 0.1, 0.5, 0.9}, 1},
        {"marker example", {ColorMapSpace::sRGB, 0, 0.2, 0.9}, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(cursorRingWhite(c.color), c.white);
    }
}

TEST(BrightnessWheel, OffsetsToBrightness)
{
    struct Case {
        double offset;
        double brightness;
    };
    // 52.6 gives 69.48 (down to 0.69); 52.4 gives 69.52 (up to 0.70); 51 gives 69.8 (up).
    const Case cases[] = {{-100, 1}, {150, 0.5}, {400, 0}, {500, 0}, {-150, 1}, {52.6, 0.69}, {52.4, 0.7}, {51, 0.7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_DOUBLE_EQ(brightnessForOffset(c.offset, 100, 500), c.brightness);
    }
}

TEST(BrightnessWheel, HexText)
{
    EXPECT_EQ(hexText({ColorMapSpace::sRGB, 0, 1, 1}), "#ff0000");
    EXPECT_EQ(hexText({ColorMapSpace::sRGB, 0, 0, 0.5}), "#7f7f7f");
    // 0.05 × 255 = 12.75 is cut to 12, written as 0c with its leading zero.
    EXPECT_EQ(hexText({ColorMapSpace::sRGB, 0.5, 1, 0.05}), "#000c0c");
}

TEST(ColorMapDeathTest, ReadingAnUnsetColourSpaceStops)
{
    // This style starts the test afresh in a new process rather than going on in a bare fork,
    // which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ColorMapModel().colorSpace(), "colour space is read before it was assigned");
}
