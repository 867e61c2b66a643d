// The held straight line: a pen kept still at the end of a stroke turns the stroke into a
// straight line from its first point, which follows the pen until pen-up. The canvas's clock
// is the test's own.
#include "EngineFixture.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace {

class HeldLineTest : public EngineTest {
protected:
    static constexpr int kWidth = 200, kHeight = 120;

    std::shared_ptr<Canvas> makeHeldCanvas(bool straightens = true) {
        auto canvas = makeCanvas(kWidth, kHeight);
        auto pen = canvas->defaultBrush();
        pen->pointSize = 4;
        pen->pointStep = 1.6;
        pen->setColor({0, 0, 1, 1});
        pen->setOpacity(1);
        canvas->straightensHeldStrokes = straightens;
        canvas->clock = [this] { return now; };
        return canvas;
    }

    // What a plain canvas shows after an earlier stroke and then one straight line.
    std::vector<uint8_t> expected(std::optional<std::pair<CGPoint, CGPoint>> line) {
        auto canvas = makeHeldCanvas(false);
        stroke(*canvas, {{20, 100}, {60, 110}, {100, 100}});
        if (line) stroke(*canvas, {line->first, line->second});  // two samples: a straight line
        return shown(*canvas);
    }

    // The screen as it is, with the samples of this frame drawn.
    static std::vector<uint8_t> shown(Canvas& canvas) {
        canvas.screenTarget()->drawDeferred();
        return rawPixels(canvas);
    }
    // Pixels that differ (the whole buffers would print thousands of bytes on a failure).
    static int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        if (a.size() != b.size()) return -1;
        int count = 0;
        for (size_t i = 0; i < a.size(); i += 4) count += !std::equal(a.begin() + long(i), a.begin() + long(i) + 4, b.begin() + long(i));
        return count;
    }

    void moveTo(Canvas& canvas, CGPoint point, double at) {
        now = at;
        canvas.touchesMoved({finger(point.x, point.y)});
    }

    double now = 100;
};

TEST_F(HeldLineTest, APenHeldStillTurnsItsStrokeIntoAFollowingStraightLine) {
    auto canvas = makeHeldCanvas();
    stroke(*canvas, {{20, 100}, {60, 110}, {100, 100}});  // an earlier stroke stays as it was
    canvas->touchesBegan({finger(20, 60)});
    moveTo(*canvas, {60, 20}, 100.1);
    moveTo(*canvas, {100, 30}, 100.2);
    moveTo(*canvas, {140, 60}, 100.3);
    // A wobble of the still hand does not restart the wait.
    moveTo(*canvas, {141, 61}, 100.5);
    now = 100.3 + Canvas::kHeldSeconds - 0.01;
    EXPECT_FALSE(canvas->checkHeldStroke());
    EXPECT_FALSE(canvas->isStrokeStraightened());
    EXPECT_GT(coverage(shown(*canvas), kWidth).minY, 0);
    EXPECT_LT(coverage(shown(*canvas), kWidth).minY, 40) << "the curve is drawn as it goes";

    now = 100.3 + Canvas::kHeldSeconds + 1e-6;
    EXPECT_TRUE(canvas->checkHeldStroke());
    EXPECT_TRUE(canvas->isStrokeStraightened());
    EXPECT_FALSE(canvas->checkHeldStroke()) << "once is enough";
    EXPECT_EQ(differing(shown(*canvas), expected(std::make_pair(CGPoint{20, 60}, CGPoint{141, 61}))), 0);

    // It follows the pen while held, and pen-up leaves it where the pen is.
    moveTo(*canvas, {150, 90}, 101.2);
    EXPECT_EQ(differing(shown(*canvas), expected(std::make_pair(CGPoint{20, 60}, CGPoint{150, 90}))), 0);
    canvas->touchesEnded({finger(170, 40)});
    const auto line = expected(std::make_pair(CGPoint{20, 60}, CGPoint{170, 40}));
    EXPECT_EQ(differing(shown(*canvas), line), 0);
    EXPECT_FALSE(canvas->isStrokeOpen());

    // One element: the first undo takes the whole line away, redo brings it back.
    EXPECT_EQ(canvas->data().elements.size(), 2u);
    EXPECT_TRUE(canvas->undo());
    EXPECT_EQ(differing(shown(*canvas), expected(std::nullopt)), 0);
    EXPECT_TRUE(canvas->redo());
    EXPECT_EQ(differing(shown(*canvas), line), 0);

    // The next stroke is an ordinary one.
    canvas->touchesBegan({finger(10, 10)});
    moveTo(*canvas, {30, 10}, 102);
    canvas->touchesEnded({finger(40, 10)});
    EXPECT_EQ(canvas->data().elements.size(), 3u);
}

TEST_F(HeldLineTest, MovingPensTapsAndTheSwitchLeaveStrokesAlone) {
    // The pen's place at each tenth of a second for six seconds after touching down.
    using Path = std::function<std::optional<CGPoint>(int tenth)>;
    struct Case {
        const char* name;
        bool straightens;
        Path path;  // nothing: no sample then
    };
    const Case cases[] = {
        // Under 8 points a second, on a curve: it never rests within the still radius.
        {"slow but moving", true, [](int i) { return std::optional<CGPoint>({20 + 0.8 * i, 60 - 0.008 * i * i}); }},
        {"a tap held still", true, [](int) { return std::optional<CGPoint>(); }},
        {"switched off", false, [](int i) { return i <= 3 ? std::optional<CGPoint>({20 + 20.0 * i, 60 - 10.0 * i}) : std::nullopt; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto canvas = makeHeldCanvas(c.straightens);
        auto plain = makeHeldCanvas(false);
        canvas->touchesBegan({finger(20, 60)});
        plain->touchesBegan({finger(20, 60)});
        for (int i = 1; i <= 60; ++i) {
            if (auto at = c.path(i)) {
                moveTo(*canvas, *at, 100 + 0.1 * i);
                plain->touchesMoved({finger(at->x, at->y)});
            }
            now = 100 + 0.1 * i + 0.05;
            EXPECT_FALSE(canvas->checkHeldStroke()) << i;
        }
        EXPECT_FALSE(canvas->isStrokeStraightened());
        const CGPoint last = c.path(60).value_or(c.path(3).value_or(CGPoint{20, 60}));
        canvas->touchesEnded({finger(last.x, last.y)});
        plain->touchesEnded({finger(last.x, last.y)});
        EXPECT_EQ(differing(shown(*canvas), shown(*plain)), 0);
    }
}

}  // namespace
