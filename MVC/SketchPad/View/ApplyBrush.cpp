#include "ApplyBrush.h"

#include "Canvas.h"
#include "Eraser.h"
#include "core/Log.h"

#include <exception>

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

std::shared_ptr<Brush> registerTextured(Canvas& canvas, const BrushDetailModel& detail) {
    return registered([&] { return canvas.registerBrushFromFile<Brush>(std::nullopt, detail.brushUrl.path); });
}

// The pencil and the crayon: a new brush from the entry's texture, set up from the choice.
std::shared_ptr<Brush> registerStandalone(Canvas& canvas, const BrushDetailModel& detail, const BrushChoice& choice,
                                          double forceSensitive) {
    auto brush = registerTextured(canvas, detail);
    if (!brush) return nullptr;
    brush->setOpacity(choice.brushOpacity);
    brush->pointSize = choice.brushSize;
    brush->pointStep = detail.spacing;
    brush->setRotation(detail.rotation);
    brush->forceSensitive = forceSensitive;
    brush->setColor(choice.brushColor);
    return brush;
}

}  // namespace

void applyBrush(Canvas& canvas, const BrushChoice& choice) {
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
            brush->setColor(choice.brushColor);
            brush->makeCurrent();
            return;
        }
        case BrushSelectionType::eraser: {
            auto eraser = registered([&] {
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
