// The canvas end to end on the GPU: touches to pixels, history redraws, the viewport,
// blending, registries and the view's set-up. Pixels are read back from EGL.
#include "Chartlet.h"
#include "EngineFixture.h"
#include "Eraser.h"
#include "LineStrip.h"
#include "core/Log.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

namespace {

// Reads a fixture's bytes whole. A file that cannot be opened gives an empty vector rather than an
// error, so callers that depend on the content should check for that.
std::vector<uint8_t> fixture(const std::string& name) {
    std::ifstream file(std::string(INKVALE_TEST_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Tests that draw through a canvas and judge the result by reading its target's pixels back.
class CanvasTest : public EngineTest {
protected:
    // The default brush as an opaque round stamp: one full-alpha dot per tap.
    static void solidPen(Canvas& canvas, double size, platform::Color color = {1, 0, 0, 1}, double opacity = 1) {
        // Changes the canvas's own default brush in place, so later strokes use the new settings.
        // The opacity must be set because a new brush starts at 0.3, which would leave the dots
        // too faint for the half-alpha threshold used below.
        auto pen = canvas.defaultBrush();
        pen->pointSize = size;
        pen->pointStep = size / 2.5;  // overlap 2.5: the alpha correction is exactly 1
        pen->setColor(color);
        pen->setOpacity(opacity);
    }
};

// Keeps the pans of each stroke phase apart and counts redraws, so a test can see which touch was
// chosen and with what force.
struct ActionLog final : ActionObserver {
    std::vector<Pan> began, moved, ended;
    int redraws = 0;
    void lineBegan(Canvas&, const Pan& pan) override { began.push_back(pan); }
    void lineMoved(Canvas&, const Pan& pan) override { moved.push_back(pan); }
    void lineEnded(Canvas&, const Pan& pan) override { ended.push_back(pan); }
    void canvasRedrawn(Canvas&, RenderTarget&) override { ++redraws; }
};

TEST_F(CanvasTest, ATapPaintsOneRoundDotUnderTheFinger) {
    // Positions are given in points and pixels are read back, so each expectation is multiplied by
    // the scale: at 2 the dot moves to (60, 80) and its radius grows from 5 to 10.
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        auto canvas = makeCanvas(100, 80, scale);
        solidPen(*canvas, 10);
        canvas->touchesBegan({finger(30, 40)});
        canvas->touchesEnded({finger(30, 40)});
        const int width = int(100 * scale);
        auto pixels = rawPixels(*canvas);
        auto covered = coverage(pixels, width, 127);
        const double radius = 5 * scale;
        // The bounds are inclusive pixel indices, hence the + 1: columns 25 to 34 have their
        // centre at (25 + 34 + 1) / 2 = 30.
        EXPECT_NEAR((covered.minX + covered.maxX + 1) / 2.0, 30 * scale, 1);
        EXPECT_NEAR((covered.minY + covered.maxY + 1) / 2.0, 40 * scale, 1);
        EXPECT_NEAR(covered.maxX - covered.minX + 1, 2 * radius, 1.5);
        // Round: the covered area is a disc's, not a square's.
        EXPECT_NEAR(covered.count, std::numbers::pi * radius * radius, 0.12 * radius * radius);
        EXPECT_EQ(texel(pixels, width, int(30 * scale), int(40 * scale)), (std::array<int, 4>{255, 0, 0, 255}));
        EXPECT_EQ(canvas->data().elements.size(), 1u);
    }
}

TEST_F(CanvasTest, UndoRemovesAStrokeAndRedoBringsItBack) {
    auto canvas = makeCanvas();
    solidPen(*canvas, 6);
    stroke(*canvas, {{10, 10}, {30, 20}, {60, 30}, {90, 60}});
    const auto painted = rawPixels(*canvas);
    // Without this check an empty picture would pass the comparison after redo.
    ASSERT_GT(coverage(painted, 100).count, 100);

    EXPECT_TRUE(canvas->undo());
    EXPECT_EQ(coverage(rawPixels(*canvas), 100).count, 0);
    EXPECT_TRUE(canvas->redo());
    // Redo must repeat the picture byte for byte, so recorded lines have to yield the same dots as
    // the live stroke did.
    EXPECT_EQ(rawPixels(*canvas), painted);
    EXPECT_FALSE(canvas->redo());
}

TEST_F(CanvasTest, ClearThenUndoBringsThePictureBack) {
    auto canvas = makeCanvas();
    solidPen(*canvas, 6);
    stroke(*canvas, {{10, 70}, {50, 10}, {90, 70}});
    // The tap makes a second element, so undoing the clear has to bring back the whole batch and
    // not just the newest one.
    canvas->drawTap({50, 50});
    const auto painted = rawPixels(*canvas);
    canvas->clear(true);
    EXPECT_EQ(coverage(rawPixels(*canvas), 100).count, 0);
    EXPECT_TRUE(canvas->undo());
    EXPECT_EQ(rawPixels(*canvas), painted);
}

TEST_F(CanvasTest, RecordedDrawingFollowsAChangeOfContentScaleFactor) {
    // A tap and a stamp at factor 1; then the window moves to a screen with twice the pixel
    // ratio, and the host sets the factor and lays the canvas out.
    auto canvas = makeCanvas(100, 80, 1);
    solidPen(*canvas, 10);
    canvas->touchesBegan({finger(30, 40)});
    canvas->touchesEnded({finger(30, 40)});
    canvas->makeTexture(fixture("square.png"), std::string("stamp"));
    canvas->placeChartlet({75, 60}, {10, 10}, "stamp", 0, false);
    // The screen's ratio changes first, then the canvas's factor, and the layout comes last
    // because it redraws the recorded elements at the new size.
    platform::Screen::main().setNativeScale(2);
    canvas->setContentScaleFactor(2);
    canvas->layoutSubviews();

    const int width = 200;
    const auto pixels = rawPixels(*canvas);
    ASSERT_EQ(pixels.size(), size_t(width) * 160 * 4);
    auto left = pixels, right = pixels;  // the tap lies left of x = 100, the stamp right of it
    // Splits the picture at column 100 by zeroing alpha in the copy that must not show the pixel.
    // Column 60 belongs to the tap, so it is blanked in `right`. Each copy then has the bounds of
    // one shape only.
    for (size_t i = 0; i < pixels.size(); i += 4) ((i / 4) % width < 100 ? right : left)[i + 3] = 0;
    struct Row { const char* label; const std::vector<uint8_t>& pixels; double x, y, side; };
    // Expected centres and sides are the recorded points times 2: the tap at (30, 40) with side 10
    // becomes (60, 80) with 20, the stamp at (75, 60) becomes (150, 120).
    const Row rows[] = {{"the tap", left, 60, 80, 20}, {"the stamp", right, 150, 120, 20}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const auto covered = coverage(row.pixels, width, 127);
        EXPECT_NEAR((covered.minX + covered.maxX + 1) / 2.0, row.x, 1);
        EXPECT_NEAR((covered.minY + covered.maxY + 1) / 2.0, row.y, 1);
        EXPECT_NEAR(covered.maxX - covered.minX + 1, row.side, 1.5);
    }
}

TEST_F(CanvasTest, ClearWithoutDisplayComesBackAtTheNextLayout) {
    auto canvas = makeCanvas();
    solidPen(*canvas, 6);
    canvas->drawTap({50, 40});
    const auto painted = rawPixels(*canvas);
    // Passing false wipes the pixels but leaves the recorded elements in place, so the next layout
    // can draw them again.
    canvas->clear(false);
    EXPECT_EQ(coverage(rawPixels(*canvas), 100).count, 0);
    canvas->layoutSubviews();
    EXPECT_EQ(rawPixels(*canvas), painted);
}

TEST_F(CanvasTest, AStrokeDrawnWhileZoomedLandsUnderTheFinger) {
    auto canvas = makeCanvas();
    solidPen(*canvas, 10);
    canvas->setZoom(2);  // as the zooming canvas sets them: the projection uses their ratio
    canvas->setScale(2);
    // The content point under the finger is (touch + offset) / zoom: (50 + 10) / 2 = 30 across and
    // (40 + 20) / 2 = 30 down.
    canvas->setContentOffset({10, 20});
    canvas->redraw();
    canvas->touchesBegan({finger(50, 40)});
    canvas->touchesEnded({finger(50, 40)});

    auto zoomed = coverage(rawPixels(*canvas), 100, 127);
    EXPECT_NEAR((zoomed.minX + zoomed.maxX + 1) / 2.0, 50, 1);
    EXPECT_NEAR((zoomed.minY + zoomed.maxY + 1) / 2.0, 40, 1);
    EXPECT_NEAR(zoomed.maxX - zoomed.minX + 1, 10, 1.5);  // the size the brush shows

    // Unzoomed, the dot sits at its content point at half the size.
    canvas->setZoom(1);
    canvas->setScale(1);
    canvas->setContentOffset({0, 0});
    canvas->redraw();
    auto unzoomed = coverage(rawPixels(*canvas), 100, 127);
    EXPECT_NEAR((unzoomed.minX + unzoomed.maxX + 1) / 2.0, 30, 1);
    EXPECT_NEAR((unzoomed.minY + unzoomed.maxY + 1) / 2.0, 30, 1);
    // The dot is recorded in content units. What measured 10 on the zoomed screen is stored as 10
    // / 2 = 5.
    EXPECT_NEAR(unzoomed.maxX - unzoomed.minX + 1, 5, 1.5);
}

TEST_F(CanvasTest, BrushBlendingLeavesPremultipliedColour) {
    auto canvas = makeCanvas();
    solidPen(*canvas, 20, {1, 0, 0, 1}, 0.25);
    canvas->drawTap({50, 40});
    auto pixels = rawPixels(*canvas);
    // Colour is stored multiplied by alpha: 0.25 × 255 ≈ 64 in red as well as in alpha.
    EXPECT_EQ(texel(pixels, 100, 50, 40), (std::array<int, 4>{64, 0, 0, 64}));
    canvas->drawTap({50, 40});  // over itself: 0.25 + 0.75 × 0.25
    pixels = rawPixels(*canvas);
    auto twice = texel(pixels, 100, 50, 40);
    // 0.25 + 0.75 × 0.25 = 0.4375, which is about 112 of 255.
    EXPECT_NEAR(twice[0], 112, 1);
    EXPECT_NEAR(twice[3], 112, 1);
}

TEST_F(CanvasTest, EraserTakesAwayColourAndCoverage) {
    auto canvas = makeCanvas();
    solidPen(*canvas, 20, {1, 0, 0, 1}, 1);
    canvas->drawTap({30, 40});
    // Registering a brush does not select it. Until makeCurrent below, taps still use the pen.
    auto eraser = canvas->registerBrush<Eraser>(std::string("Eraser"), std::optional<std::string>());
    eraser->pointSize = 20;
    eraser->pointStep = 8;
    eraser->setOpacity(0.5);
    eraser->makeCurrent();

    canvas->drawTap({30, 40});
    canvas->drawTap({70, 40});  // over nothing
    auto pixels = rawPixels(*canvas);
    auto once = texel(pixels, 100, 30, 40);
    EXPECT_NEAR(once[0], 128, 1);  // red halved...
    EXPECT_NEAR(once[3], 128, 1);  // ...and half the coverage left
    // The image divides the colour by its alpha again, so 128 red at 128 alpha reads as full red.
    // Had the eraser lowered only one of the two, the hue or brightness would shift.
    EXPECT_EQ(makeImage(canvas->screenTarget()->texture().get())->pixel(30, 40)[0], 255);  // still pure red
    EXPECT_EQ(texel(pixels, 100, 70, 40), (std::array<int, 4>{0, 0, 0, 0}));

    canvas->drawTap({30, 40});
    EXPECT_EQ(texel(rawPixels(*canvas), 100, 30, 40)[3], 0);
}

TEST_F(CanvasTest, EraserColourDoesNotMatter) {
    // The eraser's dots take away by their alpha only: a red eraser leaves what a black one does.
    std::vector<uint8_t> results[2];
    const platform::Color colours[2] = {{1, 0, 0, 1}, {0, 0, 0, 1}};
    for (int i = 0; i < 2; ++i) {
        auto canvas = makeCanvas();
        // White fills all four channels, so any colour the eraser added or removed unevenly would
        // show in one of them.
        solidPen(*canvas, 30, {1, 1, 1, 1}, 1);
        canvas->drawTap({50, 40});
        auto eraser = canvas->registerBrush<Eraser>(std::string("Eraser"), std::optional<std::string>());
        eraser->pointSize = 20;
        eraser->pointStep = 8;
        eraser->setColor(colours[i]);
        eraser->setOpacity(0.5);
        eraser->makeCurrent();
        canvas->drawTap({50, 40});
        results[i] = rawPixels(*canvas);
    }
    const auto halved = texel(results[1], 100, 50, 40);
    // Half of 255 must be left in every channel. This also keeps two equally wrong results from
    // passing the comparison below.
    for (int c : halved) EXPECT_NEAR(c, 128, 1);
    EXPECT_EQ(results[0], results[1]);
}

TEST_F(CanvasTest, AHalfTransparentStampBlendsSourceOver) {
    Image half;
    half.width = half.height = 8;
    half.rgba.resize(8 * 8 * 4);
    // The image holds straight alpha: red stays 255 while alpha is 128. Green and blue remain 0
    // from the resize.
    for (size_t i = 0; i < half.rgba.size(); i += 4) half.rgba[i] = 255, half.rgba[i + 3] = 128;  // red at alpha 0.5
    auto canvas = makeCanvas();
    solidPen(*canvas, 30, {0, 0, 1, 1}, 1);
    canvas->drawTap({30, 40});
    canvas->makeTexture(half.pngData(), std::string("half"));
    canvas->placeChartlet({30, 40}, {10, 10}, "half", 0, false);  // over opaque blue
    canvas->placeChartlet({70, 40}, {10, 10}, "half", 0, false);  // over nothing
    const auto pixels = rawPixels(*canvas);
    struct Row { const char* label; int x; std::array<int, 4> expected; };
    // Over opaque blue, red gives 255 × 128/255 = 128 and the blue left is 255 × (1 − 128/255) =
    // 127, with full alpha. Over nothing only the premultiplied stamp remains, 128 in red and
    // alpha.
    const Row rows[] = {{"over blue", 30, {128, 0, 127, 255}}, {"over nothing", 70, {128, 0, 0, 128}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const auto got = texel(pixels, 100, row.x, 40);
        for (size_t c = 0; c < 4; ++c) EXPECT_NEAR(got[c], row.expected[c], 1) << c;
    }
}

TEST_F(CanvasTest, AStrokeKeepsTheColourItWasDrawnWith) {
    // The pen is recoloured in place; what it drew before stays as it was, through a redraw
    // and through dots made again at another scale factor.
    auto canvas = makeCanvas();
    solidPen(*canvas, 10, {1, 0, 0, 1});
    stroke(*canvas, {{30, 40}});
    // Recolours the same brush object that the first stroke refers to. The stroke must therefore
    // carry its own colour, or the redraw would turn it blue.
    canvas->defaultBrush()->setColor({0, 0, 1, 1});
    stroke(*canvas, {{70, 40}});
    canvas->redraw();
    EXPECT_EQ(texel(rawPixels(*canvas), 100, 30, 40), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(texel(rawPixels(*canvas), 100, 70, 40), (std::array<int, 4>{0, 0, 255, 255}));
    canvas->setContentScaleFactor(2);
    canvas->layoutSubviews();
    // The new factor moves the first dot from pixel (30, 40) to (60, 80) in a picture 200 wide.
    EXPECT_EQ(texel(rawPixels(*canvas), 200, 60, 80), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST_F(CanvasTest, PixelsFollowTheContentScaleFactorAndTheOffsetTheNativeScale) {
    // The screen's native scale (3) differs from the canvas's factor (2): dots are placed by the
    // factor, while the viewport offset reaches the shaders multiplied by the native scale.
    auto canvas = makeCanvas(100, 80, 2);
    platform::Screen::main().setNativeScale(3);
    solidPen(*canvas, 10);
    canvas->drawTap({30, 40});
    auto covered = coverage(rawPixels(*canvas), 200, 127);
    EXPECT_NEAR((covered.minX + covered.maxX + 1) / 2.0, 60, 1);
    EXPECT_NEAR((covered.minY + covered.maxY + 1) / 2.0, 80, 1);
    EXPECT_NEAR(covered.maxX - covered.minX + 1, 20, 1.5);

    canvas->setContentOffset({5, 7});
    const ViewportTransform& transform = canvas->screenTarget()->viewportTransform();
    // 5 × 3 = 15 across and 7 × 3 = 21 down. With the canvas's factor they would be 10 and 14.
    EXPECT_FLOAT_EQ(transform.offset.x, 15);
    EXPECT_FLOAT_EQ(transform.offset.y, 21);
}

TEST_F(CanvasTest, TouchRulesForPencilModeAndForce) {
    auto canvas = makeCanvas();
    auto log = std::make_shared<ActionLog>();
    canvas->addActionObserver(log);
    // A stylus touch whose force is zero, to set against a finger with the same reading.
    platform::Touch pen{{20, 20}, 0, platform::TouchType::stylus};

    canvas->touchesBegan({finger(10, 10, 0)});
    canvas->touchesEnded({finger(10, 10, 0)});
    canvas->touchesBegan({pen});
    canvas->touchesEnded({pen});
    ASSERT_EQ(log->began.size(), 2u);
    EXPECT_EQ(log->began[0].force, 1.0);  // a finger without pressure paints at 1
    EXPECT_EQ(log->began[1].force, 0.0);  // a pen at rest does not

    canvas->setPencilMode(true);
    // Pencil mode needs several touches at once, so that a pen can be noticed while a finger is
    // also on the view.
    EXPECT_TRUE(canvas->isMultipleTouchEnabled());
    canvas->touchesBegan({finger(40, 40)});
    // In pencil mode a finger alone starts no stroke, so the count stays at 2.
    EXPECT_EQ(log->began.size(), 2u);
    // The pen is second in the list, which shows that the touch is picked by type and not by
    // position. Its point and force reach the observer unchanged.
    canvas->touchesBegan({finger(40, 40), platform::Touch{{60, 30}, 0.7, platform::TouchType::stylus}});
    ASSERT_EQ(log->began.size(), 3u);
    EXPECT_EQ(log->began[2].point, (CGPoint{60, 30}));
    EXPECT_EQ(log->began[2].force, 0.7);
}

TEST_F(CanvasTest, ARefusedStrokeLeavesNoTrace) {
    // Turns down strokes and taps alike. A refusal must stop the recording as well as the
    // painting, or the next redraw would bring the stroke up.
    struct Refuse final : RenderingDelegate {
        bool shouldBeginStrokeAt(Canvas&, CGPoint, double) override { return false; }
        bool shouldDrawTapAt(Canvas&, CGPoint) override { return false; }
    };
    auto canvas = makeCanvas();
    auto refuse = std::make_shared<Refuse>();
    canvas->setRenderingDelegate(refuse);
    stroke(*canvas, {{10, 10}, {40, 40}, {80, 20}});
    canvas->drawTap({50, 50});
    EXPECT_TRUE(canvas->data().elements.empty());
    EXPECT_EQ(coverage(rawPixels(*canvas), 100).count, 0);
}

TEST_F(CanvasTest, RedrawTellsTheObservers) {
    auto canvas = makeCanvas();
    auto log = std::make_shared<ActionLog>();
    canvas->addActionObserver(log);
    canvas->redraw();
    canvas->layoutSubviews();
    // One redraw comes from the direct call and one from the layout. Drawing done before the
    // observer was added is not counted.
    EXPECT_EQ(log->redraws, 2);
}

TEST_F(CanvasTest, TextureRegistryRules) {
    auto canvas = makeCanvas();
    const auto dot = fixture("dot.png"), other = fixture("square.png");
    ASSERT_FALSE(dot.empty());

    auto named = canvas->makeTexture(dot, std::string("brush-a"));
    // The id decides: a second image under a known id is ignored and the first texture comes back.
    auto again = canvas->makeTexture(other, std::string("brush-a"));
    EXPECT_EQ(again, named);
    EXPECT_EQ(canvas->textures().size(), 1u);

    auto first = canvas->makeTexture(dot, std::nullopt), second = canvas->makeTexture(dot, std::nullopt);
    EXPECT_NE(first->id, second->id);
    // Without an id each texture gets a generated one of 36 characters, the length of a UUID in
    // text form. The same image therefore registers twice.
    EXPECT_EQ(first->id.size(), 36u);
    EXPECT_EQ(canvas->textures().size(), 3u);

    EXPECT_EQ(canvas->texture("brush-a"), named);
    // Lookup is case-sensitive, and an unknown id gives null instead of throwing.
    EXPECT_EQ(canvas->texture("BRUSH-A"), nullptr);
    EXPECT_EQ(canvas->texture("never"), nullptr);

    EXPECT_THROW(canvas->makeTexture({1, 2, 3, 4}, std::nullopt), gpu::Error);
    // A failed decode must leave nothing behind in the registry.
    EXPECT_EQ(canvas->textures().size(), 3u);
    // An id already registered answers with its texture before any data is decoded.
    EXPECT_EQ(canvas->makeTexture({1, 2, 3, 4}, std::string("brush-a")), named);
    EXPECT_EQ(canvas->textures().size(), 3u);

    // The switch is not tied to this canvas, so it is turned on again straight after the check,
    // before anything else needs the GPU.
    setGPUAvailableForTesting(false);
    EXPECT_THROW(canvas->makeTexture(dot, std::nullopt), MLError);
    setGPUAvailableForTesting(true);
    EXPECT_EQ(canvas->textures().size(), 3u);
}

TEST_F(CanvasTest, BrushRegistryRules) {
    auto canvas = makeCanvas();
    const std::string path = std::string(INKVALE_TEST_FIXTURES) + "/dot.png";
    auto a = canvas->registerBrushFromFile<Brush>(std::string("ink"), path);
    auto b = canvas->registerBrushFromFile<Brush>(std::string("ink"), path);
    // A brush name need not be unique. Both brushes are kept, each with a texture of its own, and
    // a lookup by name finds the one registered first.
    EXPECT_NE(a, b);
    EXPECT_NE(a->textureID(), b->textureID());
    EXPECT_EQ(canvas->textures().size(), 2u);
    EXPECT_EQ(canvas->brush(std::string("ink")), a);
    EXPECT_TRUE(a->texture());

    canvas->registerBrush<Brush>(std::nullopt, std::optional<std::string>());
    // A brush without a name is registered but cannot be looked up; asking for no name does not
    // match it.
    EXPECT_EQ(canvas->brush(std::nullopt), nullptr);
    EXPECT_THROW(canvas->registerBrushFromFile<Brush>(std::nullopt, "/no/such/file.png"), gpu::Error);
    // Two named brushes and one unnamed make 3. The brush whose file could not be read was never
    // added.
    EXPECT_EQ(canvas->registeredBrushes().size(), 3u);

    auto unknown = canvas->registerBrush<Brush>(std::nullopt, std::optional<std::string>("missing"));
    EXPECT_FALSE(unknown->texture());  // draws untextured
    EXPECT_TRUE(unknown->pipelineState());

    // A textured brush paints its image's alpha: the fixture's square fills the dot's quad.
    auto square = canvas->registerBrushFromFile<Brush>(std::nullopt, std::string(INKVALE_TEST_FIXTURES) + "/square.png");
    square->pointSize = 10;
    square->pointStep = 4;
    square->setOpacity(1);
    square->makeCurrent();
    canvas->drawTap({50, 40});
    auto covered = coverage(rawPixels(*canvas), 100, 127);
    // A filled 10 × 10 quad covers 100 pixels, while a round dot of that size would cover about
    // 79. The margin of 12 allows for the edges.
    EXPECT_NEAR(covered.count, 100, 12);
}

TEST_F(CanvasTest, NewBrushesKeepTheirColourUntilSet) {
    auto canvas = makeCanvas();
    auto brush = canvas->registerBrush<Brush>(std::nullopt, std::optional<std::string>());
    EXPECT_EQ(brush->opacity(), 0.3);
    // The initial colour has alpha 1 although the opacity is 0.3. The two are multiplied only when
    // a setter runs, so setting red first gives 0.3.
    EXPECT_EQ(brush->renderingColor(), (MLColor{0, 0, 0, 1}));
    brush->setColor({1, 0, 0, 1});
    EXPECT_EQ(brush->renderingColor(), (MLColor{1, 0, 0, 0.3f}));
    brush->setOpacity(0.5);
    EXPECT_EQ(brush->renderingColor(), (MLColor{1, 0, 0, 0.5f}));
    brush->setColor({1, 1, 1, 0.5});
    // The colour's own alpha is multiplied by the opacity: 0.5 × 0.5 = 0.25.
    EXPECT_EQ(brush->renderingColor().alpha, 0.25f);
}

TEST_F(CanvasTest, DrawingNothingOpensNoCommandBuffer) {
    auto canvas = makeCanvas();
    LineStrip empty({}, canvas->defaultBrush());
    canvas->defaultBrush()->draw(empty, canvas->screenTarget());
    // A strip without lines returns before the target starts any GPU work, so there is nothing to
    // commit.
    EXPECT_FALSE(canvas->screenTarget()->commandBuffer());
}

TEST_F(CanvasTest, SnapshotIsTheViewAsShownAtItsScale) {
    auto canvas = makeCanvas(400, 300, 2);
    solidPen(*canvas, 10);
    canvas->drawTap({20, 15});
    auto image = canvas->snapshot();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 800);
    EXPECT_EQ(image->height, 600);
    EXPECT_EQ(image->scale, 2);
    EXPECT_EQ(image->pixel(40, 30)[3], 255);   // upright: the dot is near the top-left
    // Row 570 mirrors row 30 in a picture 600 high. If the snapshot were upside down, the dot
    // would be here.
    EXPECT_EQ(image->pixel(40, 570)[3], 0);
    EXPECT_EQ(image->pixel(400, 300)[3], 0);   // transparency kept
}

TEST_F(CanvasTest, ScreenQuadAndClearColour) {
    auto canvas = makeCanvas(390, 844, 3);
    EXPECT_EQ(canvas->drawableSize(), (CGSize{1170, 2532}));
    // The first entry scales x so that the full width of 1170 pixels spans the 2 units of clip
    // space.
    EXPECT_FLOAT_EQ(Matrix::shared().projection(1170, 2532, 1).m[0], 2.0f / 1170);
    EXPECT_FALSE(canvas->isOpaque());

    canvas->setBackgroundColor(platform::Color{1, 1, 1, 0.5});
    auto clear = canvas->clearColor();
    EXPECT_EQ((std::array{clear.red, clear.green, clear.blue, clear.alpha}), (std::array{1.0, 1.0, 1.0, 0.5}));
    // No background colour gives opaque black, not transparent.
    canvas->setBackgroundColor(std::nullopt);
    clear = canvas->clearColor();
    EXPECT_EQ((std::array{clear.red, clear.green, clear.blue, clear.alpha}), (std::array{0.0, 0.0, 0.0, 1.0}));
}

TEST_F(CanvasTest, WithoutAGPUTheViewSaysSoAndStillWorks) {
    std::vector<std::string> lines;
    // The previous sink is kept and put back before the first assertion. A failed ASSERT leaves
    // the test at once and would otherwise leave the sink pointing at a dead local vector.
    auto previous = platform::setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    setGPUAvailableForTesting(false);
    auto canvas = Canvas::make<Canvas>({{0, 0}, {50, 50}}, 1);
    setGPUAvailableForTesting(true);
    platform::setLogSink(previous);

    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "<== Attension ==>");
    // A result of 0 from rfind with start 0 means that the line begins with this text; whatever
    // follows is not checked.
    EXPECT_EQ(lines[1].rfind("You are running Penmark on a Simulator, whitch is not supported by Metal.", 0), 0u);
    EXPECT_EQ(lines[2], "<== Attension ==>");
    // There is no target without a GPU, yet the canvas still has a current brush, so strokes can
    // be recorded. Turning the GPU on again does not give this canvas a target.
    EXPECT_FALSE(canvas->screenTarget());
    ASSERT_TRUE(canvas->currentBrush());
    stroke(*canvas, {{1, 1}, {20, 20}, {40, 5}});  // recorded, nothing drawn, nothing fails
    EXPECT_EQ(canvas->data().elements.size(), 1u);
    canvas->draw();
}

}  // namespace
