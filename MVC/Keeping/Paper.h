#pragma once
// A drawing's paper: the sizes "New drawing" offers, the check of a custom size, and the paper
// of a drawing kept before drawings had papers (the size it was drawn at, grown to hold all it
// draws). Sizes in pixels; a paper's points are its pixels ÷ the drawing's content scale.
#include "DrawingFile.h"

#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

// The sides a paper made or opened in the app has.
constexpr int kLeastPaperSide = 64, kMostPaperSide = 8192;
bool isChoosablePaper(PaperSize paper);

struct PaperChoice {
    enum class Kind { screen, fixed, custom };
    Kind kind = Kind::fixed;
    QString name;     // as offered: "Screen", "Square 2048", …
    PaperSize size;   // a fixed choice's; empty for the screen and a custom size
    QString detail;   // what a person reads under the name: "2048 × 2048 pixels"
};

// "Screen" (the default), "Square 2048", "A4 at 150 dpi", "Letter at 150 dpi", "Custom".
const std::vector<PaperChoice>& paperChoices();

// The window's size at the screen's pixel ratio, brought into the sides a paper may have.
PaperSize screenPaper(QSize windowPoints, double pixelRatio);

// A custom paper from the width and height as typed: the paper, or why there is none (a text
// a person reads: whole numbers from 64 to 8192).
struct CustomPaper {
    std::optional<PaperSize> paper;
    QString problem;
};
CustomPaper customPaper(const QString& width, const QString& height);

// The content scale a record's points are drawn at: its own when it is one a canvas can have,
// otherwise `fallback`.
double paperScale(const DrawingRecord& record, double fallback = 1);

// The paper a drawing is shown, saved and exported on. A record with a paper of its own keeps
// it (at most kMostPaperSide a side). An older one (no paper) gets the size it was drawn at: the screen kept beside it (pixels)
// or the canvas it was known to be drawn on (points), grown to hold everything its record draws,
// within the sides a paper may have. Nothing when none of these says anything (a blank drawing:
// the screen decides).
std::optional<PaperSize> paperOf(const DrawingRecord& record, std::optional<PaperSize> keptScreen = std::nullopt,
                                 QSizeF knownCanvasPoints = {});

// Where everything the record draws ends (right and bottom, content points): strokes with half
// their dot size, stamps with the circle around their corners.
QSizeF drawnExtent(const DrawingRecord& record);
