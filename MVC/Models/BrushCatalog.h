#pragma once
// The brush catalog: the fixed list of textured brushes in five categories, plus the
// standalone pencil and crayon entries, each naming its PNG texture in the bundle.
//
// The catalog is built on first use, once per process (safe to touch from any thread), from
// the textures in the main bundle's "brushes" folder. A missing texture is a packaging
// fault: the program stops with a message naming it.
#include "Brush.h"  // Rotation
#include "FileURL.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform { class Bundle; }

// The catalog's categories, in the order of the picker's tabs.
enum class BrushCategories { chalk, pattern, smudge, splash, texture };

inline constexpr std::array<BrushCategories, 5> kAllBrushCategories{
    BrushCategories::chalk, BrushCategories::pattern, BrushCategories::smudge, BrushCategories::splash,
    BrushCategories::texture};

// "Chalk", "Pattern", "Smudge", "Splash", "Texture": also the tab titles.
std::string_view rawValue(BrushCategories category);
// The category whose raw value is exactly `raw` (case-sensitive), or nothing.
std::optional<BrushCategories> brushCategoryFromRawValue(std::string_view raw);

// The tool the drawing screen paints with.
enum class BrushSelectionType { pencil, crayon, pen, brush, eraser, shape };

// One catalog entry. Only name, brushUrl, spacing and rotation drive drawing; the size and
// opacity ranges and the two flags are kept with the entry but nothing reads them.
class BrushDetailModel {
public:
    BrushDetailModel(std::string name, FileURL brushUrl, double size, float minSize, float maxSize, double spacing,
                     double minOpacity, double maxOpacity, bool isGlow, bool isEraser, Rotation rotation)
        : name(std::move(name)), brushUrl(std::move(brushUrl)), size(size), minSize(minSize), maxSize(maxSize),
          spacing(spacing), minOpacity(minOpacity), maxOpacity(maxOpacity), isGlow(isGlow), isEraser(isEraser),
          rotation(rotation) {}

    const std::string name;   // display name; two entries are the same brush when names match
    const FileURL brushUrl;   // the PNG texture
    double size;
    float minSize;
    float maxSize;
    double spacing;           // points between stamped dots: the engine brush's pointStep
    double minOpacity;
    double maxOpacity;
    bool isGlow;
    bool isEraser;
    Rotation rotation;
};

using BrushDetailList = std::vector<std::shared_ptr<const BrushDetailModel>>;

// The brush chosen in the picker. One shared, mutable object: the drawing screen keeps it
// and the picker overwrites both fields in place when another brush is picked.
class BrushSelectedModel {
public:
    BrushSelectedModel(BrushCategories category, std::shared_ptr<const BrushDetailModel> brushDetail)
        : category(category), brushDetail(std::move(brushDetail)) {}

    BrushCategories category;
    std::shared_ptr<const BrushDetailModel> brushDetail;
};

// Every category, each with its entries in catalog order.
const std::map<BrushCategories, BrushDetailList>& brushCatalog();
const std::shared_ptr<const BrushDetailModel>& pencilDetail();
const std::shared_ptr<const BrushDetailModel>& crayonDetail();

// ---- building blocks of the catalog, for tools and tests

// The bundle folder holding the brush textures.
inline constexpr std::string_view kBrushTextureFolder = "brushes";

// Texture resource names ("chalk_0", ..., "pencil", "crayon") in catalog order.
std::vector<std::string> brushTextureResourceNames();

// Builds one category's entries, or the pencil or crayon entry ("pencil", "crayon"), with
// textures found in `textures` by name and type "png". Throws std::runtime_error naming
// the first texture that is missing.
BrushDetailList makeBrushDetails(BrushCategories category, const platform::Bundle& textures);
std::shared_ptr<const BrushDetailModel> makeStandaloneBrushDetail(std::string_view resourceName,
                                                                  const platform::Bundle& textures);
