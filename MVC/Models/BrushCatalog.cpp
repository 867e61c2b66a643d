/*
 * Expands a small table into the shared, read-only brush entries. Each category row holds one
 * spacing per brush, and a brush's position in that row gives both its display name and its
 * texture file name. The make functions work on whichever bundle they are given and throw when a
 * texture is not found. The accessors at the end run those same functions on the main bundle's
 * brush folder through buildOrStop, which logs and aborts instead, and keep the result in statics,
 * so callers can hold the returned references.
 */
#include "BrushCatalog.h"

#include "core/Bundle.h"
#include "core/Log.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace {

// ---------------------------------------------------------------- the table

// Shared by every entry unless a row says otherwise.
constexpr double kSize = 15;
constexpr float kMinSize = 5;
constexpr float kMaxSize = 100;
constexpr double kMinOpacity = 0.1;
constexpr double kMaxOpacity = 1;

struct CategoryRows {
    BrushCategories category;
    std::string_view rawValue;
    std::vector<double> spacings;   // one per entry; the entry count
    // The default -1 equals no position, so a row that leaves it out has no randomly turned brush.
    int randomRotationIndex = -1;   // the one entry turned at random; the rest turn ahead
};

const std::vector<CategoryRows>& categoryRows() {
    // The length of each spacing list decides how many brushes exist: chalk's seven numbers make
    // Chalk 0 to Chalk 6, so an eighth number also needs a chalk_7 texture. The round brackets
    // matter: std::vector<double>(8, 30) is eight spacings of 30, while braces would make two, 8
    // and 30.
    static const std::vector<CategoryRows> rows{
        {BrushCategories::chalk, "Chalk", {1, 2, 1, 1, 1, 2, 5}, 1},
        {BrushCategories::pattern, "Pattern", std::vector<double>(8, 30)},
        {BrushCategories::smudge, "Smudge", std::vector<double>(6, 1)},
        {BrushCategories::splash, "Splash", std::vector<double>(8, 10)},
        {BrushCategories::texture, "Texture", {5, 5, 5, 20, 16, 10, 16}},
    };
    return rows;
}

struct StandaloneRow {
    std::string_view name;
    std::string_view resource;
    double size;
    double spacing;
};

constexpr StandaloneRow kStandaloneRows[] = {
    {"Pencil", "pencil", 8, 2},
    {"Crayon", "crayon", kSize, 10},
};

// ---------------------------------------------------------------- building

const CategoryRows& rowsFor(BrushCategories category) {
    for (const auto& rows : categoryRows())
        if (rows.category == category) return rows;
    // Reached only by a category without a table row, for example an enumerator added to the enum
    // alone.
    throw std::logic_error("unknown brush category");
}

std::string lowercase(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values, which a plain char can hold, hence the cast.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

FileURL locateTexture(const std::string& resource, const platform::Bundle& textures) {
    auto path = textures.pathForResource(resource, "png");
    // Throwing here means no entry is ever made without a texture path.
    if (!path) throw std::runtime_error("Missing brush texture \"" + resource + ".png\" in " + textures.directory());
    return fileURLWithPath(*path);
}

platform::Bundle textureBundle() {
    return platform::Bundle(platform::Bundle::main().directory() + "/" + std::string(kBrushTextureFolder));
}

// Runs one of the catalog's one-time builders; a missing texture stops the program.
template <class Build>
auto buildOrStop(Build build) {
    try {
        return build(textureBundle());
    } catch (const std::exception& error) {
        // Catching std::exception also covers an unknown category or standalone name, not just a
        // missing texture. std::abort does not return, so this branch needs no value.
        platform::log(std::string("The brush catalog cannot be built: ") + error.what());
        std::abort();
    }
}

}  // namespace

// ---------------------------------------------------------------- categories

std::string_view rawValue(BrushCategories category) { return rowsFor(category).rawValue; }

std::optional<BrushCategories> brushCategoryFromRawValue(std::string_view raw) {
    for (const auto& rows : categoryRows())
        if (rows.rawValue == raw) return rows.category;
    return std::nullopt;
}

// ---------------------------------------------------------------- entries

std::vector<std::string> brushTextureResourceNames() {
    std::vector<std::string> names;
    // These names must be formed just as makeBrushDetails forms them, or a check based on this
    // list would look for the wrong files. The table gives 36 category names, then the two
    // standalone ones.
    for (const auto& rows : categoryRows())
        for (size_t i = 0; i < rows.spacings.size(); ++i) names.push_back(lowercase(rows.rawValue) + "_" + std::to_string(i));
    for (const auto& row : kStandaloneRows) names.emplace_back(row.resource);
    return names;
}

BrushDetailList makeBrushDetails(BrushCategories category, const platform::Bundle& textures) {
    const CategoryRows& rows = rowsFor(category);
    BrushDetailList entries;
    for (size_t i = 0; i < rows.spacings.size(); ++i) {
        const std::string index = std::to_string(i);
        // For chalk the index is 1, so Chalk 1 gets the random angle and the other six turn ahead.
        const Rotation rotation = int(i) == rows.randomRotationIndex ? Rotation::randomAngle() : Rotation::aheadAngle();
        // At i = 6 the chalk row gives the name "Chalk 6", the texture "chalk_6" and the spacing
        // 5. The two false arguments are isGlow and isEraser.
        entries.push_back(std::make_shared<const BrushDetailModel>(
            std::string(rows.rawValue) + " " + index, locateTexture(lowercase(rows.rawValue) + "_" + index, textures),
            kSize, kMinSize, kMaxSize, rows.spacings[i], kMinOpacity, kMaxOpacity, false, false, rotation));
    }
    return entries;
}

std::shared_ptr<const BrushDetailModel> makeStandaloneBrushDetail(std::string_view resourceName,
                                                                  const platform::Bundle& textures) {
    for (const auto& row : kStandaloneRows) {
        // The match is on the resource name, not the display name: "pencil" is found, "Pencil"
        // ends in the exception below.
        if (row.resource != resourceName) continue;
        return std::make_shared<const BrushDetailModel>(std::string(row.name),
                                                        locateTexture(std::string(row.resource), textures), row.size,
                                                        kMinSize, kMaxSize, row.spacing, kMinOpacity, kMaxOpacity,
                                                        false, false, Rotation::randomAngle());
    }
    throw std::invalid_argument("no standalone brush \"" + std::string(resourceName) + "\"");
}

// ---------------------------------------------------------------- the catalog
// Each list is a function-local static: built at most once, even when first touched from
// several threads at the same time.

namespace {

// Being a template on the category, each instance has its own static list, and the lambda can use
// the category without capturing it.
template <BrushCategories category>
const BrushDetailList& categoryEntries() {
    static const BrushDetailList entries =
        buildOrStop([](const platform::Bundle& textures) { return makeBrushDetails(category, textures); });
    return entries;
}

}  // namespace

const std::map<BrushCategories, BrushDetailList>& brushCatalog() {
    // The first call builds all five lists, so one missing texture in any category stops the
    // program here. Copying a list into the map copies shared pointers, so both refer to the same
    // entries.
    static const std::map<BrushCategories, BrushDetailList> catalog{
        {BrushCategories::chalk, categoryEntries<BrushCategories::chalk>()},
        {BrushCategories::pattern, categoryEntries<BrushCategories::pattern>()},
        {BrushCategories::smudge, categoryEntries<BrushCategories::smudge>()},
        {BrushCategories::splash, categoryEntries<BrushCategories::splash>()},
        {BrushCategories::texture, categoryEntries<BrushCategories::texture>()},
    };
    return catalog;
}

const std::shared_ptr<const BrushDetailModel>& pencilDetail() {
    // Built apart from the categories: asking for the pencil looks up just its own texture.
    static const auto entry =
        buildOrStop([](const platform::Bundle& textures) { return makeStandaloneBrushDetail("pencil", textures); });
    return entry;
}

const std::shared_ptr<const BrushDetailModel>& crayonDetail() {
    static const auto entry =
        buildOrStop([](const platform::Bundle& textures) { return makeStandaloneBrushDetail("crayon", textures); });
    return entry;
}
