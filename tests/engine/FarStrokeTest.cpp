// Strokes that reach very far or are spaced very finely: they end within seconds in bounded
// memory, counts never overflow, and what is visible is what a canvas large enough to hold
// the whole stroke shows.
#include "../platform/HostileInput.h"
#include "EngineFixture.h"
#include "DotCounter.h"
#include "LineStrip.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <limits>

namespace {

MLLine line(CGPoint begin, CGPoint end, double size = 4, double step = 1) {
    MLLine l;
    l.begin = begin;
    l.end = end;
    l.pointSize = size;
    l.pointStep = step;
    return l;
}

TEST(FarGeometry, CurvePointCountsAreBoundedWithoutOverflow) {
    struct Row { const char* label; double far; size_t points; };
    const Row rows[] = {
        {"near: one point per 5", 100, 20 / 2 + 1},  // first curve: begin 0, end at the midpoint 50
        {"far", 1e9, BezierGenerator::kMaxCurvePoints + 1},
        {"beyond every integer type", 1e300, BezierGenerator::kMaxCurvePoints + 1},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        BezierGenerator generator;
        generator.start({0, 0});
        generator.addPoint({0, 0.5});
        auto curve = generator.addPoint({row.far, 0});
        EXPECT_EQ(curve.size(), row.points);
        if (std::isfinite(row.far)) {
            EXPECT_EQ(curve.front(), (CGPoint{0, 0}));
        }
    }
}

TEST(FarGeometry, DotCountsAreBoundedAndInvisibleDotsAreSkipped) {
    const DotWindow window{0, 0, 100, 80, 1};
    struct Row { const char* label; MLLine line; double most; bool complete; };
    const Row rows[] = {
        {"inside: every dot", line({10, 10}, {90, 10}), 80, true},
        {"far to the right", line({10, 10}, {1e7, 10}), 100 + 8, false},
        {"beyond size_t", line({10, 10}, {1e30, 10}), 100 + 8, false},
        {"entirely outside", line({1e6, 1e6}, {2e6, 1e6}), 0, false},
        {"a step of 1e-9: thinned to 8 a pixel", line({10, 10}, {90, 10}, 4, 1e-9), 8 * 80 + 16, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const DotRange range = dotRange(row.line, 1, &window);
        EXPECT_LE(double(range.size()), row.most);
        EXPECT_EQ(range.complete, row.complete);
        // The dots kept are the line's own: the first at its index, in its place.
        std::vector<Point> dots(range.size());
        generateDots(row.line, {0, 0, 0, 1}, 1, {}, range, dots.data());
        if (!dots.empty() && range.stride == 1) {
            const double count = std::max(row.line.length() / row.line.pointStep, 1.0);
            EXPECT_FLOAT_EQ(dots[0].position.x, float(row.line.begin.x + (row.line.end.x - row.line.begin.x) * range.first / count));
        }
        for (const Point& dot : dots) EXPECT_LE(dot.position.x, 100 + 4);
    }
    // Without a window a line is still bounded.
    EXPECT_EQ(dotCount(line({0, 0}, {1e30, 0})), size_t(kMaxDotsPerLine));
    // Thinned dots stand for the ones left out: together they cover as much.
    const DotRange thin = dotRange(line({10, 10}, {90, 10}, 4, 1e-9), 1, &window);
    Point dot;
    generateDots(line({10, 10}, {90, 10}, 4, 1e-9), {0, 0, 0, 1}, 1, {}, {thin.first, thin.first + 1, thin.stride, false}, &dot);
    EXPECT_NEAR(dot.color.w, 2.5 / (4 / (1e-9 * thin.stride)), 1e-6);
}

class FarStrokeTest : public EngineTest {
public:
    std::shared_ptr<Canvas> canvasForChild() { return makeCanvas(100, 80); }
    static void farStroke(Canvas& canvas, double far) { stroke(canvas, {{5, 40}, {50, 41}, {far, 42}, {60, 43}}); }
    static bool painted(Canvas& canvas) { return coverage(rawPixels(canvas), 100).count > 0; }

protected:
};

// Strokes that leave the canvas far behind: the canvas skips the dots it cannot show, and
// its pixels are byte for byte those of the same strokes drawn with every dot.
TEST_F(FarStrokeTest, WhatIsVisibleIsUnchanged) {
    struct Row { const char* label; std::vector<CGPoint> points; double step; Rotation rotation; };
    const Row rows[] = {
        {"out to the right and back", {{10, 20}, {60, 30}, {900, 60}, {1500, 70}, {40, 70}}, 1, {}},
        {"from far away into the canvas", {{1800, -1600}, {700, 10}, {50, 40}, {20, 60}}, 0.5, Rotation::aheadAngle()},
        {"a tap line far across", {{-700, 30}, {3900, 50}}, 2, Rotation::fixedAngle(0.3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto canvas = makeCanvas(100, 100);
        auto brush = canvas->defaultBrush();
        brush->pointSize = 6;
        brush->pointStep = row.step;
        brush->setOpacity(0.6);
        brush->setRotation(row.rotation);
        canvas->touchesBegan({finger(row.points[0].x, row.points[0].y)});
        for (size_t i = 1; i < row.points.size(); ++i) canvas->touchesMoved({finger(row.points[i].x, row.points[i].y)});
        canvas->touchesEnded({finger(row.points.back().x, row.points.back().y)});
        canvas->redraw();
        const auto cut = rawPixels(*canvas);
        EXPECT_GT(coverage(cut, 100).count, 0);

        // The recorded lines again, every dot generated (a target with no usable transform
        // cuts nothing), drawn into the same target.
        auto recorded = std::dynamic_pointer_cast<LineStrip>(canvas->data().elements.at(0));
        ASSERT_TRUE(recorded);
        LineStrip whole(recorded->lines, brush);
        RenderTarget nowhere({1, 1}, gpu::PixelFormat::rgba8Unorm, canvas->device());
        nowhere.setScale(0);
        whole.rebuildVertexBuffer(brush->rotation(), &nowhere);
        EXPECT_GT(whole.vertexCount, recorded->vertexCount);
        canvas->screenTarget()->clear();
        brush->draw(whole, canvas->screenTarget());
        canvas->screenTarget()->submitCommands();
        EXPECT_EQ(rawPixels(*canvas), cut);
    }
}

// Strokes cut to the view are cut again when the view moves: a scroll shows what was
// skipped before.
TEST_F(FarStrokeTest, MovingTheViewShowsTheRestOfAStroke) {
    auto canvas = makeCanvas(100, 80);
    canvas->defaultBrush()->pointSize = 6;
    stroke(*canvas, {{10, 40}, {500, 40}, {1000, 40}});
    EXPECT_GT(coverage(rawPixels(*canvas), 100).count, 0);
    canvas->setContentOffset({600, 0});
    canvas->redraw();
    const auto moved = coverage(rawPixels(*canvas), 100);
    EXPECT_EQ(moved.minX, 0);
    EXPECT_GE(moved.maxX, 99);
    canvas->setScale(0.5);
    canvas->setZoom(0.5);
    canvas->setContentOffset({0, 0});
    canvas->redraw();
    EXPECT_GE(coverage(rawPixels(*canvas), 100).maxX, 98);  // content 0 to 200 on view
}

// Hostile strokes end quickly with few dots: a far touch, a tiny step, a tiny view scale.
TEST_F(FarStrokeTest, HostileStrokesStayCheap) {
    struct Row { const char* label; double far, step, scale; bool scaleWithCanvas; };
    const Row rows[] = {
        {"a touch 1e7 away", 1e7, 1, 1, false},
        {"a touch 1e9 away", 1e9, 1, 1, false},
        {"a touch 1e300 away", 1e300, 1, 1, false},
        {"a step of 1e-9", 90, 1e-9, 1, false},
        {"a view scale of 1e-9", 90, 1, 1e-9, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto canvas = makeCanvas(100, 80);
        canvas->setScale(row.scale);
        canvas->setZoom(row.scale);
        canvas->layoutSubviews();
        auto brush = canvas->defaultBrush();
        brush->pointStep = row.step;
        brush->scaleWithCanvas = row.scaleWithCanvas;
        const uint64_t before = dotCounter::total();
        farStroke(*canvas, row.far);
        canvas->redraw();
        EXPECT_LT(dotCounter::total() - before, 200000u);
        EXPECT_EQ(canvas->data().elements.size(), 1u);
    }
}

// A far touch in a process that may map only 512 MB more than it has: it used to need
// gigabytes. Exits 0 when the stroke painted.
[[noreturn]] void farTouchInBoundedMemory(FarStrokeTest& test) {
    auto canvas = test.canvasForChild();
    unsigned long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(512) << 20);
    const rlimit cap{limit, limit};
    setrlimit(RLIMIT_AS, &cap);
    FarStrokeTest::farStroke(*canvas, 1e9);
    canvas->redraw();
    std::_Exit(FarStrokeTest::painted(*canvas) ? 0 : 1);
}

TEST_F(FarStrokeTest, AFarTouchFitsInBoundedMemory) {
    if (hostile::kAddressSanitizer) GTEST_SKIP() << "the address space cannot be capped under AddressSanitizer";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(farTouchInBoundedMemory(*this), ::testing::ExitedWithCode(0), "");
}

}  // namespace
