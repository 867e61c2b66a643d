// applyBrush on a headless canvas: which brush becomes current and how it is set up.
#include "EngineFixture.h"
#include "Eraser.h"
#include "SketchPad/View/ApplyBrush.h"
#include "core/Log.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Gives each test a fresh canvas and collects the log lines written while it runs. applyBrush
// returns nothing the tests look at, so they judge it by the canvas's current brush, its
// registered brushes and textures, and these lines.
class ApplyBrushTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        canvas = makeCanvas();
        // The sink stores its own copy of each line, because a string_view does not own its text.
        // It captures this fixture, so TearDown has to put the previous sink back before the
        // fixture is destroyed.
        previousSink = platform::setLogSink([this](std::string_view line) { logged.emplace_back(line); });
    }
    void TearDown() override { platform::setLogSink(previousSink); }

    Brush& defaultPen() { return *canvas->defaultBrush(); }

    // Builds the choice a picker would hand over. Both lookups use at(), so a wrong category or
    // index throws instead of testing some other brush.
    static std::shared_ptr<BrushSelectedModel> picked(BrushCategories category, size_t index) {
        return std::make_shared<BrushSelectedModel>(category, brushCatalog().at(category).at(index));
    }
    // A catalog-shaped entry whose texture file is `path`.
    static std::shared_ptr<BrushSelectedModel> pickedFile(const std::string& path) {
        auto detail = std::make_shared<const BrushDetailModel>("Broken", fileURLWithPath(path), 15, 5, 100, 3, 0.1, 1,
                                                               false, false, Rotation::aheadAngle());
        return std::make_shared<BrushSelectedModel>(BrushCategories::texture, detail);
    }

    const platform::Color red{1, 0, 0, 1};
    std::shared_ptr<Canvas> canvas;
    std::vector<std::string> logged;
    platform::LogSink previousSink;
};

// Picks each tool twice with different settings. The second pick must find the brush registered by
// the first and overwrite its size, opacity, colour and spacing, without adding another brush or
// texture.
TEST_F(ApplyBrushTest, PencilAndCrayonRegisterATexturedBrushOnceAndReuseIt) {
    // The entry's spacing, or a quarter of the size when that is closer.
    struct Row {
        BrushSelectionType type;
        const char* label;
        double size, step, forceSensitive, forceOnTap;
    };
    // Expected steps are min(spacing, size / 4), with spacings of 2 for the pencil and 10 for the
    // crayon. Size 12 gives min(2, 3) = 2 and size 5 gives min(2, 1.25) = 1.25; crayon size 60
    // gives min(10, 15) = 10 and size 12 gives min(10, 3) = 3.
    const Row rows[] = {
        {BrushSelectionType::pencil, "pencil", 12, 2, 0.3, 1},
        {BrushSelectionType::pencil, "small pencil", 5, 1.25, 0.3, 1},
        {BrushSelectionType::crayon, "crayon", 60, 10, 1.0, 0.5},
        {BrushSelectionType::crayon, "small crayon", 12, 3, 1.0, 0.5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // A new canvas for each row keeps the count honest: on a shared one the small pencil would
        // reuse the pencil row's brush, and the check for exactly one more brush would fail.
        canvas = makeCanvas();
        const BrushChoice choice{row.type, nullptr, row.size, 0.6, red};
        const size_t before = canvas->registeredBrushes().size(), textures = canvas->textures().size();
        // Size, opacity and colour differ from the row's choice, so a value left over from this
        // first pick shows up in the checks below.
        applyBrush(*canvas, {row.type, nullptr, 30, 0.2, platform::Color::white()});
        auto first = canvas->currentBrush();
        // Moves the current brush away, so the second pick has to make the textured brush current
        // again by itself.
        defaultPen().makeCurrent();
        applyBrush(*canvas, choice);
        auto second = canvas->currentBrush();
        ASSERT_TRUE(first && second);
        // The second pick takes the brush of the first and sets it up anew.
        EXPECT_EQ(first, second);
        EXPECT_EQ(canvas->registeredBrushes().size(), before + 1);
        EXPECT_EQ(canvas->textures().size(), textures + 1);
        EXPECT_EQ(canvas->registeredBrushes().back(), second);
        EXPECT_TRUE(second->textureID().has_value());
        EXPECT_TRUE(second->texture());
        EXPECT_EQ(second->opacity(), 0.6);
        EXPECT_EQ(second->pointSize, row.size);
        EXPECT_DOUBLE_EQ(second->pointStep, row.step);
        EXPECT_EQ(second->rotation(), Rotation::randomAngle());
        EXPECT_EQ(second->forceSensitive, row.forceSensitive);
        EXPECT_EQ(second->forceOnTap, row.forceOnTap);
        EXPECT_EQ(second->color(), red);
    }
    EXPECT_TRUE(logged.empty());
}

// Checks that a catalog brush is spaced by its entry alone, without the quarter-of-size limit of
// pencil and crayon: chalk 6 at size 10 keeps its 5, although a quarter would be 2.5. Patterns add
// to their spacing as the size grows.
TEST_F(ApplyBrushTest, CatalogBrushesTakeTheEntrysSpacingAndPatternsGrowWithSize) {
    struct Row {
        BrushCategories category;
        size_t index;
        double size;
        double step;
        Rotation rotation;
    };
    // Pattern steps are the spacing of 30 plus 0.4 of the size: 30 + 20 = 50 at size 50, and 30 +
    // 4 = 34 at size 10. The other rows repeat the entry's spacing unchanged.
    const Row rows[] = {
        {BrushCategories::pattern, 0, 50, 50, Rotation::aheadAngle()},
        {BrushCategories::pattern, 7, 10, 34, Rotation::aheadAngle()},
        {BrushCategories::splash, 2, 50, 10, Rotation::aheadAngle()},
        {BrushCategories::chalk, 0, 10, 1, Rotation::aheadAngle()},
        {BrushCategories::chalk, 1, 10, 2, Rotation::randomAngle()},
        {BrushCategories::chalk, 6, 10, 5, Rotation::aheadAngle()},
        {BrushCategories::texture, 3, 40, 20, Rotation::aheadAngle()},
    };
    for (const auto& row : rows) {
        auto choice = picked(row.category, row.index);
        SCOPED_TRACE(choice->brushDetail->name + " at " + std::to_string(row.size));
        applyBrush(*canvas, {BrushSelectionType::brush, choice, row.size, 0.8, red});
        auto brush = canvas->currentBrush();
        // The texture's absolute URL serves as its identifier. A mismatch ends the test, since the
        // settings below would then belong to another brush.
        ASSERT_EQ(brush->textureID(), choice->brushDetail->brushUrl.absoluteString());
        EXPECT_EQ(brush->pointStep, row.step);
        EXPECT_EQ(brush->pointSize, row.size);
        EXPECT_EQ(brush->opacity(), 0.8);
        EXPECT_EQ(brush->rotation(), row.rotation);
        EXPECT_EQ(brush->forceSensitive, 0.2);
        EXPECT_EQ(brush->color(), red);
        EXPECT_TRUE(brush->texture());
    }
}

// Guards against the canvas filling up as a user switches back and forth: a brush already
// registered has to be found again, whatever size is asked for.
TEST_F(ApplyBrushTest, PickingCatalogBrushesAgainAddsNothing) {
    const auto chalk = picked(BrushCategories::chalk, 1), splash = picked(BrushCategories::splash, 0);
    applyBrush(*canvas, {BrushSelectionType::brush, chalk, 10, 0.5, red});
    applyBrush(*canvas, {BrushSelectionType::brush, splash, 10, 0.5, red});
    // Splash was registered last, so chalk's brush is the one before it. It is kept to compare by
    // pointer at the end.
    const auto chalkBrush = canvas->registeredBrushes().at(canvas->registeredBrushes().size() - 2);
    const size_t brushes = canvas->registeredBrushes().size(), textures = canvas->textures().size();
    // Even rounds pick chalk and odd ones splash, at sizes 10 to 29, each followed by the crayon.
    // That makes 40 picks, of which only the first crayon may register anything.
    for (int i = 0; i < 20; ++i) {
        applyBrush(*canvas, {BrushSelectionType::brush, i % 2 ? splash : chalk, 10.0 + i, 0.5, red});
        applyBrush(*canvas, {BrushSelectionType::crayon, nullptr, 9, 1, red});
    }
    EXPECT_EQ(canvas->registeredBrushes().size(), brushes + 1);  // the crayon's, once
    EXPECT_EQ(canvas->textures().size(), textures + 1);
    applyBrush(*canvas, {BrushSelectionType::brush, chalk, 33, 0.25, platform::Color::white()});
    EXPECT_EQ(canvas->currentBrush(), chalkBrush);
    EXPECT_EQ(chalkBrush->pointSize, 33);
    EXPECT_EQ(chalkBrush->opacity(), 0.25);
    // The crayon picked in between sets its own forceOnTap to 0.5; chalk's brush must still hold
    // the default.
    EXPECT_EQ(chalkBrush->forceOnTap, Brush::kDefaultForceOnTap);
    EXPECT_TRUE(logged.empty());
}

// The pen has no brush of its own: picking it takes the canvas's default brush and changes name,
// step, size, opacity and colour. Force sensitivity and rotation are recorded beforehand, since
// they must come through untouched.
TEST_F(ApplyBrushTest, PenRenamesTheDefaultBrushAndKeepsItsOtherSettings) {
    applyBrush(*canvas, {});  // the start brush: a pencil
    const auto pen = canvas->defaultBrush();
    const double forceSensitive = pen->forceSensitive;
    const Rotation rotation = pen->rotation();
    const size_t registered = canvas->registeredBrushes().size();

    // The second pass shows that picking the pen while it is already current gives the same result
    // and registers nothing.
    for (int i = 0; i < 2; ++i) {
        applyBrush(*canvas, {BrushSelectionType::pen, nullptr, 7, 0.5, red});
        EXPECT_EQ(canvas->currentBrush(), pen);
        EXPECT_EQ(pen->name(), "Pen");
        EXPECT_EQ(pen->pointStep, 0.5);
        EXPECT_EQ(pen->pointSize, 7);
        EXPECT_EQ(pen->opacity(), 0.5);
        EXPECT_EQ(pen->color(), red);
        EXPECT_EQ(pen->forceSensitive, forceSensitive);
        EXPECT_EQ(pen->rotation(), rotation);
        EXPECT_EQ(canvas->registeredBrushes().size(), registered);
    }
}

// Passes red on purpose: the eraser must stay black and keep its default step and zero force
// sensitivity, taking just the size and opacity from the choice.
TEST_F(ApplyBrushTest, EraserSetsOnlySizeAndOpacity) {
    applyBrush(*canvas, {BrushSelectionType::eraser, nullptr, 10, 0.2, red});
    // Counted after the first pick, so the eraser it needs is already registered and the second
    // pick must leave the number alone.
    const size_t registered = canvas->registeredBrushes().size();
    applyBrush(*canvas, {BrushSelectionType::eraser, nullptr, 30, 0.7, red});
    // The cast yields null for a brush of another type, which the assertion below turns into a
    // failure before the pointer is used.
    auto eraser = std::dynamic_pointer_cast<Eraser>(canvas->currentBrush());
    ASSERT_TRUE(eraser);
    EXPECT_EQ(eraser, canvas->registeredBrushes().back());
    EXPECT_EQ(canvas->registeredBrushes().size(), registered);  // one eraser serves every pick
    EXPECT_EQ(eraser->name(), "Eraser");
    EXPECT_FALSE(eraser->textureID().has_value());
    EXPECT_EQ(eraser->pointSize, 30);
    EXPECT_EQ(eraser->opacity(), 0.7);
    EXPECT_EQ(eraser->color(), platform::Color::black());
    EXPECT_EQ(eraser->pointStep, Brush::kDefaultPointStep);
    EXPECT_EQ(eraser->forceSensitive, 0);
}

// A shape choice, and a brush choice with no entry picked, must leave the canvas alone. The crayon
// at size 9 is the baseline; both calls ask for size 40, so settings applied to the current brush
// by mistake would show.
TEST_F(ApplyBrushTest, ShapeAndAnUnpickedBrushChangeNothing) {
    applyBrush(*canvas, {BrushSelectionType::crayon, nullptr, 9, 1, red});
    const auto crayon = canvas->currentBrush();
    const size_t registered = canvas->registeredBrushes().size();
    applyBrush(*canvas, {BrushSelectionType::shape, nullptr, 40, 0.2, platform::Color::white()});
    applyBrush(*canvas, {BrushSelectionType::brush, nullptr, 40, 0.2, platform::Color::white()});
    EXPECT_EQ(canvas->currentBrush(), crayon);
    EXPECT_EQ(canvas->registeredBrushes().size(), registered);
    EXPECT_EQ(crayon->pointSize, 9);
    EXPECT_TRUE(logged.empty());
}

// When a texture cannot be registered, applyBrush must log one line and leave the current brush,
// its size and the registered list as they were. One row has a file that exists but does not
// decode, the other a path with no file.
TEST_F(ApplyBrushTest, ARegistrationErrorIsLoggedAndKeepsThePreviousBrush) {
    struct Row {
        const char* label;
        std::string path;
        std::string description;  // a part of the error's description
    };
    // The empty description matches any text, so for the undecodable file only the length check
    // further down demands some description after the prefix.
    const Row rows[] = {
        {"undecodable", std::string(INKVALE_TEST_FIXTURES) + "/not-a-png.png", ""},
        {"missing", "/nonexistent/brush.png", "/nonexistent/brush.png"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        applyBrush(*canvas, {BrushSelectionType::pencil, nullptr, 6, 1, red});
        const auto pencil = canvas->currentBrush();
        const size_t registered = canvas->registeredBrushes().size();
        // Drops lines from earlier rows and from the pencil pick, so that exactly one line can be
        // expected.
        logged.clear();

        applyBrush(*canvas, {BrushSelectionType::brush, pickedFile(row.path), 40, 0.3, platform::Color::white()});
        EXPECT_EQ(canvas->currentBrush(), pencil);
        EXPECT_EQ(canvas->registeredBrushes().size(), registered);
        EXPECT_EQ(pencil->pointSize, 6);
        ASSERT_EQ(logged.size(), 1u);
        const std::string prefix = "Error while registering brush:  ";
        // rfind with position 0 looks only at the start of the line, which makes this a
        // starts-with check.
        EXPECT_EQ(logged[0].rfind(prefix, 0), 0u) << logged[0];
        EXPECT_GT(logged[0].size(), prefix.size()) << "no description";
        EXPECT_NE(logged[0].find(row.description), std::string::npos) << logged[0];
    }
}

// Paints a real stroke with the choice a new session starts from, then reads the pixels back: the
// ink must lie around y = 40, be black, and be dark enough to see at three sampled columns.
TEST_F(ApplyBrushTest, TheStartBrushPaintsBlackPencilStrokes) {
    applyBrush(*canvas, {});
    ASSERT_EQ(canvas->currentBrush()->pointSize, 5);
    stroke(*canvas, {{10, 40}, {30, 42}, {50, 38}, {70, 41}, {90, 40}});
    const auto pixels = rawPixels(*canvas);
    const auto covered = coverage(pixels, 100, 10);
    EXPECT_GT(covered.count, 60);
    EXPECT_NEAR((covered.minY + covered.maxY) / 2.0, 40, 4);
    for (int x : {30, 50, 70}) {
        int darkest = 0;
        // The samples run between y = 38 and 42, so rows 34 to 46 leave room for the stroke's
        // width. Taking the darkest texel allows for grain in the texture.
        for (int y = 34; y <= 46; ++y) {
            const auto t = texel(pixels, 100, x, y);
            EXPECT_EQ(t[0], 0);  // black: premultiplied colour stays 0
            darkest = std::max(darkest, t[3]);
        }
        EXPECT_GT(darkest, 60) << "x " << x;
    }
}

}  // namespace

namespace {

// A mouse stroke (no pressure) along y = 60 from x = 20 to 380, samples `apart` points apart.
void mouseStroke(Canvas& canvas, int apart) {
    canvas.touchesBegan({{{20, 60}, 0, platform::TouchType::direct}});
    // The 360 points from 20 to 380 divide evenly by the gaps used here, so the last move lands on
    // the end point: 180 moves at 2 apart, 90 at 4 and 60 at 6.
    for (int x = 20 + apart; x <= 380; x += apart) canvas.touchesMoved({{{double(x), 60}, 0, platform::TouchType::direct}});
    canvas.touchesEnded({{{380, 60}, 0, platform::TouchType::direct}});
}

// Along the middle of the stroke, column by column: how many rows hold ink (alpha at least a
// quarter), and the most ink within `band` rows of the path (y = 60).
struct Along {
    std::vector<int> widths, centre;
};
Along along(const std::vector<uint8_t>& pixels, int width, int height, int band) {
    Along result;
    // Leaves out 40 points at either end of the stroke, where its rounded or fading tips would
    // count as thin columns. That gives 280 columns.
    for (int x = 60; x < 340; ++x) {
        int rows = 0, most = 0;
        for (int y = 0; y < height; ++y) {
            const int alpha = pixels[(size_t(y) * width + x) * 4 + 3];
            rows += alpha >= 64;
            if (std::abs(y - 60) <= band) most = std::max(most, alpha);
        }
        result.widths.push_back(rows);
        result.centre.push_back(most);
    }
    return result;
}

}  // namespace

// At their default sizes, with a mouse drawn slowly or fast, the pencil, the crayon and the pen
// draw a line: the path is inked all along and no column is much thinner than the stroke (a
// row of beads or of separate dots has faint waists and gaps between them).
TEST_F(ApplyBrushTest, DefaultStrokesReadAsLinesAlongTheirPath) {
    // Close samples stand for a slow hand and wide ones for a fast hand. Both must give a solid
    // line, so the spacing of the dots cannot depend on how often the mouse reports.
    for (BrushSelectionType type : {BrushSelectionType::pencil, BrushSelectionType::crayon, BrushSelectionType::pen}) {
        for (int apart : {2, 6}) {
            const ToolDefaults defaults = toolDefaults(type);
            SCOPED_TRACE(std::to_string(int(type)) + " at size " + std::to_string(defaults.size) + ", samples " +
                         std::to_string(apart) + " apart");
            auto paper = makeCanvas(400, 120);
            applyBrush(*paper, {type, nullptr, defaults.size, defaults.opacity, platform::Color::black()});
            mouseStroke(*paper, apart);
            // The band around the path is a quarter of the size, cut to a whole number and at
            // least 1, so a size of 5 or of 3 both look one row either side.
            const Along seen = along(rawPixels(*paper), 400, 120, std::max(1, int(defaults.size / 4)));
            double mean = 0;
            for (int w : seen.widths) mean += w;
            mean /= double(seen.widths.size());
            const int thinnest = *std::min_element(seen.widths.begin(), seen.widths.end());
            const int faintest = *std::min_element(seen.centre.begin(), seen.centre.end());
            EXPECT_GE(mean, defaults.size * 0.4) << "the stroke shows about its size";
            // Relative to the mean, so one rule fits all three tools: a mean of 10 rows allows no
            // column under 6. A gap has width 0 and fails, as the check above has already required
            // a mean above zero.
            EXPECT_GE(thinnest, 0.6 * mean) << "a waist or a gap along the stroke";
            EXPECT_GE(faintest, 80) << "the path itself is not inked all along";
        }
    }
}

// The eraser's default takes away a band a person can aim with, not a hairline.
TEST_F(ApplyBrushTest, TheDefaultEraserRemovesAUsefulWidth) {
    auto paper = makeCanvas(400, 120);
    applyBrush(*paper, {BrushSelectionType::pen, nullptr, 100, 1, platform::Color::black()});
    mouseStroke(*paper, 4);
    auto inked = [&](int y) { return rawPixels(*paper)[(size_t(y) * 400 + 200) * 4 + 3]; };
    // A blank row would later count as erased, so the band is sampled every ten rows first. At
    // size 100 around y = 60 it should reach from about 10 to 110, which covers the rows tested.
    for (int y = 20; y <= 100; y += 10) ASSERT_GE(inked(y), 128) << "the pen's band at y " << y;
    const ToolDefaults defaults = toolDefaults(BrushSelectionType::eraser);
    applyBrush(*paper, {BrushSelectionType::eraser, nullptr, defaults.size, defaults.opacity, platform::Color::black()});
    mouseStroke(*paper, 6);
    const auto pixels = rawPixels(*paper);
    int cleared = 0;  // rows of the pen's band the eraser took away, at the middle of its stroke
    // Alpha below 32, about an eighth of full, counts as cleared. Of the 81 rows looked at, at
    // least 20 must be.
    for (int y = 20; y <= 100; ++y) cleared += pixels[(size_t(y) * 400 + 200) * 4 + 3] < 32;
    EXPECT_GE(cleared, 20);
}
