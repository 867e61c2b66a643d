// The zooming canvas: pinch and drag arithmetic, indicators, snapshots; stamps and erasing
// as they survive history and viewport changes.
#include "Chartlet.h"
#include "EngineFixture.h"
#include "Printer.h"
#include "ScrollableCanvas.h"
#include "core/TwoFingerGestures.h"

#include <fstream>
#include <iterator>
#include <numbers>

namespace {

// Drives the canvas with hand-built gesture events and checks the zoom, offset, indicators and
// pixels that result. A pinch or drag is a began, changed, ended sequence, where began sets the
// reference that later events are measured against. Viewport tests read the state back or count
// observer calls, while snapshot and stamp tests compare rendered pixels. The stamp tests also run
// drawings through undo, redo, clear and redraw, and the two-finger tracker is fed raw touch
// positions without a canvas.
GestureRecognizer gesture(GestureState state, CGPoint location, double scale = 1, int touches = 2) {
    GestureRecognizer g;
    g.state = state;
    g.location = location;
    g.scale = scale;
    g.numberOfTouches = touches;
    return g;
}

class ScrollableCanvasTest : public EngineTest {
protected:
    std::shared_ptr<ScrollableCanvas> makeScrollable(double width = 400, double height = 300) {
        auto canvas = Canvas::make<ScrollableCanvas>({{0, 0}, {width, height}}, 1);
        canvas->layoutSubviews();
        return canvas;
    }
    // Sends one whole pinch. The ended event repeats the last position and scale but with no
    // touches left, so the canvas has to accept it although it ignores a changed event with one
    // finger.
    void pinch(ScrollableCanvas& canvas, CGPoint at, double scale, CGPoint to) {
        canvas.handlePinchGestureRecognizer(gesture(GestureState::began, at));
        canvas.handlePinchGestureRecognizer(gesture(GestureState::changed, to, scale));
        canvas.handlePinchGestureRecognizer(gesture(GestureState::ended, to, scale, 0));
    }
};

struct ViewportLog final : ActionObserver {
    std::vector<double> zooms;
    int scrolls = 0;
    void canvasZoomed(Canvas&, double zoom) override { zooms.push_back(zoom); }
    void canvasScrolled(Canvas&) override { ++scrolls; }
};

// The upper limit is content × zoom − view, so at zoom 2 it is 800 − 400 = 400 across and 600 −
// 300 = 300 down. The lower limit is 0, and the upper one is applied last: content 100 wide in a
// view 400 wide gives −300 even though that is below 0.
TEST(ScrollClamp, KeepsTheZoomedContentOverTheView) {
    struct Row { const char* label; CGPoint proposed; double zoom; CGPoint expected; };
    const Row rows[] = {
        {"zoom 1, content = view: nowhere to go", {50, 70}, 1, {0, 0}},
        {"zoom 2: within the limits", {120, 80}, 2, {120, 80}},
        {"zoom 2: past the right and bottom", {900, 500}, 2, {400, 300}},
        {"zoom 2: before the left and top", {-30, -1}, 2, {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(ScrollableCanvas::clampOffset(row.proposed, {400, 300}, row.zoom, {400, 300}), row.expected);
    }
    // Content smaller than the view: the negative limit wins.
    EXPECT_EQ(ScrollableCanvas::clampOffset({10, 10}, {100, 100}, 1, {400, 300}), (CGPoint{-300, -200}));
}

TEST_F(ScrollableCanvasTest, PinchScaleEntersSquaredWithinOneAndTheMaximum) {
    struct Row { const char* label; double scale, expected; };
    // The scale is squared before it is limited: 1.1 gives 1.21, 0.5 gives 0.25 and is raised to
    // 1, and 3 gives 9 and is cut to 5.
    const Row rows[] = {{"1.1 from zoom 1", 1.1, 1.21}, {"below 1", 0.5, 1}, {"above the maximum", 3, 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Each row needs its own canvas, because a pinch multiplies the zoom left by the one
        // before.
        auto canvas = makeScrollable();
        auto log = std::make_shared<ViewportLog>();
        canvas->addActionObserver(log);
        pinch(*canvas, {200, 150}, row.scale, {200, 150});
        EXPECT_NEAR(canvas->zoom(), row.expected, 1e-12);
        EXPECT_NEAR(canvas->scale(), row.expected, 1e-12);
        EXPECT_NEAR(canvas->currentZoomScale, row.expected, 1e-12);
        EXPECT_EQ(log->zooms.size(), 2u);  // changed and ended
    }
}

TEST_F(ScrollableCanvasTest, PinchKeepsTheContentPointUnderTheFingers) {
    auto canvas = makeScrollable();
    // The square root cancels the squaring, so the zoom is 2. The offset becomes (touch + old
    // offset) × ratio − touch, here (100 + 0) × 2 − 100 = 100.
    pinch(*canvas, {100, 100}, std::sqrt(2.0), {100, 100});  // zoom 2 about (100, 100)
    EXPECT_NEAR(canvas->contentOffset().x, 100, 1e-9);
    EXPECT_NEAR(canvas->contentOffset().y, 100, 1e-9);
    // A second pinch starts from the committed zoom and offset: the content point under
    // (50, 80) stays there as the zoom goes from 2 to 3.
    pinch(*canvas, {50, 80}, std::sqrt(1.5), {50, 80});
    EXPECT_NEAR(canvas->zoom(), 3, 1e-9);
    // The ratio is 3 / 2 = 1.5, which gives 175 across and 190 down. Both lie inside the limits of
    // 800 and 600 at zoom 3, so the clamp does not hide an error in the arithmetic.
    EXPECT_NEAR(canvas->contentOffset().x, (50 + 100) * 1.5 - 50, 1e-9);
    EXPECT_NEAR(canvas->contentOffset().y, (80 + 100) * 1.5 - 80, 1e-9);

    canvas->handlePinchGestureRecognizer(gesture(GestureState::began, {0, 0}));
    // Had this event counted, 3 × 0.1² would have fallen to the minimum zoom of 1.
    canvas->handlePinchGestureRecognizer(gesture(GestureState::changed, {0, 0}, 0.1, 1));  // one finger: ignored
    EXPECT_NEAR(canvas->zoom(), 3, 1e-9);
}

TEST_F(ScrollableCanvasTest, TwoFingerDragScrollsWithinTheClamp) {
    auto canvas = makeScrollable();
    auto log = std::make_shared<ViewportLog>();
    canvas->addActionObserver(log);
    canvas->handleMoveGestureRecognizer(gesture(GestureState::began, {200, 150}));
    canvas->handleMoveGestureRecognizer(gesture(GestureState::changed, {100, 100}));
    EXPECT_EQ(canvas->contentOffset(), (CGPoint{0, 0}));  // zoom 1: nowhere to go

    // Pinching about the origin doubles the zoom and leaves the offset at (0, 0), so the next drag
    // starts from a known place.
    pinch(*canvas, {0, 0}, std::sqrt(2.0), {0, 0});
    canvas->handleMoveGestureRecognizer(gesture(GestureState::began, {200, 150}));
    // The offset moves against the fingers: 50 to the left and 50 up adds 50 to both coordinates.
    canvas->handleMoveGestureRecognizer(gesture(GestureState::changed, {150, 100}));
    EXPECT_EQ(canvas->contentOffset(), (CGPoint{50, 50}));
    // The fingers are now 1000 left of the start, but at zoom 2 the limit is 800 − 400 = 400.
    canvas->handleMoveGestureRecognizer(gesture(GestureState::changed, {-800, 100}));
    EXPECT_NEAR(canvas->contentOffset().x, 400, 1e-9);  // the right edge of the zoomed content
    canvas->handleMoveGestureRecognizer(gesture(GestureState::changed, {0, 0}, 1, 1));  // one finger: ignored
    EXPECT_NEAR(canvas->contentOffset().x, 400, 1e-9);
    EXPECT_EQ(canvas->contentOffset().y, 50);
    canvas->handleMoveGestureRecognizer(gesture(GestureState::ended, {0, 0}, 1, 0));
    // Three changed events with two fingers were sent, and the count matches them; the first is
    // among them although it could not move the offset.
    EXPECT_EQ(log->scrolls, 3);
}

TEST_F(ScrollableCanvasTest, LoweringTheMaximumZoomsOutAndKeepsTheOffset) {
    auto canvas = makeScrollable();
    // Zoom 3 about the centre gives an offset of about (400, 300). That is also the limit at zoom
    // 2, so the offset stays in range when the zoom drops.
    pinch(*canvas, {200, 150}, std::sqrt(3.0), {200, 150});
    const CGPoint offset = canvas->contentOffset();
    canvas->setMaxScale(2);
    EXPECT_NEAR(canvas->zoom(), 2, 1e-12);
    EXPECT_NEAR(canvas->scale(), 2, 1e-12);
    EXPECT_EQ(canvas->contentOffset(), offset);
    // Raising the maximum again must not bring back the zoom that was lost.
    canvas->setMaxScale(4);
    EXPECT_NEAR(canvas->zoom(), 2, 1e-12);
}

TEST_F(ScrollableCanvasTest, IndicatorsShowOnlyDuringGesturesAndOnlyForLargerContent) {
    auto canvas = makeScrollable(400, 300);
    auto h = canvas->horizontalScrollIndicator(), v = canvas->verticalScrollIndicator();
    ASSERT_TRUE(h && v);
    EXPECT_EQ(h->alpha, 0);
    EXPECT_EQ(h->cornerRadius, 2);

    // Visibility has two parts: isHidden follows whether the content exceeds the view along that
    // axis, and alpha follows the gesture. Here only the width exceeds the view.
    canvas->setContentSize({800, 300});
    EXPECT_FALSE(h->isHidden);
    EXPECT_TRUE(v->isHidden);
    canvas->handleMoveGestureRecognizer(gesture(GestureState::began, {200, 150}));
    EXPECT_EQ(h->alpha, 0.8);
    canvas->handleMoveGestureRecognizer(gesture(GestureState::changed, {0, 150}));
    // Offset 200 of 800 zoomed content: the bar covers half the track, a quarter in.
    EXPECT_EQ(canvas->contentOffset(), (CGPoint{200, 0}));
    // The track is 400 − 12 = 388 long and starts at 4, so the bar begins at 101 and is 194 wide.
    EXPECT_EQ(h->frame, (CGRect{{4 + 388 * 0.25, 294}, {388 * 0.5, 4}}));
    canvas->handleMoveGestureRecognizer(gesture(GestureState::ended, {0, 150}, 1, 0));
    EXPECT_EQ(h->alpha, 0);
    EXPECT_EQ(h->animationDuration, 0.1);

    canvas->setContentSize({400, 600});
    EXPECT_TRUE(h->isHidden);
    EXPECT_FALSE(v->isHidden);
    // The vertical track is 300 − 12 = 288 long. Half the content height is in view and the
    // vertical offset is 0, so the bar is 144 long and sits at the start of the track.
    EXPECT_EQ(v->frame, (CGRect{{394, 4}, {4, 288 * 0.5}}));
    // The canvas size is that of the content, not of the 400 by 300 view.
    EXPECT_EQ(canvas->size(), (CGSize{400, 600}));
}

TEST_F(ScrollableCanvasTest, SnapshotIsTheUnzoomedContentWhateverTheView) {
    auto canvas = makeScrollable(200, 150);
    auto pen = canvas->defaultBrush();
    pen->pointSize = 12;
    pen->pointStep = 4;
    pen->setOpacity(1);
    pen->setColor({0, 0.5, 1, 1});
    stroke(*canvas, {{20, 20}, {80, 60}, {150, 40}, {190, 130}});
    canvas->drawTap({30, 120});
    const auto unzoomed = rawPixels(*canvas);

    // The fingers also travel during this pinch, so zoom and offset both change: the offset
    // becomes 60 × 3 − 70 = 110 across and 60 × 3 − 50 = 130 down. The drag then adds 40 and 20.
    pinch(*canvas, {60, 60}, std::sqrt(3.0), {70, 50});
    canvas->handleMoveGestureRecognizer(gesture(GestureState::began, {100, 100}));
    canvas->handleMoveGestureRecognizer(gesture(GestureState::changed, {60, 80}));
    // Without a visible change on screen, the comparison at the end would prove nothing about the
    // viewport.
    ASSERT_NE(rawPixels(*canvas), unzoomed);

    auto image = canvas->snapshot();
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 200);
    ASSERT_EQ(image->height, 150);
    auto straight = makeImage(canvas->screenTarget()->texture().get());  // same conversion
    canvas->setScale(1);
    canvas->setZoom(1);
    canvas->setContentOffset({0, 0});
    // The reference image is the screen itself, repainted at zoom 1 and offset zero, and it must
    // match the snapshot byte for byte.
    canvas->redraw();
    EXPECT_EQ(image->rgba, makeImage(canvas->screenTarget()->texture().get())->rgba);
}

TEST(TwoFingerGestures, ThePinchOrTheDragThatMovesFirstOwnsTheSequence) {
    platform::TwoFingerGestures gestures;
    EXPECT_FALSE(gestures.update({{1, {100, 100}}}).pinch);
    EXPECT_FALSE(gestures.update({{1, {100, 100}}, {2, {200, 100}}}).pinch);  // tracking starts
    // The distance grows from 100 to 103 and the midpoint shifts by 0.5, too little to start
    // either gesture.
    auto small = gestures.update({{1, {99, 100}}, {2, {202, 100}}});
    EXPECT_FALSE(small.pinch || small.pan);
    auto began = gestures.update({{1, {90, 100}}, {2, {210, 100}}});
    ASSERT_TRUE(began.pinch);
    EXPECT_EQ(began.pinch->state, GestureState::began);
    EXPECT_FALSE(began.pan);
    auto changed = gestures.update({{1, {50, 120}}, {2, {250, 120}}});
    ASSERT_TRUE(changed.pinch);
    EXPECT_FALSE(changed.pan);  // exclusive: the drag does not start as well
    // Scale is measured from the distance when tracking started: 200 / 100 = 2, not 200 / 120 from
    // the event that began the pinch.
    EXPECT_EQ(changed.pinch->scale, 2);
    EXPECT_EQ(changed.pinch->location, (CGPoint{150, 120}));
    EXPECT_EQ(changed.pinch->numberOfTouches, 2);
    // Losing one of the two fingers ends the pinch.
    auto ended = gestures.update({{2, {250, 120}}});
    ASSERT_TRUE(ended.pinch);
    EXPECT_EQ(ended.pinch->state, GestureState::ended);

    // With true, the gestures no longer exclude one another, so a single update can report all
    // three. The midpoint goes from (50, 0) to (70, 5), hence the translation (20, 5), while the
    // distance hardly changes.
    platform::TwoFingerGestures together(true);
    together.update({{1, {0, 0}}, {2, {100, 0}}});
    auto all = together.update({{1, {20, 0}}, {2, {120, 10}}});
    EXPECT_TRUE(all.pinch && all.pan && all.rotation);
    EXPECT_NEAR(all.rotation->rotation, std::atan2(10.0, 100.0), 1e-12);
    EXPECT_EQ(all.pan->translation, (CGPoint{20, 5}));
}

// ---------------------------------------------------------------- stamps

std::vector<uint8_t> readFixture(const char* name) {
    // The fixture directory is a macro the build has to define as a string literal. A file that
    // cannot be opened yields an empty vector, not an error here.
    std::ifstream file(std::string(INKVALE_TEST_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class StampTest : public EngineTest {};

TEST_F(StampTest, StampsAreStoredInContentSpace) {
    auto canvas = makeCanvas();
    canvas->setScale(2);
    canvas->setContentOffset({10, 0});
    Chartlet stamp("t", {100, 50}, {40, 20}, std::nullopt, canvas);
    // Position is (screen + offset) / scale: (100 + 10) / 2 = 55 and (50 + 0) / 2 = 25. The size
    // is only divided by the scale.
    EXPECT_EQ(stamp.center, (CGPoint{55, 25}));
    EXPECT_EQ(stamp.size, (CGSize{20, 10}));
}

TEST(ChartletQuad, CornersFollowTheAngle) {
    auto turned = Chartlet::quad({0, 0}, {4, 2}, std::numbers::pi / 2, 1);
    // Corners run left to right, first row before second. A quarter turn takes (x, y) to (y, −x),
    // so the first corner (−2, −1) lands on (−1, 2).
    const float expected[4][2] = {{-1, 2}, {-1, -2}, {1, 2}, {1, -2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(turned[size_t(i)].position.x, expected[i][0], 1e-6) << i;
        EXPECT_NEAR(turned[size_t(i)].position.y, expected[i][1], 1e-6) << i;
    }
    auto upright = Chartlet::quad({10, 20}, {4, 2}, 0, 2);
    EXPECT_FLOAT_EQ(upright[0].position.x, 16);  // (centre − half size) × scale factor
    EXPECT_FLOAT_EQ(upright[0].position.y, 38);
    EXPECT_EQ(upright[0].textCoord.x, 0);
    EXPECT_EQ(upright[3].textCoord.y, 1);
}

TEST_F(StampTest, AGroupGoesWithOneUndoAndComesBackWithOneRedo) {
    auto canvas = makeCanvas();
    auto texture = canvas->makeTexture(readFixture("square.png"), std::nullopt);
    // Every call passes true at the end, and one undo then removes all three. The stamps are 10 by
    // 10 and do not overlap, hence 300 covered pixels.
    for (double x : {20.0, 50.0, 80.0}) canvas->placeChartlet({x, 40}, {10, 10}, texture->id, 0, true);
    const auto placed = rawPixels(*canvas);
    EXPECT_EQ(coverage(placed, 100, 127).count, 300);
    EXPECT_TRUE(canvas->undo());
    EXPECT_EQ(coverage(rawPixels(*canvas), 100).count, 0);
    EXPECT_TRUE(canvas->redo());
    EXPECT_EQ(rawPixels(*canvas), placed);
}

TEST_F(StampTest, AStrokeAndAStampSurviveClearThenUndoInTheirOrder) {
    auto canvas = makeCanvas();
    auto pen = canvas->defaultBrush();
    pen->pointSize = 12;
    pen->pointStep = 4.8;
    pen->setOpacity(1);
    pen->setColor({1, 0, 0, 1});
    canvas->drawTap({50, 40});
    auto texture = canvas->makeTexture(readFixture("square.png"), std::nullopt);
    canvas->placeChartlet({50, 40}, {6, 6}, texture->id, 0, false);  // white over red
    const auto painted = rawPixels(*canvas);
    EXPECT_EQ(texel(painted, 100, 50, 40), (std::array<int, 4>{255, 255, 255, 255}));
    // The dot reaches about 6 pixels from its centre and the stamp only 3, so this point, 5 above
    // the centre, still shows red.
    EXPECT_EQ(texel(painted, 100, 50, 35), (std::array<int, 4>{255, 0, 0, 255}));
    canvas->clear(true);
    canvas->undo();
    // Order matters as well as presence: repainting the stamp first would leave red over white at
    // the centre.
    EXPECT_EQ(rawPixels(*canvas), painted);
}

TEST_F(StampTest, AStampWithAnUnknownTextureDrawsNothing) {
    auto canvas = makeCanvas();
    canvas->placeChartlet({50, 40}, {30, 30}, "not-registered", 0.3, false);
    // The element is recorded even though its texture is unknown, so the later redraw has to cope
    // with it too.
    EXPECT_EQ(canvas->data().elements.size(), 1u);
    EXPECT_EQ(coverage(rawPixels(*canvas), 100).count, 0);
    canvas->redraw();
    EXPECT_EQ(coverage(rawPixels(*canvas), 100).count, 0);
}

TEST_F(StampTest, StampsFollowTheViewport) {
    auto canvas = makeCanvas();
    auto texture = canvas->makeTexture(readFixture("square.png"), std::nullopt);
    canvas->placeChartlet({20, 20}, {10, 10}, texture->id, 0, false);
    canvas->setZoom(2);
    canvas->setScale(2);
    canvas->setContentOffset({10, 10});
    canvas->redraw();
    auto covered = coverage(rawPixels(*canvas), 100, 127);
    EXPECT_EQ(covered.minX, 20);  // (15 × 2 − 10)
    // The right edge maps to 25 × 2 − 10 = 40, which makes 39 the last covered column.
    EXPECT_EQ(covered.maxX, 39);
}

}  // namespace
