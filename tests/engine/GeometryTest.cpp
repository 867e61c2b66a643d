// Stroke geometry: smoothing, dot spacing and sizing, segment making.
#include "EngineFixture.h"
#include "LineStrip.h"

#include <cmath>
#include <numbers>

namespace {

// The second sample returns no points, since a curve needs three. The curve runs from the first
// sample to the midpoint of the last two, here 0 to 15, and its control point at 7.5 lies halfway,
// so the points come out evenly spaced.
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

// The curve from 0 to 1.5 is shorter than the spacing of 5, yet it is still cut into two pieces,
// so it has a point between its ends.
TEST(BezierGenerator, ShortCurvesStillHaveThreePointsAndRepeatsAddNothing) {
    BezierGenerator generator;
    generator.start({0, 0});
    generator.addPoint({1, 0});
    // The repeat is not stored. If it were, it would count as the third sample and bring out a
    // curve too early.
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

TEST(BezierGenerator, BentCurvesFollowTheirControlPoints) {
    // The first curve bends about a control point three quarters along the first step; later
    // curves bend about the middle sample itself.
    struct Row { const char* label; std::vector<CGPoint> samples; size_t index, count; CGPoint expected; };
    // The first row runs from (0, 0) about (30, 0) to (40, 20), 44.7 from end to end, so 8 pieces
    // and 9 points. Index 4 is t = 0.5: x = 0.5 * 30 + 0.25 * 40 = 25, y = 0.25 * 20 = 5. The
    // other rows run from (60, 0) about (80, 0) to (80, 20) in 5 pieces, so index 1 is t = 0.2.
    const Row rows[] = {
        {"first curve, halfway", {{0, 0}, {40, 0}, {40, 40}}, 4, 9, {25, 5}},
        {"second curve, a fifth along", {{0, 0}, {40, 0}, {80, 0}, {80, 40}}, 1, 6, {67.2, 0.8}},
        {"second curve, three fifths along", {{0, 0}, {40, 0}, {80, 0}, {80, 40}}, 3, 6, {76.8, 7.2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        BezierGenerator generator;
        generator.start(row.samples[0]);
        std::vector<CGPoint> curve;
        for (size_t i = 1; i < row.samples.size(); ++i) curve = generator.addPoint(row.samples[i]);
        ASSERT_EQ(curve.size(), row.count);
        EXPECT_NEAR(curve[row.index].x, row.expected.x, 1e-9);
        EXPECT_NEAR(curve[row.index].y, row.expected.y, 1e-9);
    }
}

// generateDots writes into memory the caller provides, so the vector is first sized by dotCount
// and then cut to the number reported as written. dotCount takes no scale, because scale moves and
// enlarges dots without adding any.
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

// The count is length / step cut to a whole number, but dots are placed with the uncut value: 10 /
// 4 = 2.5 gives two dots, the second at 10 / 2.5 = 4. A tap has length 0, so its count is raised
// to one; otherwise it would leave no mark.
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

// Screen y grows downwards while angles grow the other way, so a line going down has a negative
// angle. A fixed angle ignores the line's direction.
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
    // The limits start at the wrong ends, so the first dot replaces both.
    float low = pi, high = -pi;
    for (const Point& dot : random) {
        EXPECT_GE(dot.angle, -pi);
        EXPECT_LE(dot.angle, pi);
        low = std::min(low, dot.angle), high = std::max(high, dot.angle);
    }
    EXPECT_GT(high - low, pi);  // spread over the circle, not one value
}

// These tests work through a canvas and its brush, so they need the fixture's device. The curve
// and dot tests above are plain arithmetic and run without it.
class SegmentTest : public EngineTest {};

// A view point becomes a content point by adding the offset and dividing by the scale: (30 + 10) /
// 2 = 20 and (40 + 20) / 2 = 30. Size and step are divided by the scale too, so the brush looks
// the same size on screen when zoomed. The force of 0.5 changes the size but not the step.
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

    // With scaleWithCanvas set, size and step are no longer divided by the scale. A missing force
    // falls back to forceOnTap, so the size is 8 * 0.25 = 2.
    brush->scaleWithCanvas = true;
    brush->forceOnTap = 0.25;
    auto tap = brush->lineSegments({30, 40}, {30, 40}, std::nullopt);
    EXPECT_DOUBLE_EQ(tap[0].pointSize, 8 * 0.25);
    EXPECT_DOUBLE_EQ(tap[0].pointStep, 4);
}

// Size is pointSize times the force raised to forceSensitive. An exponent of 0 turns the force
// into 1, hence 10 whatever the samples. In the linear row, forces 0.5 and 1 weigh in at 0.525, so
// the size is 5.25. The squared row uses equal forces, so it does not show whether weighting or
// power comes first.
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

// The lines recorded so far for the stroke in progress, or of the last closed one.
const std::vector<MLLine>& recordedLines(Canvas& canvas) {
    CanvasData& data = canvas.data();
    // An open stroke is preferred. With none open, the caller must make sure that at least one
    // closed element exists.
    auto* strip = dynamic_cast<LineStrip*>(data.currentElement ? data.currentElement.get() : data.elements.back().get());
    // Static because the function returns a reference, and a local vector would be gone before the
    // caller reads it.
    static const std::vector<MLLine> none;
    return strip ? strip->lines : none;
}

TEST_F(SegmentTest, ForceRampsTowardsEachNewSampleAcrossTheCurve) {
    // Forces 1, 1, 3: the third sample's curve has 7 points, so each accepted point moves the
    // force 2/7 of the way, and each segment weighs its start 0.95 and its end 0.05.
    auto canvas = makeCanvas(100, 80);
    auto brush = canvas->defaultBrush();
    brush->pointSize = 10;
    brush->pointStep = 1;
    brush->forceSensitive = 1;
    brush->strokeBegan(Pan{{0, 0}, 1}, *canvas);
    brush->strokeMoved(Pan{{16, 0}, 1}, *canvas);
    brush->strokeMoved(Pan{{48, 0}, 3}, *canvas);
    const auto& lines = recordedLines(*canvas);
    ASSERT_EQ(lines.size(), 6u);
    // The first segment goes from force 1 to 1 + 2/7, so 10 * (0.95 * 1 + 0.05 * 1.2857) =
    // 10.142857. The next goes from 1.2857 to 1.5714, giving 13.
    const double sizes[] = {10.142857, 13.0, 15.857143};
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(lines[i].pointSize, sizes[i], 1e-6) << i;
}

TEST_F(SegmentTest, StrokeEndsByTheNumberOfSamples) {
    // Fewer than three samples end as a tap from the first to the last (at the tap force);
    // three or more were already drawn as curves, at the samples' force.
    struct Row { const char* label; std::vector<CGPoint> samples; size_t lines; CGPoint begin, end; double size; };
    // The lift repeats the last sample, which adds nothing. With two samples the tap line reaches
    // (50, 40) itself; with three the stroke ends at the midpoint of 16 and 48, which is 32.
    const Row rows[] = {
        {"one sample", {{30, 40}}, 1, {30, 40}, {30, 40}, 5},
        {"two samples", {{30, 40}, {50, 40}}, 1, {30, 40}, {50, 40}, 5},
        {"three samples", {{0, 0}, {16, 0}, {48, 0}}, 6, {0, 0}, {32, 0}, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto canvas = makeCanvas(100, 80);
        auto brush = canvas->defaultBrush();
        brush->pointSize = 10;
        brush->pointStep = 1;
        brush->forceOnTap = 0.5;
        canvas->touchesBegan({finger(row.samples.front().x, row.samples.front().y)});
        for (size_t i = 1; i < row.samples.size(); ++i) canvas->touchesMoved({finger(row.samples[i].x, row.samples[i].y)});
        canvas->touchesEnded({finger(row.samples.back().x, row.samples.back().y)});
        ASSERT_EQ(canvas->data().elements.size(), 1u);
        const auto& lines = recordedLines(*canvas);
        ASSERT_EQ(lines.size(), row.lines);
        EXPECT_EQ(lines.front().begin, row.begin);
        EXPECT_EQ(lines.back().end, row.end);
        for (const MLLine& line : lines) EXPECT_DOUBLE_EQ(line.pointSize, row.size);
    }
}

TEST_F(SegmentTest, StepsOfOneOrLessKeepEveryCurvePoint) {
    // Samples 0, 1, 2 give the curve 0, 0.75, 1.5: points 0.75 apart.
    struct Row { const char* label; double step; size_t lines; };
    // At step 1 the gap of 0.75 is kept although it is shorter than the step. At 1.01 the point at
    // 0.75 is dropped and 1.5 is far enough, leaving one line.
    const Row rows[] = {{"step 0.5", 0.5, 2}, {"step exactly 1", 1, 2}, {"step just over 1", 1.01, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto canvas = makeCanvas(100, 80);
        auto brush = canvas->defaultBrush();
        brush->pointStep = row.step;
        brush->strokeBegan(Pan{{0, 0}, 1}, *canvas);
        brush->strokeMoved(Pan{{1, 0}, 1}, *canvas);
        brush->strokeMoved(Pan{{2, 0}, 1}, *canvas);
        EXPECT_EQ(recordedLines(*canvas).size(), row.lines);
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
    // The last segment is left out, because the stroke's end is kept however near it lies to the
    // point before. The 1e-9 allows for rounding.
    for (size_t i = 0; i + 1 < strip->lines.size(); ++i) EXPECT_GE(strip->lines[i].length(), 12 - 1e-9) << i;
    EXPECT_NEAR(strip->lines.back().end.x, 150.5, 1e-9);  // between the last two samples
    // Skipped points must not leave gaps, so each segment begins exactly where the one before it
    // ended.
    for (size_t i = 1; i < strip->lines.size(); ++i) EXPECT_EQ(strip->lines[i].begin, strip->lines[i - 1].end);
}

// The start pencil (size 5, step 2) drawn with samples 6 points apart makes curve chords of
// about 3 points; each chord keeps one dot (its remainder is dropped), so the dots sit 3
// points apart at every content scale: the dotted look is the spacing rule, not the scale.
TEST_F(SegmentTest, AStrokeHasTheSameDotsInPointsAtEveryContentScale) {
    std::vector<std::vector<Point>> inPoints;
    for (double scale : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(scale);
        auto canvas = makeCanvas(120, 40, scale);
        auto brush = canvas->defaultBrush();
        brush->pointSize = 5;
        brush->pointStep = 2;
        canvas->touchesBegan({finger(5, 20)});
        for (int x = 11; x <= 95; x += 6) canvas->touchesMoved({finger(x, 20)});
        canvas->touchesEnded({finger(95, 20)});
        auto* strip = dynamic_cast<LineStrip*>(canvas->data().elements.at(0).get());
        ASSERT_NE(strip, nullptr);
        std::vector<Point> dots = strip->dots();
        // The strip's dots are in content pixels; dividing by the scale brings the three runs back
        // to points, where they can be compared.
        for (Point& dot : dots) {
            dot.position.x /= float(scale), dot.position.y /= float(scale);
            dot.size /= float(scale);
        }
        inPoints.push_back(std::move(dots));
    }
    const std::vector<Point>& base = inPoints[0];
    ASSERT_GT(base.size(), 20u);
    for (size_t s = 1; s < inPoints.size(); ++s) {
        ASSERT_EQ(inPoints[s].size(), base.size()) << "scale index " << s;
        for (size_t i = 0; i < base.size(); ++i) {
            EXPECT_NEAR(inPoints[s][i].position.x, base[i].position.x, 1e-4) << i;
            EXPECT_NEAR(inPoints[s][i].position.y, base[i].position.y, 1e-4) << i;
            EXPECT_NEAR(inPoints[s][i].size, base[i].size, 1e-5) << i;
        }
    }
    // Away from the stroke's ends the spacing is the chord's, 3 points, not the step of 2.
    const size_t middle = base.size() / 2;
    // The start differs: the first curve runs from 5 to 14, so its chords are 4.5 long and hold
    // two dots each, 2 points apart.
    EXPECT_NEAR(base[middle + 1].position.x - base[middle].position.x, 3, 1e-3);
}

// strokeMoved returns false for a sample it does not take: one without a begin, or a repeat of the
// last point. strokeEnded clears the generator's points and lastRenderedPan, leaving nothing for a
// later move to continue from.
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

// The constructor builds the buffer at once, and vertexBuffer returns that same buffer while it is
// there. addLines drops it but leaves vertexCount at its old value, so call vertexBuffer before
// relying on the count.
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
    // This call rebuilds the buffer from both lines, 10 + 5 dots at 48 bytes each, and only then
    // is vertexCount 15.
    EXPECT_EQ(strip.vertexBuffer(brush->rotation())->length(), 15u * 48);
    EXPECT_EQ(strip.vertexCount, 15);
}

}  // namespace
