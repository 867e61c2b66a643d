#pragma once
// Opening another drawing of the library in the kept canvas: the open drawing is written
// first, then the other one is read and shown, then it is remembered as the open one. A
// hard stop at any point leaves every drawing as it was last shown.
#include "DrawingKeeper.h"
#include "DrawingLibrary.h"

// Switches to the drawing `id`. Nothing on success, otherwise a message for the person (the
// open drawing stays). A drawing that cannot be read is marked unreadable.
QString switchToDrawing(DrawingLibrary& library, DrawingKeeper& keeper, const QString& id);

// A new drawing on `paper` (pixels at `contentScale` pixels a point), opened at once (with a
// keeper; remembered as the open one without). Nothing on success, otherwise why not.
QString makeDrawing(DrawingLibrary& library, DrawingKeeper* keeper, PaperSize paper, double contentScale);

// Makes the keeper keep the library's open drawing, and tells the library of every save.
void attachKeeper(DrawingLibrary& library, DrawingKeeper& keeper);
