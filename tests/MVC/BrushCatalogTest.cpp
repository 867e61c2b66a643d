// The brush catalog's table, its categories and where it finds its textures.
#include "Models/BrushCatalog.h"
#include "core/Bundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class BrushCatalogTest : public ::testing::Test {
protected:
    // The catalog is built once and then kept, so the folder must be set before a test first reads
    // it.
    void SetUp() override { platform::Bundle::main().setDirectory(INKVALE_SOURCE_RESOURCES); }
};

// Compares by position, so the strings must stand in the same order as kAllBrushCategories.
TEST_F(BrushCatalogTest, CategoriesRoundTripTheirRawValuesExactly) {
    const std::vector<std::string> rawValues = {"Chalk", "Pattern", "Smudge", "Splash", "Texture"};
    ASSERT_EQ(kAllBrushCategories.size(), rawValues.size());
    for (size_t i = 0; i < rawValues.size(); ++i) {
        SCOPED_TRACE(rawValues[i]);
        EXPECT_EQ(rawValue(kAllBrushCategories[i]), rawValues[i]);
        EXPECT_EQ(brushCategoryFromRawValue(rawValues[i]), kAllBrushCategories[i]);
    }
    // Parsing is exact: other letter case, a trailing space and the empty string are refused. So
    // is Pencil, which has an entry of its own but is not a category.
    for (const char* raw : {"chalk", "CHALK", "Chalk ", "", "Pencil"}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(brushCategoryFromRawValue(raw), std::nullopt);
    }
}

struct CategoryRow {
    BrushCategories category;
    const char* word;
    std::vector<double> spacings;
    int randomIndex;  // the entry turned at random, or -1
};

// Pins the whole table, as the list position of an entry also forms its name and its file name:
// chalk at index 0 is called Chalk 0 and uses chalk_0.png. Moving an entry therefore changes which
// texture it shows.
TEST_F(BrushCatalogTest, EveryCategoryHasItsEntriesInOrder) {
    // The length of each spacing list is also the expected number of entries: 7 + 8 + 6 + 8 + 7 =
    // 36, the total checked at the end.
    const CategoryRow rows[] = {
        {BrushCategories::chalk, "chalk", {1, 2, 1, 1, 1, 2, 5}, 1},
        {BrushCategories::pattern, "pattern", {30, 30, 30, 30, 30, 30, 30, 30}, -1},
        {BrushCategories::smudge, "smudge", {1, 1, 1, 1, 1, 1}, -1},
        {BrushCategories::splash, "splash", {10, 10, 10, 10, 10, 10, 10, 10}, -1},
        {BrushCategories::texture, "texture", {5, 5, 5, 20, 16, 10, 16}, -1},
    };
    const auto& catalog = brushCatalog();
    EXPECT_EQ(catalog.size(), 5u);
    size_t total = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.word);
        // Checked first because at() throws for a missing category, which would end the test
        // without this clearer message.
        ASSERT_EQ(catalog.count(row.category), 1u);
        const auto& entries = catalog.at(row.category);
        ASSERT_EQ(entries.size(), row.spacings.size());
        total += entries.size();
        for (size_t i = 0; i < entries.size(); ++i) {
            const auto& entry = *entries[i];
            const std::string index = std::to_string(i);
            SCOPED_TRACE(entry.name);
            EXPECT_EQ(entry.name, std::string(rawValue(row.category)) + " " + index);
            const std::filesystem::path texture = entry.brushUrl.path;
            EXPECT_EQ(texture.filename(), std::string(row.word) + "_" + index + ".png");
            EXPECT_TRUE(std::filesystem::is_regular_file(texture));
            EXPECT_EQ(entry.spacing, row.spacings[i]);
            // Only chalk 1 turns at random; -1 equals no index, so the other categories expect the
            // ahead angle throughout.
            EXPECT_EQ(entry.rotation, int(i) == row.randomIndex ? Rotation::randomAngle() : Rotation::aheadAngle());
            EXPECT_EQ(entry.size, 15);
            EXPECT_EQ(entry.minSize, 5.0f);
            EXPECT_EQ(entry.maxSize, 100.0f);
            EXPECT_EQ(entry.minOpacity, 0.1);
            EXPECT_EQ(entry.maxOpacity, 1);
            EXPECT_FALSE(entry.isGlow);
            EXPECT_FALSE(entry.isEraser);
        }
    }
    EXPECT_EQ(total, 36u);
}

// These two are reached through their own functions instead of the category map. Both turn at
// random, and their sizes differ from each other, unlike the uniform 15 in the categories.
TEST_F(BrushCatalogTest, PencilAndCrayonStandAlone) {
    struct Row {
        const std::shared_ptr<const BrushDetailModel>& entry;
        const char* name;
        const char* file;
        double size, spacing;
    };
    const Row rows[] = {{pencilDetail(), "Pencil", "pencil.png", 8, 2}, {crayonDetail(), "Crayon", "crayon.png", 15, 10}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.entry);
        EXPECT_EQ(row.entry->name, row.name);
        EXPECT_EQ(std::filesystem::path(row.entry->brushUrl.path).filename(), row.file);
        EXPECT_TRUE(std::filesystem::is_regular_file(row.entry->brushUrl.path));
        EXPECT_EQ(row.entry->size, row.size);
        EXPECT_EQ(row.entry->spacing, row.spacing);
        EXPECT_EQ(row.entry->rotation, Rotation::randomAngle());
        EXPECT_EQ(row.entry->minSize, 5.0f);
        EXPECT_EQ(row.entry->maxSize, 100.0f);
    }
}

// Compares addresses, not contents: repeated calls must return the same map and the same entries,
// so callers can hold on to an entry and compare it by pointer.
TEST_F(BrushCatalogTest, IsBuiltOnceAndSharedByEveryReader) {
    const auto* first = &brushCatalog();
    const auto firstChalk = brushCatalog().at(BrushCategories::chalk).front();
    EXPECT_EQ(&brushCatalog(), first);
    EXPECT_EQ(brushCatalog().at(BrushCategories::chalk).front(), firstChalk);
    EXPECT_EQ(pencilDetail(), pencilDetail());
    // The picker hands the same entry over in a shared, mutable choice.
    auto choice = std::make_shared<BrushSelectedModel>(BrushCategories::chalk, firstChalk);
    // Changing the choice only points it at another entry. The catalog entry it was made from
    // stays as it is for other readers.
    choice->category = BrushCategories::splash;
    choice->brushDetail = brushCatalog().at(BrushCategories::splash)[3];
    EXPECT_EQ(choice->brushDetail->name, "Splash 3");
}

TEST_F(BrushCatalogTest, TextureUrlsAreFileUrlsOfTheBundleFiles) {
    const auto& entry = *brushCatalog().at(BrushCategories::pattern)[4];
    EXPECT_EQ(entry.brushUrl.absoluteString().rfind("file://", 0), 0u);
    EXPECT_NE(entry.brushUrl.absoluteString().find("/brushes/pattern_4.png"), std::string::npos);
    // Slashes stay, while a space becomes %20, a percent sign %25, and ü its two UTF-8 bytes,
    // %C3%BC.
    EXPECT_EQ(fileURLWithPath("/a b/c%d/ü.png").absoluteString(), "file:///a%20b/c%25d/%C3%BC.png");
}

// Building must fail loudly when a texture is absent, and the message must name the file so that
// it can be found.
TEST_F(BrushCatalogTest, AMissingTextureIsNamedWhenBuilding) {
    const auto empty = std::filesystem::temp_directory_path() / "inkvale-no-brushes";
    // Succeeds when the folder is already there, so repeated runs can share it.
    std::filesystem::create_directories(empty);
    const platform::Bundle textures(empty.string());
    // Caught by hand instead of with EXPECT_THROW, because the message is checked as well. The
    // quoted name is that of the first splash texture, so building stops at the first one missing.
    try {
        makeBrushDetails(BrushCategories::splash, textures);
        FAIL() << "built a category with no textures";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("\"splash_0.png\""), std::string::npos) << error.what();
    }
    EXPECT_THROW(makeStandaloneBrushDetail("crayon", textures), std::runtime_error);
    // With the bundle's own folder every texture is found.
    const platform::Bundle bundled(std::string(INKVALE_SOURCE_RESOURCES) + "/brushes");
    EXPECT_EQ(makeBrushDetails(BrushCategories::splash, bundled).size(), 8u);
}

TEST(BrushTextureNames, ListEveryTextureOnce) {
    const auto names = brushTextureResourceNames();
    // The 36 category textures come first, at 0 to 35 in category order, followed by the two
    // stand-alone ones.
    ASSERT_EQ(names.size(), 38u);
    EXPECT_EQ(names.front(), "chalk_0");
    EXPECT_EQ(names[35], "texture_6");
    EXPECT_EQ(names[36], "pencil");
    EXPECT_EQ(names[37], "crayon");
}

}  // namespace
