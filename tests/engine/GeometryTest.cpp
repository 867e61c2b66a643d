// Stroke geometry: smoothing, dot spacing and sizing, segment making.
#include "EngineFixture.h"
#include "LineStrip.h"

#include <cmath>
#include <numbers>

namespace {

TEST(BezierGenerator, FirstCurveStartsAtTheFirstSampleAndEndsBetweenTheLastTwo) {
    BezierGenerator generator;
    generator.start({0, 0});
    EXPECT_TRUE(generator.addPoint({10, 0}).empty());
    auto curve = generator.addPoint({20, 0});
    ASSERT_EQ(curve.size(), 4u);  // distance 15 → n = 3, plus the end
    const double xs[] = {0, 5, 10, 15};
    for (size_t i = 0; i < curve.size(); ++i) {
        EXPECT_NEAR(curve[i].x, xs[i], 1e-12) << i;
        EXPECT_EQ(curve[i].y, 0);
    }
    // The next curve begins where this one ended and bends around the middle sample.
    auto next = generator.addPoint({20, 10});
    ASSERT_GE(next.size(), 3u);
    EXPECT_EQ(next.front(), (CGPoint{15, 0}));
    EXPECT_EQ(next.back(), (CGPoint{20, 5}));
    EXPECT_EQ(generator.step, 2);
}

TEST(BezierGenerator, ShortCurvesStillHaveThreePointsAndRepeatsAddNothing) {
    BezierGenerator generator;
    generator.start({0, 0});
    generator.addPoint({1, 0});
    EXPECT_TRUE(generator.addPoint({1, 0}).empty());
    EXPECT_EQ(generator.points.size(), 2u);
    auto curve = generator.addPoint({2, 0});
    EXPECT_EQ(curve.size(), 3u);
    EXPECT_EQ(curve.back(), (CGPoint{1.5, 0}));

    BezierGenerator linear(BezierGenerator::Style::linear);
    linear.start({0, 0});
    linear.addPoint({10, 0});
    EXPECT_TRUE(linear.addPoint({20, 0}).empty());
    linear.reset();
    EXPECT_TRUE(linear.points.empty());
    EXPECT_EQ(linear.step, 0);
}

std::vector<Point> dots(const MLLine& line, Rotation rotation = {}, MLColor color = {0, 0, 0, 1}, double scale = 1) {
    std::vector<Point> out(dotCount(line));
    out.resize(generateDots(line, color, scale, rotation, out.data()));
    return out;
}

MLLine line(CGPoint begin, CGPoint end, double size = 4, double step = 1) {
    MLLine l;
    l.begin = begin;
    l.end = end;
    l.pointSize = size;
    l.pointStep = step;
    return l;
}

TEST(Dots, SpacingDropsTheRemainderAndZeroLengthLinesGiveOneDot) {
    auto spaced = dots(line({0, 0}, {10, 0}, 4, 4));
    ASSERT_EQ(spaced.size(), 2u);
    EXPECT_FLOAT_EQ(spaced[0].position.x, 0);
    EXPECT_FLOAT_EQ(spaced[1].position.x, 4);  // t = 1 / 2.5

    auto tap = dots(line({7, 9}, {7, 9}, 10, 0.5));
    ASSERT_EQ(tap.size(), 1u);
    EXPECT_FLOAT_EQ(tap[0].position.x, 7);
    EXPECT_FLOAT_EQ(tap[0].position.y, 9);
    EXPECT_FLOAT_EQ(tap[0].position.w, 1);

    // Content points become content pixels: positions and sizes scale, counts do not.
    auto scaled = dots(line({1, 2}, {11, 2}, 3, 5), {}, {0, 0, 0, 1}, 2);
    ASSERT_EQ(scaled.size(), 2u);
    EXPECT_FLOAT_EQ(scaled[1].position.x, 12);
    EXPECT_FLOAT_EQ(scaled[1].position.y, 4);
    EXPECT_FLOAT_EQ(scaled[1].size, 6);

    // A step of zero would never end; it draws one dot at the begin instead.
    EXPECT_EQ(dots(line({0, 0}, {10, 0}, 4, 0)).size(), 1u);
}

TEST(Dots, AlphaIsCorrectedForOverlapWithoutClamping) {
    struct Row { const char* label; double size, step; float alpha, expected; };
    const Row rows[] = {
        {"dense dots fade", 10, 2, 1.0f, 0.5f},
        {"sparse dots brighten", 1, 2, 0.5f, 1.25f},
        {"overlap of exactly one", 2, 2, 0.2f, 0.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto out = dots(line({0, 0}, {0, 0}, row.size, row.step), {}, {0.1f, 0.2f, 0.3f, row.alpha});
        EXPECT_FLOAT_EQ(out[0].color.w, row.expected);
        EXPECT_FLOAT_EQ(out[0].color.x, 0.1f);
    }
    MLLine own = line({0, 0}, {0, 0}, 1, 1);
    own.color = MLColor{1, 0, 0, 0.4f};
    EXPECT_FLOAT_EQ(dots(own, {}, {0, 0, 1, 1})[0].color.x, 1);  // the line's colour wins
}

TEST(Dots, AnglesFollowTheRotation) {
    const float pi = std::numbers::pi_v<float>;
    struct Row { const char* label; CGPoint end; Rotation rotation; float expected; };
    const Row rows[] = {
        {"ahead, to the right", {10, 0}, Rotation::aheadAngle(), 0},
        {"ahead, to the left", {-10, 0}, Rotation::aheadAngle(), pi},
        {"ahead, down the screen", {0, 10}, Rotation::aheadAngle(), -pi / 2},
        {"ahead, up the screen", {0, -10}, Rotation::aheadAngle(), pi / 2},
        {"fixed", {10, 3}, Rotation::fixedAngle(0.7), 0.7f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        for (const Point& dot : dots(line({0, 0}, row.end), row.rotation)) EXPECT_NEAR(dot.angle, row.expected, 1e-6);
    }
    auto random = dots(line({0, 0}, {400, 0}), Rotation::randomAngle());
    float low = pi, high = -pi;
    for (const Point& dot : random) {
        EXPECT_GE(dot.angle, -pi);
        EXPECT_LE(dot.angle, pi);
        low = std::min(low, dot.angle), high = std::max(high, dot.angle);
    }
    EXPECT_GT(high - low, pi);  // spread over the circle, not one value
}

class SegmentTest : public EngineTest {};

TEST_F(SegmentTest, ViewPointsBecomeContentPointsAndSizesFollowTheZoom) {
    auto canvas = makeCanvas();
    canvas->setScale(2);
    canvas->setContentOffset({10, 20});
    auto brush = canvas->defaultBrush();
    brush->pointSize = 8;
    brush->pointStep = 4;

    auto zoomed = brush->lineSegments({30, 40}, {50, 40}, 0.5);
    ASSERT_EQ(zoomed.size(), 1u);
    EXPECT_EQ(zoomed[0].begin, (CGPoint{20, 30}));
    EXPECT_EQ(zoomed[0].end, (CGPoint{30, 30}));
    EXPECT_DOUBLE_EQ(zoomed[0].pointSize, 8 * 0.5 / 2);
    EXPECT_DOUBLE_EQ(zoomed[0].pointStep, 2);
    EXPECT_FALSE(zoomed[0].color);

    brush->scaleWithCanvas = true;
    brush->forceOnTap = 0.25;
    auto tap = brush->lineSegments({30, 40}, {30, 40}, std::nullopt);
    EXPECT_DOUBLE_EQ(tap[0].pointSize, 8 * 0.25);
    EXPECT_DOUBLE_EQ(tap[0].pointStep, 4);
}

TEST_F(SegmentTest, PressureEntersThroughTheSensitivityExponent) {
    auto canvas = makeCanvas();
    auto brush = canvas->defaultBrush();
    brush->pointSize = 10;
    struct Row { const char* label; double sensitivity, from, to, expectedSize; };
    const Row rows[] = {
        {"insensitive", 0, 0.2, 3, 10},
        {"linear, weighted to the earlier sample", 1, 0.5, 1, 10 * (0.5 * 0.95 + 0.05)},
        {"squared", 2, 2, 2, 40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        brush->forceSensitive = row.sensitivity;
        auto lines = brush->lineSegments(Pan{{0, 0}, row.from}, Pan{{5, 0}, row.to});
        EXPECT_NEAR(lines[0].pointSize, row.expectedSize, 1e-9);
    }
}

TEST_F(SegmentTest, KeptPointsAreAtLeastOneStepApartExceptTheStrokesEnd) {
    auto canvas = makeCanvas(200, 100);
    auto brush = canvas->defaultBrush();
    brush->pointStep = 12;
    canvas->touchesBegan({finger(0, 50)});
    for (int x = 3; x <= 150; x += 3) canvas->touchesMoved({finger(x, 50)});
    canvas->touchesEnded({finger(151, 50)});

    auto* strip = dynamic_cast<LineStrip*>(canvas->data().elements.at(0).get());
    ASSERT_NE(strip, nullptr);
    ASSERT_GT(strip->lines.size(), 5u);
    for (size_t i = 0; i + 1 < strip->lines.size(); ++i) EXPECT_GE(strip->lines[i].length(), 12 - 1e-9) << i;
    EXPECT_NEAR(strip->lines.back().end.x, 150.5, 1e-9);  // between the last two samples
    for (size_t i = 1; i < strip->lines.size(); ++i) EXPECT_EQ(strip->lines[i].begin, strip->lines[i - 1].end);
}

TEST_F(SegmentTest, MovesWithoutABeginAndRepeatedPointsAreIgnored) {
    auto canvas = makeCanvas();
    auto brush = canvas->defaultBrush();
    EXPECT_FALSE(brush->strokeMoved(Pan{{5, 5}, 1}, *canvas));
    EXPECT_TRUE(brush->strokeBegan(Pan{{5, 5}, 1}, *canvas));
    EXPECT_FALSE(brush->strokeMoved(Pan{{5, 5}, 1}, *canvas));
    EXPECT_TRUE(brush->strokeMoved(Pan{{9, 5}, 1}, *canvas));
    brush->strokeEnded(Pan{{9, 5}, 1}, *canvas);
    EXPECT_TRUE(brush->bezierGenerator.points.empty());
    EXPECT_FALSE(brush->lastRenderedPan);
}

TEST_F(SegmentTest, StripsCacheTheirDotsUntilLinesAreAdded) {
    auto canvas = makeCanvas();
    auto brush = canvas->defaultBrush();
    LineStrip empty({}, brush);
    EXPECT_EQ(empty.vertexCount, 0);
    EXPECT_FALSE(empty.vertex_buffer);

    LineStrip strip({line({0, 0}, {10, 0}, 4, 1)}, brush);
    EXPECT_EQ(strip.vertexCount, 10);
    ASSERT_TRUE(strip.vertex_buffer);
    EXPECT_EQ(strip.vertex_buffer->length(), 10u * 48);
    auto cached = strip.vertexBuffer(brush->rotation());
    EXPECT_EQ(cached, strip.vertex_buffer);

    strip.addLines({line({10, 0}, {15, 0}, 4, 1)});
    EXPECT_FALSE(strip.vertex_buffer);
    EXPECT_EQ(strip.vertexCount, 10);  // until the next rebuild
    EXPECT_EQ(strip.vertexBuffer(brush->rotation())->length(), 15u * 48);
    EXPECT_EQ(strip.vertexCount, 15);
}

}  // namespace
