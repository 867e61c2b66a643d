#pragma once
// A drawing rendered again from its record at any content scale: every dot, curve and stamp
// corner computed at that scale, not a bitmap scaled up. Used for thumbnails and for
// exported pictures. GUI thread (the engine's).
#include "DrawingFile.h"

#include <QImage>
#include <QSizeF>

#include <optional>

// The size the drawing is shown at, in points: the canvas it was drawn on when known, grown
// to hold everything the record draws; a blank canvas of the usual size when there is none.
QSizeF drawingExtent(const DrawingRecord& record, QSizeF canvasSize);

// The drawing over white paper, `extent` points at `scale` pixels per point. Nothing when
// the picture is larger than the graphics device can render; throws DrawingFileError when
// the record's textures do not load.
std::optional<QImage> renderDrawing(const DrawingRecord& record, QSizeF extent, double scale);
