// The brush textures: the generator remakes the committed files exactly, each file is a
// usable dot shape, the replay tool paints with every one, and one stroke per category
// matches its golden image.
#include "BrushTextures.h"
#include "Models/BrushCatalog.h"
#include "Replay.h"
#include "core/Bundle.h"
#include "gpu/Gpu.h"

#include <QImage>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

const std::string kTextures = std::string(INKVALE_SOURCE_RESOURCES) + "/brushes";

std::string texturePath(const std::string& name) { return kTextures + "/" + name + ".png"; }

// Ties the generator to the files in the resources folder: both name lists must agree in content
// and order, and each generated image must equal its file byte for byte.
TEST(BrushTextures, TheGeneratorRemakesEveryCommittedTexture) {
    ASSERT_EQ(brushtextures::textureNames(), brushTextureResourceNames());
    for (const auto& name : brushtextures::textureNames()) {
        SCOPED_TRACE(name);
        const QImage made = brushtextures::makeTexture(name);
        // Brought to four bytes per pixel in RGBA order, so that its rows can be compared directly
        // with the generated ones. A file that fails to load stays null through the conversion and
        // is caught below.
        const QImage committed = QImage(QString::fromStdString(texturePath(name))).convertToFormat(QImage::Format_RGBA8888);
        ASSERT_FALSE(committed.isNull());
        // Needed before the loop, which uses the generated image's width and height to read both
        // images.
        ASSERT_EQ(made.size(), committed.size());
        bool same = true;
        // Goes row by row and stops at the first row that differs.
        for (int y = 0; y < made.height() && same; ++y)
            same = std::equal(made.constScanLine(y), made.constScanLine(y) + made.width() * 4, committed.constScanLine(y));
        EXPECT_TRUE(same) << "regenerate with: brush-textures resources/brushes --sheet docs/brush-textures.png";
    }
    // Chalk ends at 6, so this name is unknown and must give a null image, not some default shape.
    EXPECT_TRUE(brushtextures::makeTexture("chalk_9").isNull());
}

// Alpha carries the shape: white everywhere, nothing on or beyond the inscribed circle's
// rim (a turned stamp shows no square), a real share of the square covered, and soft
// edges (levels between empty and full).
TEST(BrushTextures, EachTextureIsAWhiteShapeInItsAlpha) {
    for (const auto& name : brushTextureResourceNames()) {
        SCOPED_TRACE(name);
        std::ifstream file(texturePath(name), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const auto image = gpu::decodePNG(bytes.data(), bytes.size());
        ASSERT_EQ(image.width, image.height);
        ASSERT_GE(image.width, 128);
        int covered = 0, partial = 0, beyondRim = 0, coloured = 0;
        const double half = image.width / 2.0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
                // Tested before transparent pixels are skipped, so even those must be white. A
                // coloured but invisible pixel could otherwise tint the soft edge when the texture
                // is scaled with filtering.
                if (p[0] != 255 || p[1] != 255 || p[2] != 255) ++coloured;
                if (p[3] == 0) continue;
                ++covered;
                if (p[3] < 250) ++partial;
                // Measures from the pixel's centre to the image's centre. At 128 wide the limit is
                // 63.68: the outermost pixel of a middle row lies about 63.5 away and may hold
                // ink, while a corner at about 89.8 may not.
                if (std::hypot(x + 0.5 - half, y + 0.5 - half) >= half * 0.995) ++beyondRim;
            }
        const int area = image.width * image.height;
        EXPECT_EQ(coloured, 0);
        EXPECT_EQ(beyondRim, 0);
        // For a 128 by 128 texture this asks for more than 655 pixels with some alpha, and the
        // next check for more than a twentieth of those below 250.
        EXPECT_GT(covered, area / 25);
        EXPECT_GT(partial, covered / 20);
    }
}

class ReplayWithCatalogTextures : public ::testing::Test {
protected:
    void SetUp() override { platform::Bundle::main().setDirectory(INKVALE_SOURCE_RESOURCES); }

    static int paintedPixels(const Image& image) {
        int painted = 0;
        // Index 3 is the first pixel's alpha and each step of 4 reaches the next one, so this
        // counts pixels that are not fully transparent.
        for (size_t i = 3; i < image.rgba.size(); i += 4) painted += image.rgba[i] > 0;
        return painted;
    }
};

// Runs each texture through the replay tool by file name, resolved against the brushes folder,
// with a single tap in the middle of a small canvas.
TEST_F(ReplayWithCatalogTextures, EveryTexturePaintsATap) {
    for (const auto& name : brushTextureResourceNames()) {
        SCOPED_TRACE(name);
        const nlohmann::json script = {
            {"canvas", {{"width", 64}, {"height", 64}}},
            {"steps",
             {{{"brush", {{"kind", "brush"}, {"texture", name + ".png"}, {"pointSize", 48}, {"opacity", 1}}}},
              {{"tap", {32, 32}}}}}};
        const auto result = runReplay(script, kTextures);
        EXPECT_EQ(result.elements, 1u);
        // 48 * 48 / 30 is 76 in whole numbers, a low bar that sparse textures can pass but an
        // empty tap cannot.
        EXPECT_GT(paintedPixels(result.screen), 48 * 48 / 30);
    }
}

// One wavy stroke with the catalog's settings for the entry, as the drawing screen would
// apply them at size 40.
nlohmann::json strokeScript(const BrushDetailModel& entry) {
    constexpr double kSize = 40;
    const bool isPattern = entry.brushUrl.absoluteString().find("pattern") != std::string::npos;
    nlohmann::json steps = nlohmann::json::array();
    steps.push_back({{"brush",
                      {{"kind", "brush"},
                       {"texture", entry.brushUrl.path},
                       {"pointSize", kSize},
                       {"pointStep", entry.spacing + (isPattern ? kSize * 0.4 : 0)},
                       {"opacity", 1},
                       {"color", {0.1, 0.13, 0.32, 1}},
                       {"forceSensitive", 0.2},
                       {"rotation", "ahead"}}}});
    // Makes 35 touches, 10 points apart from x = 30 to 370, with y swinging between about 30 and
    // 70, so the wave stays inside the 400 by 100 canvas. The first touch begins the stroke and
    // the last ends it.
    for (int i = 0; i <= 34; ++i) {
        const double x = 30 + i * 10, y = 50 + 20 * std::sin(i * 0.3);
        steps.push_back({{"touch", i == 0 ? "began" : i == 34 ? "ended" : "moved"}, {"x", x}, {"y", y}});
    }
    return {{"canvas", {{"width", 400}, {"height", 100}}}, {"steps", steps}};
}

// Compares each stroke with a stored picture, or rewrites the pictures when INKVALE_UPDATE_GOLDEN
// is set to any value.
TEST_F(ReplayWithCatalogTextures, OneStrokePerCategoryMatchesItsGoldenImage) {
    struct Row {
        BrushCategories category;
        size_t index;
        const char* golden;
    };
    // All of these entries turn with the stroke, which matches the fixed ahead rotation in
    // strokeScript. An entry that turns at random, such as chalk 1, would not be drawn here as the
    // catalog describes it.
    const Row rows[] = {
        {BrushCategories::chalk, 0, "chalk_0"},     {BrushCategories::pattern, 0, "pattern_0"},
        {BrushCategories::smudge, 1, "smudge_1"},   {BrushCategories::splash, 0, "splash_0"},
        {BrushCategories::texture, 1, "texture_1"}, {BrushCategories::texture, 3, "texture_3"},
    };
    const bool update = std::getenv("INKVALE_UPDATE_GOLDEN") != nullptr;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.golden);
        const auto& entry = *brushCatalog().at(row.category).at(row.index);
        const auto result = runReplay(strokeScript(entry), ".");
        const std::string golden = std::string(INKVALE_TEST_FIXTURES) + "/golden/stroke-" + row.golden + ".png";
        if (update) {
            std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
            writePNG(result.screen, golden);
            // Skips the comparison, so an update run proves nothing about the picture; a normal
            // run has to follow.
            continue;
        }
        std::ifstream file(golden, std::ios::binary);
        ASSERT_TRUE(file) << golden << " is missing; INKVALE_UPDATE_GOLDEN=1 writes it";
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const auto expected = gpu::decodePNG(bytes.data(), bytes.size());
        // Both sizes must match before the loop below reads the two pixel arrays with one index.
        ASSERT_EQ(expected.width, result.screen.width);
        ASSERT_EQ(expected.height, result.screen.height);
        // Rasterisers may round a texel differently; the picture may not change.
        int off = 0;
        for (size_t i = 0; i < expected.rgba.size(); ++i) off += std::abs(int(expected.rgba[i]) - int(result.screen.rgba[i])) > 3;
        // Allows one channel in 500 to be off by more than 3. A 400 by 100 picture has 160000
        // channels, so 320 may differ and 321 fail.
        if (off > int(expected.rgba.size() / 500)) {
            const std::string actual = (std::filesystem::temp_directory_path() / (std::string("stroke-") + row.golden + ".png")).string();
            // Saves this run's picture in the temporary folder, so it can be viewed next to the
            // golden one.
            writePNG(result.screen, actual);
            ADD_FAILURE() << off << " channels differ from " << golden << "; this run's picture: " << actual;
        }
        // Catches the case where the stored picture and this run's are both nearly blank and
        // therefore agree.
        EXPECT_GT(paintedPixels(result.screen), 2000);
    }
}

}  // namespace
