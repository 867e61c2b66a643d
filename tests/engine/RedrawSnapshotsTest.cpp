// The screen target after painting, undo, redo and clears must hold exactly the bytes of a
// full redraw of the record, whether the canvas drew the samples together, started a redraw
// from one of its snapshots or replayed everything.
#include "EngineFixture.h"
#include "DotCounter.h"
#include "Eraser.h"

#include <random>

namespace {

class RedrawSnapshotsTest : public EngineTest {
protected:
    // The record redrawn from a blank target of its own, under the screen's viewport.
    static std::vector<uint8_t> fullRedraw(Canvas& canvas) {
        RenderTarget reference(canvas.drawableSize(), canvas.colorPixelFormat(), canvas.device());
        reference.setZoom(canvas.zoom());
        reference.setScale(canvas.scale());
        reference.setContentOffset(canvas.contentOffset());
        canvas.redraw(&reference);
        return reference.texture()->getBytes();
    }

    // Draws the elements into a blank target of the screen's size under the screen's viewport.
    static std::vector<uint8_t> drawn(Canvas& canvas, const std::vector<RedrawSnapshots::Element>& elements) {
        RenderTarget reference(canvas.drawableSize(), canvas.colorPixelFormat(), canvas.device());
        reference.setZoom(canvas.zoom());
        reference.setScale(canvas.scale());
        reference.setContentOffset(canvas.contentOffset());
        reference.resize(canvas.drawableSize());
        reference.beginCommands();
        reference.clearContents();
        for (const auto& element : elements) element->draw(&reference);
        reference.submitCommands();
        return reference.texture()->getBytes();
    }

    // Every picture the canvas holds under the screen's viewport whose strokes still have the
    // dots they were drawn with shows exactly its elements drawn from blank.
    static void expectPicturesTrue(Canvas& canvas) {
        const auto key = canvas.screenPictureKey();
        ASSERT_TRUE(key);
        for (const RedrawSnapshots::Snapshot* picture : canvas.redrawSnapshots().pictures()) {
            bool current = picture->key == *key;
            for (size_t i = 0; current && i < picture->elements.size(); ++i)
                current = !picture->strips[i] || (picture->strips[i]->dotsVersion() == picture->versions[i] &&
                                                  !picture->strips[i]->brush.expired());
            if (!current) continue;
            EXPECT_EQ(picture->texture->getBytes(), drawn(canvas, picture->elements))
                << "the picture of " << picture->elements.size() << " elements";
        }
    }

    static std::vector<uint8_t> image() {
        gpu::DecodedImage picture{24, 16, std::vector<uint8_t>(24 * 16 * 4)};
        for (size_t i = 0; i < picture.rgba.size(); i += 4)
            picture.rgba[i] = uint8_t(i * 7), picture.rgba[i + 1] = 90, picture.rgba[i + 2] = uint8_t(i), picture.rgba[i + 3] = 200;
        return gpu::encodePNG(picture);
    }
};

TEST_F(RedrawSnapshotsTest, ARandomMixOfEditsAlwaysShowsTheFullRedraw) {
    auto canvas = makeCanvas(160, 120, 1);
    const std::string fixtures = INKVALE_TEST_FIXTURES;
    // Fixed, turned-ahead and randomly turned textured dots, a plain pen and an eraser.
    auto pen = canvas->defaultBrush();
    pen->pointSize = 6;
    pen->setOpacity(0.8);
    auto ahead = canvas->registerBrushFromFile<Brush>(std::nullopt, fixtures + "/square.png");
    ahead->pointSize = 9;
    ahead->pointStep = 2;
    ahead->setRotation(Rotation::aheadAngle());
    ahead->setColor({0.2, 0.6, 0.9, 1});
    auto random = canvas->registerBrushFromFile<Brush>(std::nullopt, fixtures + "/dot.png");
    random->pointSize = 12;
    random->pointStep = 3;
    random->setRotation(Rotation::randomAngle());
    random->setColor({0.9, 0.3, 0.1, 1});
    auto eraser = canvas->registerBrush<Eraser>(std::string("Eraser"), std::optional<std::string>());
    eraser->pointSize = 10;
    eraser->setOpacity(0.7);
    const std::shared_ptr<Brush> brushes[] = {pen, ahead, random, eraser};
    const auto stamp = canvas->makeTexture(image(), std::nullopt)->id;

    std::mt19937 rng(15);
    auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng); };
    size_t undos = 0, redos = 0, clears = 0, strokes = 0, zooms = 0, rebuilds = 0;
    for (int step = 0; step < 480; ++step) {
        const double roll = uniform(0, 1);
        std::string what;
        if (roll < 0.42) {
            what = "stroke";
            brushes[rng() % 4]->makeCurrent();
            CGPoint p{uniform(0, 160), uniform(0, 120)};
            canvas->touchesBegan({finger(p.x, p.y)});
            const int samples = 2 + int(rng() % 14);
            for (int i = 0; i < samples; ++i) {
                p = {p.x + uniform(-9, 9), p.y + uniform(-9, 9)};
                canvas->touchesMoved({finger(p.x, p.y)});
            }
            canvas->touchesEnded({finger(p.x, p.y)});
            ++strokes;
        } else if (roll < 0.50) {
            what = "stamp";
            canvas->placeChartlet({uniform(0, 160), uniform(0, 120)}, {uniform(8, 40), uniform(8, 30)}, stamp,
                                  uniform(-3, 3), rng() % 3 == 0);
            if (rng() % 2) canvas->data().closeCurrentElement();
        } else if (roll < 0.74) {
            what = "undo";
            undos += canvas->undo();
        } else if (roll < 0.95) {
            what = "redo";
            redos += canvas->redo();
        } else if (roll < 0.962) {
            what = "clear";
            canvas->clear(true);
            ++clears;
        } else if (roll < 0.985) {
            // A stroke's dots made anew with another turn (as a brush picked again with another
            // rotation, then a redraw for another window, would make them): a picture that
            // holds the stroke's old dots no longer stands for it.
            what = "rebuild";
            std::vector<LineStrip*> strips;
            for (auto& element : canvas->data().elements)
                if (auto* strip = dynamic_cast<LineStrip*>(element.get());
                    strip && (strip->brush.lock() == ahead || strip->brush.lock() == random))
                    strips.push_back(strip);
            if (!strips.empty()) {
                // One of the oldest strokes: the ones the pictures hold.
                LineStrip* strip = strips[rng() % std::min<size_t>(strips.size(), 6)];
                auto owner = strip->brush.lock();
                const Rotation before = owner->rotation();
                owner->setRotation(Rotation::fixedAngle(uniform(-3, 3)));
                strip->rebuildVertexBuffer(owner->rotation());
                owner->setRotation(before);
                canvas->redraw();
                ++rebuilds;
            }
        } else {
            what = "viewport";
            const double scale = canvas->scale() == 1 ? 1.5 : 1;
            canvas->setZoom(scale);
            canvas->setScale(scale);
            canvas->setContentOffset({scale == 1 ? 0 : uniform(0, 40), scale == 1 ? 0 : uniform(0, 30)});
            canvas->redraw();
            ++zooms;
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
        canvas->data().closeCurrentElement();
        // Mostly idle after a step, as a person pauses; sometimes the next step comes first.
        if (rng() % 4 != 0) canvas->takeDuePictures();
        ASSERT_EQ(rawPixels(*canvas), fullRedraw(*canvas));
    }
    // The mix did what it is for.
    EXPECT_GT(strokes, 120u);
    EXPECT_GT(undos, 60u);
    EXPECT_GT(redos, 20u);
    EXPECT_GT(clears, 3u);
    EXPECT_GT(zooms, 3u);
    EXPECT_GT(rebuilds, 3u);
    EXPECT_GT(canvas->redrawSnapshots().count(), 0u);
}

// Pictures due when an element closed are not taken once the next stroke has begun: a
// picture of the drawing "as it stands" would hold part of that stroke, and undoing the stroke
// would swap that picture in and leave the part on screen. A stroke is open from the touch
// that begins it, and lines drawn without touches (a shape, a script) until their element closes.
TEST_F(RedrawSnapshotsTest, NoPictureIsTakenWhileAStrokeIsOpen) {
    struct Case {
        const char* label;
        void (*begin)(Canvas&);
        void (*paint)(Canvas&);
        void (*end)(Canvas&);
    };
    const Case cases[] = {
        {"touches", [](Canvas& c) { c.touchesBegan({finger(10, 60)}); },
         [](Canvas& c) { c.touchesMoved({finger(50, 70)}), c.touchesMoved({finger(90, 60)}); },
         [](Canvas& c) { c.touchesMoved({finger(110, 80)}), c.touchesEnded({finger(110, 80)}); }},
        {"lines without touches", [](Canvas& c) { c.drawLines(c.currentBrush()->lineSegments(CGPoint{10, 60}, CGPoint{50, 70}, 1.0)); },
         [](Canvas& c) { c.drawLines(c.currentBrush()->lineSegments(CGPoint{50, 70}, CGPoint{90, 60}, 1.0)); },
         [](Canvas& c) { c.data().closeCurrentElement(); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.label);
        auto canvas = makeCanvas(120, 90, 1);
        canvas->redraw();
        canvas->defaultBrush()->pointSize = 6;
        stroke(*canvas, {{10, 10}, {60, 30}, {110, 10}});
        ASSERT_TRUE(canvas->picturesDue());
        const size_t before = canvas->redrawSnapshots().count();

        each.begin(*canvas);
        EXPECT_FALSE(canvas->takeDuePictures()) << "taken as the stroke began";
        each.paint(*canvas);
        EXPECT_FALSE(canvas->takeDuePictures()) << "taken while the stroke paints";
        EXPECT_EQ(canvas->redrawSnapshots().count(), before);
        each.end(*canvas);
        EXPECT_TRUE(canvas->takeDuePictures());

        ASSERT_TRUE(canvas->undo());
        EXPECT_EQ(rawPixels(*canvas), fullRedraw(*canvas)) << "the undone stroke is partly on screen";
    }
}

TEST_F(RedrawSnapshotsTest, UndoAndRedoReplayOnlyWhatFollowsTheNearestSnapshot) {
    auto canvas = makeCanvas(120, 90, 1);
    canvas->redraw();  // the viewport of the drawing's redraws
    canvas->defaultBrush()->pointSize = 4;
    for (int s = 0; s < 200; ++s) {
        stroke(*canvas, {{10.0 + s % 50, 10.0 + s % 40}, {30.0 + s % 60, 50}, {80, 20.0 + s % 30}});
        EXPECT_EQ(canvas->redrawSnapshots().count(), std::min<size_t>(s / 32, 4) + std::min<size_t>(s, 2))
            << "a picture taken while painting, before the canvas was idle";
        ASSERT_TRUE(canvas->picturesDue());
        ASSERT_TRUE(canvas->takeDuePictures());
        EXPECT_FALSE(canvas->takeDuePictures()) << "nothing new is due";
    }
    ASSERT_EQ(canvas->data().elements.size(), 200u);
    // The spaced pictures, and the drawing as it stands and as it stood before its last stroke.
    const size_t held = RedrawSnapshots::kMaxSnapshots + RedrawSnapshots::kMaxRecent;
    EXPECT_EQ(canvas->redrawSnapshots().count(), held);
    EXPECT_EQ(canvas->redrawSnapshots().bytes(), held * 120 * 90 * 4);

    // A stroke left open is not idle: nothing is taken until it closes.
    canvas->touchesBegan({finger(20, 20)});
    canvas->touchesMoved({finger(40, 30)});
    EXPECT_FALSE(canvas->picturesDue());
    EXPECT_FALSE(canvas->takeDuePictures());
    canvas->touchesEnded({finger(40, 30)});
    EXPECT_TRUE(canvas->takeDuePictures());

    // Undoing the stroke just painted, and redoing it, swaps pictures.
    uint64_t before = dotCounter::total();
    ASSERT_TRUE(canvas->undo());
    ASSERT_TRUE(canvas->redo());
    EXPECT_EQ(dotCounter::total(), before) << "undo of the last stroke after idle replayed dots";
    EXPECT_EQ(rawPixels(*canvas), fullRedraw(*canvas));

    // A second undo in a row starts from the nearest spaced picture.
    uint64_t all = 0;
    for (auto& element : canvas->data().elements) all += static_cast<LineStrip&>(*element).dots().size();
    ASSERT_TRUE(canvas->undo());
    before = dotCounter::total();
    ASSERT_TRUE(canvas->undo());
    EXPECT_GT(dotCounter::total(), before);
    EXPECT_LT(dotCounter::total() - before, all / 4) << "undo replayed the whole drawing";
    EXPECT_EQ(rawPixels(*canvas), fullRedraw(*canvas));
    ASSERT_TRUE(canvas->redo());
    ASSERT_TRUE(canvas->redo());
    EXPECT_EQ(rawPixels(*canvas), fullRedraw(*canvas));

    // A stroke painted after an undo cuts the redo line: the picture kept of the undone
    // stroke for redoing it can never be shown again, and goes.
    ASSERT_TRUE(canvas->undo());
    canvas->takeDuePictures();
    // The spaced pictures, the drawing as it stands, and the one kept for redo.
    EXPECT_EQ(canvas->redrawSnapshots().count(), RedrawSnapshots::kMaxSnapshots + 2);
    stroke(*canvas, {{12, 12}, {70, 60}});
    EXPECT_TRUE(canvas->takeDuePictures());
    EXPECT_EQ(canvas->redrawSnapshots().count(), held) << "two recent pictures, none kept for redo";
    EXPECT_EQ(rawPixels(*canvas), fullRedraw(*canvas));

    // Without snapshots the same redraw replays everything, to the same bytes.
    all = 0;
    for (auto& element : canvas->data().elements) all += static_cast<LineStrip&>(*element).dots().size();
    const auto fast = rawPixels(*canvas);
    canvas->setRedrawSnapshotsEnabled(false);
    const uint64_t full = dotCounter::total();
    canvas->redraw();
    EXPECT_EQ(dotCounter::total() - full, all);
    EXPECT_EQ(rawPixels(*canvas), fast);
}

// Stepping back and forth (undo then redo, a clear then undoing it) trades the screen's picture
// for the one it showed before, so the step replays nothing; a stroke whose dots were made anew
// in between, with or without a redraw, is drawn again instead.
TEST_F(RedrawSnapshotsTest, SteppingBackAndForthSwapsPicturesUnlessDotsWereMadeAnew) {
    enum class Step { undo, redo, clear, remakeOldest, remakeNewest, idle, paint };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<bool> replaysNothing;  // per step: no dot replayed
    };
    using enum Step;
    const Case cases[] = {
        {"undo then redo", {undo, redo, undo, redo}, {false, true, true, true}},
        {"clear then undo it", {clear, undo, clear, undo}, {true, true, true, true}},
        {"redo the undone clear", {clear, undo, redo, undo}, {true, true, true, true}},
        {"undos in a row, then redos", {undo, undo, undo, redo, redo, redo}, {false, false, false, true, false, false}},
        {"dots of the undone stroke made anew", {undo, remakeNewest, redo}, {false, true, false}},
        {"dots made anew with no redraw, then undo", {remakeOldest, undo, redo}, {true, false, false}},
        {"dots made anew under a cleared drawing", {clear, remakeOldest, undo}, {true, true, false}},
        // Idle, the canvas keeps the drawing as it stands and as it stood before the last stroke
        // (the strokes above are painted with no pause between them).
        {"undo of the stroke just painted, after idle", {idle, paint, idle, undo, redo, undo},
         {true, false, true, true, true, true}},
        {"undo of a stroke painted with no pause after the one before", {idle, paint, paint, undo, redo},
         {true, false, false, false, true}},
        {"a stroke painted after an undo, then undone", {undo, idle, paint, idle, undo, redo},
         {false, true, false, true, true, true}},
        {"dots made anew after idle, then undo", {idle, paint, idle, remakeOldest, undo, redo},
         {true, false, true, true, false, false}},
        {"dots made anew, idle, then undo", {idle, paint, remakeOldest, idle, undo}, {true, false, true, true, false}},
        {"undos in a row after idle", {idle, paint, idle, undo, idle, undo, redo, redo},
         {true, false, true, true, true, false, true, false}},
    };
    const std::string fixtures = INKVALE_TEST_FIXTURES;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto canvas = makeCanvas(120, 90, 1);
        canvas->redraw();
        auto square = canvas->registerBrushFromFile<Brush>(std::nullopt, fixtures + "/square.png");
        square->pointSize = 9;
        square->pointStep = 3;
        square->setRotation(Rotation::fixedAngle(0.2));
        square->makeCurrent();
        for (int s = 0; s < 70; ++s)
            stroke(*canvas, {{10.0 + s % 50, 10.0 + s % 40}, {30.0 + s % 60, 50}, {80, 20.0 + s % 30}});
        canvas->screenTarget()->drawDeferred();  // the last samples are painting, not a replay
        // Remakes the dots of a stroke under another turn, as a redraw for another window would.
        auto remake = [&](LineStrip& strip) {
            square->setRotation(Rotation::fixedAngle(1.1));
            strip.rebuildVertexBuffer(square->rotation());
            square->setRotation(Rotation::fixedAngle(0.2));
        };
        auto& data = canvas->data();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            const uint64_t before = dotCounter::total();
            switch (c.steps[i]) {
                case undo: ASSERT_TRUE(canvas->undo()); break;
                case redo: ASSERT_TRUE(canvas->redo()); break;
                case clear: canvas->clear(true); break;
                case remakeOldest: {
                    auto& elements = data.elements.empty() ? data.clearedElements.back() : data.elements;
                    remake(static_cast<LineStrip&>(*elements.front()));
                    break;
                }
                case remakeNewest: remake(static_cast<LineStrip&>(*data.undoArray.back())); break;
                case idle: canvas->takeDuePictures(); break;
                case paint:
                    stroke(*canvas, {{15, 70}, {60, 20}, {100, 75}});
                    canvas->screenTarget()->drawDeferred();
                    break;
            }
            EXPECT_EQ(dotCounter::total() == before, c.replaysNothing[i]);
            // Dots made anew are not drawn until a redraw; idle draws nothing.
            if (c.steps[i] != remakeOldest && c.steps[i] != idle) EXPECT_EQ(rawPixels(*canvas), fullRedraw(*canvas));
        }
    }
}

// Where an element can change the screen: every pixel a stroke, a stamp or an eraser changes
// lies inside the regions found from its boxes, under any viewport, off the edge too.
TEST_F(RedrawSnapshotsTest, EveryPixelAnElementChangesLiesInItsRegions) {
    struct Case {
        const char* name;
        double zoom;
        CGPoint offset;
        void (*add)(Canvas&, const std::string& stamp);
    };
    const Case cases[] = {
        {"a thin stroke", 1, {}, [](Canvas& c, const std::string&) { stroke(c, {{20, 20}, {60, 35}, {70, 80}}); }},
        {"large square dots at random angles", 1, {},
         [](Canvas& c, const std::string&) {
             c.brush("square")->makeCurrent();
             stroke(c, {{150, 30}, {170, 60}, {140, 110}});
         }},
        {"the eraser over strokes", 1, {},
         [](Canvas& c, const std::string&) {
             c.brush("Eraser")->makeCurrent();
             stroke(c, {{30, 100}, {100, 60}, {180, 100}});
         }},
        {"a stroke off the edge", 1, {}, [](Canvas& c, const std::string&) { stroke(c, {{-30, 140}, {20, 120}, {60, 180}}); }},
        {"a stroke wholly off the canvas", 1, {}, [](Canvas& c, const std::string&) { stroke(c, {{-80, -60}, {-20, -30}}); }},
        {"a turned stamp", 1, {},
         [](Canvas& c, const std::string& stamp) { c.placeChartlet({120, 70}, {50, 24}, stamp, 0.7, false); }},
        {"a group of stamps far apart", 1, {},
         [](Canvas& c, const std::string& stamp) {
             c.placeChartlet({20, 20}, {16, 30}, stamp, -2.1, true);
             c.placeChartlet({180, 130}, {30, 12}, stamp, 1.2, true);
             c.data().closeCurrentElement();
         }},
        {"a stroke zoomed in and scrolled", 1.7, {30, 24},
         [](Canvas& c, const std::string&) {
             c.brush("square")->makeCurrent();
             stroke(c, {{60, 40}, {90, 70}, {120, 50}});
         }},
        {"a stamp zoomed out", 0.6, {},
         [](Canvas& c, const std::string& stamp) { c.placeChartlet({150, 100}, {40, 40}, stamp, 0.3, false); }},
    };
    const std::string fixtures = INKVALE_TEST_FIXTURES;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto canvas = makeCanvas(200, 150, 2);
        canvas->setZoom(c.zoom);
        canvas->setScale(c.zoom);
        canvas->setContentOffset(c.offset);
        canvas->redraw();
        auto square = canvas->registerBrushFromFile<Brush>(std::string("square"), fixtures + "/square.png");
        square->pointSize = 14;
        square->pointStep = 5;
        square->setRotation(Rotation::randomAngle());
        auto eraser = canvas->registerBrush<Eraser>(std::string("Eraser"), std::optional<std::string>());
        eraser->pointSize = 12;
        eraser->setOpacity(0.6);
        const auto stamp = canvas->makeTexture(image(), std::nullopt)->id;
        canvas->defaultBrush()->pointSize = 5;
        // Something under it all for the eraser to take away.
        for (int s = 0; s < 6; ++s) stroke(*canvas, {{10.0, 15.0 + 24 * s}, {190.0, 25.0 + 22 * s}});
        canvas->defaultBrush()->makeCurrent();
        const auto before = fullRedraw(*canvas);
        const size_t from = canvas->data().elements.size();
        c.add(*canvas, stamp);
        canvas->data().closeCurrentElement();
        ASSERT_EQ(canvas->data().elements.size(), from + 1);
        const auto after = fullRedraw(*canvas);
        const int width = int(canvas->drawableSize().width), height = int(canvas->drawableSize().height);
        for (int tile : {1, 7, RedrawSnapshots::kTileSize}) {
            SCOPED_TRACE("tiles of " + std::to_string(tile));
            const auto regions =
                RedrawSnapshots::touchedRegions(*canvas->screenTarget(), canvas->data().elements, from, from + 1, tile);
            ASSERT_TRUE(regions);
            std::vector<uint8_t> inside(size_t(width) * size_t(height), 0);
            size_t area = 0;
            for (const gpu::Region& r : *regions) {
                ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= width && r.y + r.height <= height) << "outside the screen";
                for (int y = r.y; y < r.y + r.height; ++y)
                    for (int x = r.x; x < r.x + r.width; ++x) {
                        EXPECT_EQ(inside[size_t(y) * width + x], 0) << "regions overlap at " << x << "," << y;
                        inside[size_t(y) * width + x] = 1;
                        ++area;
                    }
            }
            int changed = 0, outside = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const size_t at = (size_t(y) * width + x) * 4;
                    if (std::equal(before.begin() + at, before.begin() + at + 4, after.begin() + at)) continue;
                    ++changed;
                    if (!inside[size_t(y) * width + x] && outside++ < 3) {
                        ADD_FAILURE() << "changed outside at " << x << "," << y;
                    }
                }
            EXPECT_EQ(outside, 0);
            if (std::string(c.name) == "a stroke wholly off the canvas") {
                EXPECT_EQ(changed, 0);
                EXPECT_EQ(area, 0u);
            } else {
                EXPECT_GT(changed, 0) << "the case draws nothing";
                EXPECT_LT(area, size_t(width) * height * 3 / 4) << "regions as large as the screen";
            }
        }
    }
}

// After every step the canvas is idle and brings its older recent picture up to date by copying
// only the tiles the elements since touched: each picture must still show exactly its
// elements, and undoing to it and redoing must give the bytes of a full redraw.
TEST_F(RedrawSnapshotsTest, PicturesBroughtUpToDateByRegionsShowTheirElements) {
    enum class Step { pen, square, eraser, offEdge, stamp, stamps, clear, undoClear, zoom, unzoom, rename, addLayer, deleteLayer, undo, redo };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    using enum Step;
    const Case cases[] = {
        {"strokes here and there", {pen, square, pen, pen, square, pen, undo, pen, pen}},
        {"strokes off the edge", {offEdge, pen, offEdge, offEdge, square, offEdge}},
        {"the eraser", {pen, square, eraser, pen, eraser, eraser, undo, redo, eraser}},
        {"stamps alone and grouped", {stamp, pen, stamps, stamp, stamps, pen, stamp}},
        {"a clear, strokes, the clear undone", {pen, square, pen, clear, pen, pen, square, undo, undo, undo, undoClear, pen, pen}},
        {"a viewport change between strokes", {pen, square, zoom, pen, square, pen, pen, pen, unzoom, pen, pen, square, pen, pen}},
        {"an element that cannot tell what it touches", {pen, rename, square, pen, rename, pen, pen}},
        {"a layer added, painted on, and taken back", {pen, square, pen, addLayer, pen, square, deleteLayer, pen, undo, undo, undo, undo, undo, pen, pen, square}},
    };
    const std::string fixtures = INKVALE_TEST_FIXTURES;
    const int width = 400, height = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t partial = 0;  // idle steps that copied some tiles, not the whole screen
        auto canvas = makeCanvas(width / 2, height / 2, 2);
        canvas->redraw();
        auto squares = canvas->registerBrushFromFile<Brush>(std::string("square"), fixtures + "/square.png");
        squares->pointSize = 12;
        squares->pointStep = 4;
        squares->setRotation(Rotation::randomAngle());
        squares->setColor({0.2, 0.6, 0.9, 0.8});
        auto rubber = canvas->registerBrush<Eraser>(std::string("Eraser"), std::optional<std::string>());
        rubber->pointSize = 10;
        rubber->setOpacity(0.7);
        canvas->defaultBrush()->pointSize = 4;
        const auto stampID = canvas->makeTexture(image(), std::nullopt)->id;
        std::mt19937 rng(7);
        auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng); };
        auto wander = [&](CGPoint p, int samples) {
            canvas->touchesBegan({finger(p.x, p.y)});
            for (int i = 0; i < samples; ++i) {
                p = {p.x + uniform(-12, 12), p.y + uniform(-12, 12)};
                canvas->touchesMoved({finger(p.x, p.y)});
            }
            canvas->touchesEnded({finger(p.x, p.y)});
        };
        auto somewhere = [&] { return CGPoint{uniform(10, width / 2 - 10), uniform(10, height / 2 - 10)}; };
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            switch (c.steps[i]) {
                case pen: canvas->defaultBrush()->makeCurrent(), wander(somewhere(), 6); break;
                case square: squares->makeCurrent(), wander(somewhere(), 5); break;
                case eraser: rubber->makeCurrent(), wander(somewhere(), 8); break;
                case offEdge: {
                    canvas->defaultBrush()->makeCurrent();
                    const bool left = rng() % 2;
                    wander({left ? -6.0 : width / 2 + 6.0, uniform(0, height / 2)}, 4);
                    stroke(*canvas, {{uniform(0, width / 2), -8}, {uniform(0, width / 2), 20}});
                    break;
                }
                case stamp: canvas->placeChartlet(somewhere(), {uniform(8, 40), uniform(8, 30)}, stampID, uniform(-3, 3), false); break;
                case stamps:
                    canvas->placeChartlet(somewhere(), {20, 14}, stampID, uniform(-3, 3), true);
                    canvas->placeChartlet(somewhere(), {12, 26}, stampID, uniform(-3, 3), true);
                    canvas->data().closeCurrentElement();
                    break;
                case clear: canvas->clear(true); break;
                case undoClear: ASSERT_TRUE(canvas->undo()); break;
                case zoom:
                    canvas->setZoom(1.5), canvas->setScale(1.5), canvas->setContentOffset({25, 15});
                    canvas->redraw();
                    break;
                case unzoom:
                    canvas->setZoom(1), canvas->setScale(1), canvas->setContentOffset({});
                    canvas->redraw();
                    break;
                case rename: ASSERT_TRUE(canvas->renameLayer("Sheet " + std::to_string(i))); break;
                case addLayer: ASSERT_TRUE(canvas->addLayer()); break;
                case deleteLayer: ASSERT_TRUE(canvas->deleteLayer()); break;
                case undo: ASSERT_TRUE(canvas->undo()); break;
                case redo: ASSERT_TRUE(canvas->redo()); break;
            }
            const uint64_t copied = canvas->pictureTexelsCopied();
            canvas->takeDuePictures();
            const uint64_t now = canvas->pictureTexelsCopied() - copied;
            if (now > 0 && now < uint64_t(width) * height) ++partial;
            ASSERT_EQ(rawPixels(*canvas), fullRedraw(*canvas));
            expectPicturesTrue(*canvas);
            // Now and then the step just taken is undone (to the picture from before it) and redone.
            if (i % 4 == 3 && canvas->data().canUndo()) {
                ASSERT_TRUE(canvas->undo());
                ASSERT_EQ(rawPixels(*canvas), fullRedraw(*canvas)) << "undone";
                ASSERT_TRUE(canvas->redo());
                ASSERT_EQ(rawPixels(*canvas), fullRedraw(*canvas)) << "redone";
            }
        }
        // Everything undone, then redone, one step at a time.
        size_t undone = 0;
        while (canvas->undo()) {
            ++undone;
            ASSERT_EQ(rawPixels(*canvas), fullRedraw(*canvas)) << "undo " << undone;
        }
        while (canvas->redo()) ASSERT_EQ(rawPixels(*canvas), fullRedraw(*canvas)) << "redo";
        EXPECT_GT(partial, 1u) << "pictures were copied whole";
    }
}

}  // namespace
