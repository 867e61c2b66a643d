#pragma once
// A drawing rendered again from its record at any content scale: every dot, curve and stamp
// corner computed at that scale, not a bitmap scaled up. Used for thumbnails, for exported
// pictures and for the pictures the drawing screen saves. GUI thread (the engine's).
#include "DrawingFile.h"

#include <QImage>
#include <QSizeF>

#include <optional>

// The drawing's paper in points (Paper.h's paperOf at the record's content scale); for a drawing
// that says nothing of its size (blank and older), a canvas of the usual size. `canvasSize` is
// the canvas an older drawing was known to be drawn on, in points (empty when not known).
QSizeF drawingExtent(const DrawingRecord& record, QSizeF canvasSize);

// The drawing over white paper, `extent` points at `scale` pixels per point; what lies outside
// the extent is cut off, as by the edge of the paper. Nothing when the picture is larger than
// the graphics device can render; throws DrawingFileError when the record's textures do not
// load.
std::optional<QImage> renderDrawing(const DrawingRecord& record, QSizeF extent, double scale);

// The whole paper, `factor` × its pixels a side: what "Export picture" writes and what the
// drawing screen saves to the photos (factor 1: the paper's own pixels). Same as renderDrawing.
std::optional<QImage> renderPaper(const DrawingRecord& record, double factor = 1, QSizeF canvasSize = {});
// The size in pixels renderPaper makes.
QSize paperPictureSize(const DrawingRecord& record, double factor = 1, QSizeF canvasSize = {});
