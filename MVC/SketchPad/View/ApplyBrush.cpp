#include "ApplyBrush.h"

#include "Canvas.h"
#include "Eraser.h"
#include "core/Log.h"

#include <algorithm>
#include <exception>
#include <typeinfo>

namespace {

// Pressure exponents. They act on the touch force: 1 for an average touch, up to
// platform::kFullPressureForce (about 4.17) for a pen pressed fully; a pen's 0…1 pressure maps
// onto that scale linearly (platform::forceFromPressure), so a quarter of full pressure paints
// at about the brush's size. With exponent 1 the crayon is about four times its size at full
// pressure; the pencil (0.3) reaches about 1.5 times.
constexpr double kPencilForceSensitive = 0.3;
constexpr double kCrayonForceSensitive = 1.0;
constexpr double kCrayonForceOnTap = 0.5;
constexpr double kBrushForceSensitive = 0.2;
constexpr double kPenPointStep = 0.5;
// Pattern stamps are spread further apart as they grow, so each motif stays readable.
constexpr double kPatternStepPerSize = 0.4;

// Registers a brush, or logs why it could not and returns nothing.
template <class Register>
auto registered(Register registerBrush) -> decltype(registerBrush()) {
    try {
        return registerBrush();
    } catch (const std::exception& error) {
        // Two items printed with one space between them.
        platform::log(std::string("Error while registering brush: ") + " " + error.what());
        return nullptr;
    }
}

// The brush for a catalog texture file. The texture is registered once, under the file's URL
// as its id, and the brush made for it is taken again by every later pick of the same file:
// picking brushes over and over adds nothing to the canvas's registries after the first
// pick of each. Every pick sets all of the brush's settings again, so nothing carries over.
std::shared_ptr<Brush> registerTextured(Canvas& canvas, const BrushDetailModel& detail) {
    const std::string id = detail.brushUrl.absoluteString();
    if (canvas.texture(id))
        for (const auto& brush : canvas.registeredBrushes())
            if (brush->textureID() == id && typeid(*brush) == typeid(Brush)) return brush;
    return registered([&] {
        canvas.makeTexture(Canvas::readFile(detail.brushUrl.path), id);
        return canvas.registerBrush<Brush>(std::nullopt, std::optional<std::string>(id));
    });
}

// The pencil and the crayon: a new brush from the entry's texture, set up from the choice.
std::shared_ptr<Brush> registerStandalone(Canvas& canvas, const BrushDetailModel& detail, const BrushChoice& choice,
                                          double forceSensitive) {
    auto brush = registerTextured(canvas, detail);
    if (!brush) return nullptr;
    brush->setOpacity(choice.brushOpacity);
    brush->pointSize = choice.brushSize;
    brush->pointStep = std::min(detail.spacing, std::max(choice.brushSize, 0.0) * kMaxStepPerSize);
    if (brush->pointStep <= 0) brush->pointStep = detail.spacing;
    brush->setRotation(detail.rotation);
    brush->forceSensitive = forceSensitive;
    brush->forceOnTap = Brush::kDefaultForceOnTap;
    brush->setColor(choice.brushColor);
    return brush;
}

}  // namespace

ToolDefaults toolDefaults(BrushSelectionType type) {
    switch (type) {
        // The catalog entries' own sizes.
        case BrushSelectionType::pencil: return {8, 1};
        case BrushSelectionType::crayon: return {15, 1};
        case BrushSelectionType::pen: return {5, 1};
        case BrushSelectionType::brush: return {15, 1};
        case BrushSelectionType::eraser: return {30, 1};
        case BrushSelectionType::shape: return {5, 1};
    }
    return {5, 1};
}

namespace {

void applyKind(Canvas& canvas, const BrushChoice& choice) {
    switch (choice.brushSelectionType) {
        case BrushSelectionType::pencil: {
            if (auto brush = registerStandalone(canvas, *pencilDetail(), choice, kPencilForceSensitive))
                brush->makeCurrent();
            return;
        }
        case BrushSelectionType::crayon: {
            auto brush = registerStandalone(canvas, *crayonDetail(), choice, kCrayonForceSensitive);
            if (!brush) return;
            brush->forceOnTap = kCrayonForceOnTap;
            brush->makeCurrent();
            return;
        }
        case BrushSelectionType::pen: {
            const auto& brush = canvas.defaultBrush();
            if (!brush) return;
            brush->setName("Pen");
            brush->setOpacity(choice.brushOpacity);
            brush->pointSize = choice.brushSize;
            brush->pointStep = kPenPointStep;
            brush->setColor(choice.brushColor);
            brush->makeCurrent();
            return;
        }
        case BrushSelectionType::brush: {
            if (!choice.brushSelectionModel || !choice.brushSelectionModel->brushDetail) return;
            const auto& detail = *choice.brushSelectionModel->brushDetail;
            auto brush = registerTextured(canvas, detail);
            if (!brush) return;
            brush->setOpacity(choice.brushOpacity);
            brush->pointSize = choice.brushSize;
            const bool isPattern = detail.brushUrl.absoluteString().find("pattern") != std::string::npos;
            brush->pointStep = detail.spacing + (isPattern ? choice.brushSize * kPatternStepPerSize : 0);
            brush->setRotation(detail.rotation);
            brush->forceSensitive = kBrushForceSensitive;
            brush->forceOnTap = Brush::kDefaultForceOnTap;
            brush->setColor(choice.brushColor);
            brush->makeCurrent();
            return;
        }
        case BrushSelectionType::eraser: {
            // One eraser serves every pick of it, as one brush serves each catalog file.
            std::shared_ptr<Brush> eraser = canvas.brush(std::string("Eraser"));
            if (!dynamic_cast<Eraser*>(eraser.get()))
                eraser = registered([&] {
                    return std::static_pointer_cast<Brush>(
                        canvas.registerBrush<Eraser>(std::string("Eraser"), std::optional<std::string>()));
                });
            if (!eraser) return;
            eraser->setOpacity(choice.brushOpacity);
            eraser->pointSize = choice.brushSize;
            eraser->makeCurrent();
            return;
        }
        case BrushSelectionType::shape:
            return;
    }
}

}  // namespace

void applyBrush(Canvas& canvas, const BrushChoice& choice) {
    applyKind(canvas, choice);
    if (const auto& brush = canvas.currentBrush()) brush->stabiliser = choice.stabiliser;
}
