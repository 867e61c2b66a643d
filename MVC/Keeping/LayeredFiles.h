#pragma once
// Layered files in and out of the library: a drawing's layers as an OpenRaster image
// ("Export layers"), and new drawings made from an OpenRaster image (its layers) or from a
// PNG or JPEG picture (the picture on a layer named after the file, the drawing the
// picture's size), one file pixel to one paper pixel.
#include "DrawingFile.h"
#include "OpenRaster.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <stdexcept>
#include <vector>

// Something that keeps a file from becoming a drawing, in words a person can act on.
class LayeredFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether the library takes the file as a picture or an OpenRaster image (by its suffix:
// .ora, .png, .jpg, .jpeg) rather than as a drawing file.
bool isLayeredImport(const QString& path);

// The drawing file of a new drawing made from the file. Any thread. Throws LayeredFileError
// for a damaged or hostile file, or one larger than a drawing can be.
std::vector<uint8_t> drawingFromLayeredFile(const QString& path);
// The same from an image already read (`name`: the file's name, for the picture's layer).
DrawingRecord drawingFromOpenRaster(const OpenRasterImage& image);
DrawingRecord drawingFromPicture(const QImage& picture, const QString& name);

// A drawing's layers at its paper's pixels, each drawn alone (at full opacity, in normal mode;
// its opacity, visibility and blend mode go with it), and what the drawing looks like. GUI
// thread (the engine draws them). Throws DrawingFileError when the record's textures do not
// load, LayeredFileError when the paper is larger than the graphics device can render.
struct LayeredPicture {
    OpenRasterImage image;
    OpenRasterPixels merged;
};
LayeredPicture layersOfDrawing(const DrawingRecord& record, QSizeF canvasSize = {});
