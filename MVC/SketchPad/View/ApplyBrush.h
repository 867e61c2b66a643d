#pragma once
// Turns the drawing screen's brush settings into the canvas's current brush.
#include "Models/BrushCatalog.h"
#include "core/Color.h"

#include <memory>

class Canvas;

// The drawing screen's brush fields, as the view keeps them.
struct BrushChoice {
    BrushSelectionType brushSelectionType = BrushSelectionType::pencil;
    std::shared_ptr<BrushSelectedModel> brushSelectionModel;  // last catalog brush picked
    double brushSize = 5;
    double brushOpacity = 1;
    platform::Color brushColor = platform::Color::black();
    double stabiliser = 0;  // 0…1, every brush's, the eraser's too
};

// What a tool paints with before it was ever changed: sizes at which the pencil and the crayon
// read as lines and the eraser takes away a useful width, fully opaque, black.
struct ToolDefaults {
    double size;
    double opacity;
};
ToolDefaults toolDefaults(BrushSelectionType type);

// The pencil's and the crayon's dots are at most this many times their size apart: a small
// one draws a line, not a row of separate beads.
inline constexpr double kMaxStepPerSize = 0.25;

// Makes the brush for the choice current on the canvas:
// - pencil, crayon, brush: registers a new brush from the entry's texture and sets it up;
// - pen: renames the canvas's default brush "Pen" and sets it up;
// - eraser: registers a new eraser (size and opacity only);
// - shape, or brush with no catalog brush picked: changes nothing;
// then the current brush takes the choice's stabiliser.
// A registration error is logged as "Error while registering brush: " and its description;
// then nothing is set and the previous brush stays current.
void applyBrush(Canvas& canvas, const BrushChoice& choice);
