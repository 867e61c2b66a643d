// Drawings of several layers on screen: each layer operation's screen against the CPU
// composite of the layers' own pixels, undone and redone to the same bytes; and random
// sequences of strokes, stamps, layer operations, undo and redo whose screen is always what a
// full redraw makes.
#include "CompositeReference.h"
#include "Eraser.h"
#include "EngineFixture.h"
#include "LayeredRenderer.h"
#include "Layers.h"

#include <functional>
#include <random>

namespace {

// Small canvases are painted through the same calls a drawing uses, and the screen's bytes are
// then checked two ways: within a few units of a CPU composite built from each layer's pixels, and
// byte for byte against other frames of the same renderer. The fixture's canvas is the state
// everything shares; helpers paint on it and leave three layers with the middle one current. Tests
// that loop over cases or seeds call SetUp again by hand for a fresh canvas and record. Pixels
// have to be read before and after a change, since each read reflects the canvas at that moment.
constexpr int kWidth = 40, kHeight = 30;

// Maps each engine mode to the reference's own enum, so the CPU composite shares no blending code
// with the renderer here. The switch has no default; the return after it covers a value outside
// the four enumerators.
reference::Mode referenceMode(BlendMode mode) {
    switch (mode) {
    case BlendMode::normal: return reference::Mode::normal;
    case BlendMode::multiply: return reference::Mode::multiply;
    case BlendMode::screen: return reference::Mode::screen;
    case BlendMode::overlay: return reference::Mode::overlay;
    }
    return reference::Mode::normal;
}

class LayeredRendererTest : public EngineTest {
protected:
    // Replaced by every SetUp call, so nothing recorded in one case reaches the next.
    std::shared_ptr<Canvas> canvas;

    void SetUp() override {
        EngineTest::SetUp();
        canvas = makeCanvas(kWidth, kHeight);
        auto pen = canvas->defaultBrush();
        pen->pointSize = 8;
        pen->pointStep = 2;
    }

    // Colour and opacity stay on the default brush afterwards, so a later stroke made without this
    // helper starts from what the last paint left. The stroke is drawn with the canvas's current
    // brush, so the default brush must be current for these settings to count.
    void paint(platform::Color color, std::initializer_list<CGPoint> points, double opacity = 0.8) {
        canvas->defaultBrush()->setColor(color);
        canvas->defaultBrush()->setOpacity(opacity);
        stroke(*canvas, points);
    }

    // The screen composited on the CPU from each layer's own pixels and properties.
    std::vector<uint8_t> referenceScreen() {
        const LayerStack stack = canvas->layers();
        std::vector<std::vector<uint8_t>> pixels;
        // All the pixel buffers are gathered before the next loop takes their addresses. Taking
        // them while this vector still grew would leave the layers pointing at moved elements.
        for (const auto& layer : stack.layers) pixels.push_back(canvas->layeredRenderer().layerPixels(layer.properties.id));
        std::vector<reference::Layer> layers;
        for (size_t i = 0; i < stack.layers.size(); ++i) {
            const LayerProperties& p = stack.layers[i].properties;
            // Only a pointer to the pixels is stored, so the buffers must outlive the composite.
            // Hidden layers are passed on too, with their visible flag, and the reference decides
            // what they add.
            layers.push_back({&pixels[i], p.opacity, referenceMode(p.blend), p.visible});
        }
        // The size is in bytes, four to a pixel: 40 × 30 × 4 = 4,800.
        return reference::compositeStack(layers, size_t(kWidth) * kHeight * 4);
    }

    // Three layers, each painted: red on the bottom, blue (multiply) in the middle, green on
    // top; the middle one current.
    void threeLayers() {
        paint({1, 0, 0, 1}, {{5, 5}, {30, 12}, {35, 25}});
        // Adding a layer makes it current, so the next paint and property call land on it. A
        // failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_TRUE(canvas->addLayer());
        paint({0, 0, 1, 1}, {{8, 20}, {20, 8}, {36, 6}}, 0.6);
        ASSERT_TRUE(canvas->setLayerBlendMode(BlendMode::multiply));
        ASSERT_TRUE(canvas->addLayer());
        paint({0, 0.8, 0.2, 1}, {{3, 14}, {37, 16}}, 0.5);
        // Indexes count from the bottom at 0, so 1 is the blue multiply layer. Selecting adds no
        // undo step, so callers count only the steps they make themselves.
        ASSERT_TRUE(canvas->selectLayer(1));
        canvas->takeDuePictures();
    }
};

TEST_F(LayeredRendererTest, APlainDrawingNeverReachesTheRenderer) {
    paint({1, 0, 0, 1}, {{5, 5}, {30, 20}});
    EXPECT_TRUE(canvas->layeredRenderer().isPlain());
    // With a single plain layer there is nothing to composite, and no layer cache is held.
    EXPECT_EQ(canvas->layeredRenderer().cachedLayers(), 0u);
    ASSERT_TRUE(canvas->addLayer());
    EXPECT_FALSE(canvas->layeredRenderer().isPlain());
    // The painted layer and the new empty one both get a cache as soon as the drawing stops being
    // plain.
    EXPECT_EQ(canvas->layeredRenderer().cachedLayers(), 2u);
    ASSERT_TRUE(canvas->undo());
    EXPECT_TRUE(canvas->layeredRenderer().isPlain());
}

// Each operation on three painted layers: the screen is the CPU composite of the layers' own
// pixels; undo shows exactly the bytes before it and redo exactly the bytes after it.
TEST_F(LayeredRendererTest, EachOperationShowsTheCompositeAndUndoAndRedoGiveTheSameBytes) {
    struct Case {
        const char* name;
        std::function<bool(Canvas&)> op;
        // Cases that leave this out make one step. It must match the number of recorded changes
        // exactly: too few undos would stop short of the earlier picture, too many would go past
        // it into the setup.
        int steps = 1;  // undo steps it made
    };
    // A case with two recorded changes says 2: adding a layer and then painting, hiding and then
    // showing, or setting opacity and then merging. Selecting the top layer before blending it
    // still counts as 1, because a selection is not a step.
    const Case cases[] = {
        {"add, then paint on it", [](Canvas& c) {
             if (!c.addLayer()) return false;
             c.defaultBrush()->setColor({1, 1, 0, 1});
             stroke(c, {{2, 2}, {38, 28}});
             return true;
         }, 2},
        {"paint", [](Canvas& c) {
             // The vertical stroke at x = 20 crosses the strokes of all three layers, so the
             // multiply layer is blended over red and covered by green in the same picture.
             c.defaultBrush()->setColor({0.5, 0, 0.5, 1});
             stroke(c, {{20, 2}, {20, 28}});
             return true;
         }},
        {"erase", [](Canvas& c) {
             auto eraser = c.registerBrush<Eraser>(std::string("eraser"), std::optional<std::string>());
             eraser->pointSize = 10;
             eraser->setOpacity(1);
             // The brush in use is kept and put back after the erasing stroke, so the eraser does
             // not stay current.
             auto pen = c.currentBrush();
             eraser->makeCurrent();
             // With a point size of 10 along y = 10 it passes over the blue stroke's corner at
             // (20, 8), so there is paint on the current layer to take away.
             stroke(c, {{10, 10}, {30, 10}});
             c.setCurrentBrush(pen);
             return true;
         }},
        {"hide", [](Canvas& c) { return c.setLayerVisible(false); }},
        {"show", [](Canvas& c) { return c.setLayerVisible(false) && c.setLayerVisible(true); }, 2},
        {"opacity", [](Canvas& c) { return c.setLayerOpacity(0.35); }},
        {"blend normal", [](Canvas& c) { return c.setLayerBlendMode(BlendMode::normal); }},
        {"blend screen", [](Canvas& c) { return c.setLayerBlendMode(BlendMode::screen); }},
        {"blend overlay", [](Canvas& c) { return c.setLayerBlendMode(BlendMode::overlay); }},
        {"blend of the top layer", [](Canvas& c) { return c.selectLayer(2) && c.setLayerBlendMode(BlendMode::overlay); }},
        {"move to the top", [](Canvas& c) { return c.moveLayer(2); }},
        {"move to the bottom", [](Canvas& c) { return c.moveLayer(0); }},
        {"merge down", [](Canvas& c) { return c.setLayerOpacity(0.7) && c.mergeLayerDown(); }, 2},
        {"merge down a hidden layer", [](Canvas& c) { return c.setLayerVisible(false) && c.mergeLayerDown(); }, 2},
        {"duplicate", [](Canvas& c) { return c.duplicateLayer(); }},
        {"delete", [](Canvas& c) { return c.deleteLayer(); }},
        {"clear the layer", [](Canvas& c) { return c.clearLayer(); }},
        {"clear everything", [](Canvas& c) {
             c.clear(true);
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once for the test; running it again gives each case
        // its own canvas with an empty undo history.
        SetUp();
        threeLayers();
        const auto before = rawPixels(*canvas);
        ASSERT_TRUE(c.op(*canvas));
        canvas->takeDuePictures();
        const auto after = rawPixels(*canvas);
        const LayerStack stack = canvas->layers();
        // Rounding to bytes may differ by about one unit at each layer, so the allowance is the
        // layer count after the operation: 3 for a changed blend mode, 2 after a merge, 4 after a
        // duplicate.
        EXPECT_LE(reference::maxDifference(after, referenceScreen()), int(stack.layers.size()));
        for (int i = 0; i < c.steps; ++i) ASSERT_TRUE(canvas->undo());
        // Undo and redo are compared exactly, without the allowance used against the CPU, because
        // both pictures come from the same renderer and the same record.
        EXPECT_EQ(rawPixels(*canvas), before) << "undone";
        for (int i = 0; i < c.steps; ++i) ASSERT_TRUE(canvas->redo());
        EXPECT_EQ(rawPixels(*canvas), after) << "redone";
    }
}

// Source-over is associative: two normal layers merged look as they did (up to rounding).
TEST_F(LayeredRendererTest, MergingTwoNormalLayersDownLooksAsTheyDid) {
    for (double upper : {1.0, 0.6}) {
        SCOPED_TRACE(upper);
        SetUp();
        threeLayers();
        // The middle layer starts as multiply, and the rule holds only for source-over. For
        // example, coverages 0.5 over 0.4 merge to 0.7 and let 0.3 of the backdrop through, the
        // same as 0.5 × 0.6 one after the other.
        ASSERT_TRUE(canvas->setLayerBlendMode(BlendMode::normal));
        ASSERT_TRUE(canvas->setLayerOpacity(0.8));
        ASSERT_TRUE(canvas->selectLayer(2));
        ASSERT_TRUE(canvas->setLayerOpacity(upper));
        const auto before = rawPixels(*canvas);
        ASSERT_TRUE(canvas->mergeLayerDown());
        EXPECT_EQ(canvas->layers().layers.size(), 2u);
        // Merging stores the pair's result as rounded bytes before it meets the bottom layer, so a
        // difference of up to 2 is allowed instead of equality.
        EXPECT_LE(reference::maxDifference(rawPixels(*canvas), before), 2);
    }
}

TEST_F(LayeredRendererTest, PaintingRecompositesOnlyWhatItTouchesAndMatchesAFullRedraw) {
    struct Case {
        const char* name;
        std::function<void(Canvas&)> arrange;
    };
    // Painting on the middle layer (multiply): with a normal layer above (composited once),
    // with a screen layer and a normal one above (the screen layer blended every frame, the
    // normal one on top composited once), and hidden.
    const Case cases[] = {
        {"normal above", [](Canvas&) {}},
        {"screen and normal above", [](Canvas& c) {
             // The green layer at index 2 becomes the screen layer, and the added one lands above
             // it at index 3. Index 1 is selected again at the end, so the stroke under test goes
             // to the multiply layer with both above it.
             c.selectLayer(2);
             c.setLayerBlendMode(BlendMode::screen);
             c.addLayer();
             c.defaultBrush()->setColor({0.9, 0.1, 0.6, 1});
             stroke(c, {{2, 26}, {38, 3}});
             c.selectLayer(1);
         }},
        {"hidden", [](Canvas& c) { c.setLayerVisible(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        threeLayers();
        c.arrange(*canvas);
        canvas->defaultBrush()->setColor({0.2, 0.6, 0.9, 1});
        canvas->touchesBegan({finger(4, 4)});
        // The touch runs from (4, 4) through (7, 6) to (37, 26) at i = 11, where it also ends.
        for (int i = 1; i < 12; ++i) {
            canvas->touchesMoved({finger(4 + 3 * i, 4 + 2 * i)});
            // Reading the pixels while the touch is still down makes a frame for each sample, so
            // the partial recompositing is checked after every step and not just at the end.
            const auto painting = rawPixels(*canvas);
            // The full redraw goes into a target of its own with the same size, format and device.
            // The bytes are then comparable, and the screen keeps its partly updated picture for
            // the next sample.
            auto full = std::make_unique<RenderTarget>(canvas->drawableSize(), canvas->colorPixelFormat(), canvas->device());
            canvas->redraw(full.get());
            ASSERT_EQ(painting, full->texture()->getBytes()) << "sample " << i;
        }
        canvas->touchesEnded({finger(37, 26)});
        const auto painted = rawPixels(*canvas);
        // Without the caches the redraw has to build every layer from the record, so equality
        // shows that the cached pixels had not drifted from it.
        canvas->layeredRenderer().setCachesEnabled(false);
        canvas->redraw();
        EXPECT_EQ(rawPixels(*canvas), painted);
        // The allowance of 4 fits the largest case, which has four layers.
        EXPECT_LE(reference::maxDifference(painted, referenceScreen()), 4);
    }
}

TEST_F(LayeredRendererTest, ABudgetLetsCachesGoAndTheyAreDrawnAgainFromTheRecord) {
    threeLayers();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(canvas->addLayer());
        paint({0.1 * i, 0.3, 0.9, 1}, {{2.0 + 5 * i, 3}, {20, 25.0 - 4 * i}});
    }
    const auto shown = rawPixels(*canvas);
    EXPECT_EQ(canvas->layeredRenderer().cachedLayers(), 6u);
    // The budget is 4,800 bytes, while the six caches together need 28,800.
    canvas->layeredRenderer().setCacheBudget(size_t(kWidth) * kHeight * 4);  // one layer's worth
    EXPECT_EQ(canvas->layeredRenderer().cachedLayers(), 1u) << "only the current layer's stays";
    ASSERT_TRUE(canvas->selectLayer(1));
    const auto again = rawPixels(*canvas);
    // Another current layer changes which layers are composited together beforehand, so the
    // rounding may differ slightly although the picture is the same.
    EXPECT_LE(reference::maxDifference(again, shown), 2) << "composited again from layers drawn anew";
    EXPECT_LE(canvas->layeredRenderer().cachedLayers(), 2u);
    ASSERT_TRUE(canvas->setLayerOpacity(0.5));
    // The opacity changes under the small budget, and the larger one returns before the frame is
    // read. That frame must still match the redraw without caches below, byte for byte.
    canvas->layeredRenderer().setCacheBudget(LayeredRenderer::kDefaultCacheBudget);
    const auto faded = rawPixels(*canvas);
    canvas->layeredRenderer().setCachesEnabled(false);
    canvas->redraw();
    EXPECT_EQ(rawPixels(*canvas), faded);
}

TEST_F(LayeredRendererTest, ASnapshotShowsTheCompositeAtItsOwnScale) {
    threeLayers();
    const auto screen = rawPixels(*canvas);
    auto image = canvas->snapshot();
    ASSERT_TRUE(image);
    auto target = std::make_unique<SnapshotTarget>(canvas);
    auto picture = target->image();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, kWidth);
    // Straight alpha from the same premultiplied composite.
    auto straight = makeImage(canvas->screenTarget()->texture().get());
    ASSERT_TRUE(straight);
    EXPECT_EQ(picture->rgba, straight->rgba);
    // Making the snapshot and the picture must leave the screen's own pixels as they were.
    EXPECT_EQ(rawPixels(*canvas), screen);
}

// Random strokes, stamps, layer operations, selections, clears, undo and redo: after each,
// the screen is exactly a full redraw of the record (into a target of its own, and now and
// then on the screen with the caches off), and the composite of the layers' own pixels.
TEST_F(LayeredRendererTest, RandomSequencesShowWhatAFullRedrawShows) {
    Image stampImage;
    stampImage.width = stampImage.height = 6;
    stampImage.rgba.assign(6 * 6 * 4, 0);
    // Every pixel gets an alpha of 170, two thirds of 255, so a stamp lets what lies below show
    // through and its blending can be checked.
    for (size_t i = 0; i < stampImage.rgba.size(); i += 4)
        stampImage.rgba[i] = 40, stampImage.rgba[i + 1] = 200, stampImage.rgba[i + 2] = 90, stampImage.rgba[i + 3] = 170;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SetUp();
        canvas->makeTexture(stampImage.pngData(), std::string("stamp"));
        auto eraser = canvas->registerBrush<Eraser>(std::string("eraser"), std::optional<std::string>());
        eraser->pointSize = 6;
        // The generator starts from the seed named in the trace, so a failing run can be found
        // again by its number.
        std::mt19937 random(seed);
        auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
        // The count must be above zero, as a remainder by zero is undefined. Layer counts qualify
        // because the only layer cannot be deleted.
        auto pick = [&](int count) { return int(random() % unsigned(count)); };
        // Points reach 3 units past every edge, so strokes and stamps are also cut off by the
        // canvas border. Braces evaluate left to right, so x is drawn before y.
        auto point = [&] { return CGPoint{uniform(-3, kWidth + 3), uniform(-3, kHeight + 3)}; };
        std::string log;
        for (int step = 0; step < 70; ++step) {
            const int layers = int(canvas->layers().layers.size());
            // Four of the 17 values are strokes, so layers tend to hold paint when the other
            // operations reach them.
            const int action = pick(17);
            std::string name;
            switch (action) {
            case 0: case 1: case 2: case 3: {
                name = "stroke";
                auto brush = pick(5) == 0 ? std::shared_ptr<Brush>(eraser) : canvas->defaultBrush();
                canvas->setCurrentBrush(brush);
                brush->setColor({uniform(0, 1), uniform(0, 1), uniform(0, 1), 1});
                brush->setOpacity(uniform(0.3, 1));
                // Now and then a frame while the stroke is open: its dots go into the layer
                // as they come.
                const bool frames = pick(2) == 0;
                CGPoint at = point();
                canvas->touchesBegan({finger(at.x, at.y)});
                for (int i = 0; i < 4; ++i) {
                    at = point();
                    canvas->touchesMoved({finger(at.x, at.y)});
                    // The pixels are thrown away; the call is there to make a frame in the middle
                    // of the stroke.
                    if (frames) rawPixels(*canvas);
                }
                canvas->touchesEnded({finger(at.x, at.y)});
                canvas->setCurrentBrush(canvas->defaultBrush());
                break;
            }
            case 4: name = "stamp"; canvas->placeChartlet(point(), {8, 8}, "stamp", uniform(0, 3), pick(2) == 0); break;
            case 5: name = "add"; canvas->addLayer(); break;
            // Results are ignored here and below: deleting the only layer or merging the bottom
            // one is refused, and the screen must still match a full redraw afterwards.
            case 6: name = "delete"; canvas->deleteLayer(); break;
            case 7: name = "duplicate"; canvas->duplicateLayer(); break;
            case 8: name = "move"; canvas->moveLayer(pick(layers)); break;
            case 9: name = "merge down"; canvas->mergeLayerDown(); break;
            // Hides the layer one time in three, so layers are more often shown than hidden.
            case 10: name = "visibility"; canvas->setLayerVisible(pick(3) == 0 ? false : true); break;
            case 11: name = "opacity"; canvas->setLayerOpacity(uniform(0, 1)); break;
            case 12: name = "blend"; canvas->setLayerBlendMode(BlendMode(pick(4))); break;
            case 13: name = "select"; canvas->selectLayer(pick(layers)); break;
            // The name is picked first and then decides the call, so the log tells which clear
            // ran. The cast gives both arms of the conditional the type void.
            case 14: name = pick(4) == 0 ? "clear" : "clear layer"; name == "clear" ? canvas->clear(true) : (void)canvas->clearLayer(); break;
            case 15: name = "undo"; canvas->undo(); break;
            case 16: name = "redo"; canvas->redo(); break;
            }
            log += name + " ";
            if (pick(3) == 0) canvas->takeDuePictures();
            SCOPED_TRACE(log);
            const auto screen = rawPixels(*canvas);
            auto full = std::make_unique<RenderTarget>(canvas->drawableSize(), canvas->colorPixelFormat(), canvas->device());
            canvas->redraw(full.get());
            ASSERT_EQ(screen, full->texture()->getBytes());
            // True at steps 6, 13 and so on up to 69, ten times a seed. The caches go back on
            // afterwards, so the steps between keep testing updates that rely on them.
            if (step % 7 == 6) {
                canvas->layeredRenderer().setCachesEnabled(false);
                canvas->redraw();
                ASSERT_EQ(rawPixels(*canvas), screen) << "caches off";
                canvas->layeredRenderer().setCachesEnabled(true);
                ASSERT_LE(reference::maxDifference(screen, referenceScreen()), int(canvas->layers().layers.size()) + 1);
            }
        }
    }
}

}  // namespace
