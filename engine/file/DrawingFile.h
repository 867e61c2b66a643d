#pragma once
// The drawing file: a canvas's whole record (strokes with the brushes and textures they were
// drawn with, stamps with their images, clears) and its undo and redo history, in a
// versioned zip container. The format is described in docs/DRAWING-FILE.md.
//
// Three steps, so that a host can keep the slow ones off its GUI thread:
//   recordDrawing   (GUI thread)  the canvas's record as plain, shareable data;
//   encodeDrawing / decodeDrawing (any thread)  that data to and from the file's bytes;
//   restoreDrawing  (GUI thread)  the data back into a canvas, which then redraws.
#include "Image.h"
#include "Brush.h"  // Rotation
#include "Canvas.h"  // PaperSize
#include "LineStrip.h"
#include "Records.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class Canvas;
class CanvasElement;

// A file that cannot be read or written. The message says what is wrong, in words a
// person can act on.
class DrawingFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One registered texture's image. Made from the GPU's copy (pixels) or read from a file
// (png, shared, not copied); the PNG form is made at most once, on whichever thread asks first.
class DrawingTexture {
public:
    DrawingTexture(std::string id, Image pixels) : id(std::move(id)), pixels_(std::move(pixels)) {}
    DrawingTexture(std::string id, std::shared_ptr<const std::vector<uint8_t>> png)
        : id(std::move(id)), png_(std::move(png)), encoded_(true) {}

    const std::string id;
    // The PNG bytes; throws gpu::Error when the pixels cannot be encoded.
    const std::vector<uint8_t>& png() const;

private:
    mutable std::once_flag once_;
    mutable Image pixels_;
    mutable std::shared_ptr<const std::vector<uint8_t>> png_;
    mutable bool encoded_ = false;
};

// The id a texture read from a drawing file is registered under: "sha256:" and the digest of
// its PNG bytes, in lowercase hexadecimal. Only an image with those bytes can have it.
std::string contentTextureID(const std::vector<uint8_t>& png);

struct DrawingBrush {
    enum class Kind { brush, eraser };
    Kind kind = Kind::brush;
    std::string name;
    std::optional<std::string> textureID;
    double opacity = 0, pointSize = 0, pointStep = 1, forceSensitive = 0, forceOnTap = 1;
    bool scaleWithCanvas = false;
    std::optional<std::array<double, 4>> color;  // none: a colour without RGB components
    Rotation rotation;
};

struct DrawingElement {
    enum class Type { strip, chartlet, group, clear, layerOp, layerSteps };
    Type type = Type::strip;
    int index = 0;
    LayerID layer = 1;  // the layer it draws on, or the one a layer operation acts on
    // strip
    std::optional<size_t> brush;  // into DrawingRecord::brushes; none: the brush was gone
    std::optional<std::string> brushName;
    MLColor color;
    std::shared_ptr<const std::vector<MLLine>> lines;
    Rotation rotation;  // the rotation its dots are made with
    uint64_t seed = 0;  // of its random dot angles
    // chartlet
    std::string textureID;
    CGPoint center;
    CGSize size;
    std::optional<double> angle;
    // group: its stamps; layerSteps: its operations and the elements they bring
    std::vector<DrawingElement> members;
    // layerOp (LayerOp's fields), layerSteps (the current layers only)
    LayerOp::Kind op = LayerOp::Kind::add;
    LayerID made = 0;
    int to = 0;
    bool visible = true;
    double opacity = 1;
    BlendMode blend = BlendMode::normal;
    std::string name;
    LayerID currentBefore = 1, currentAfter = 1;
};

// A canvas's record as plain data: shared, never changed once made, readable from any thread.
struct DrawingRecord {
    double contentScaleFactor = 1;  // of the canvas that made it: content points to pixels
    // The paper, in pixels. None for a file kept before drawings had papers (version 1) and
    // for a blank drawing made without one: the host decides (the app from the screen, or from
    // what an older drawing holds).
    std::optional<PaperSize> paper;
    // Every texture the brushes and stamps name; null when that id was not registered with
    // the canvas (its brush then draws untextured, its stamps draw nothing, as before).
    std::map<std::string, std::shared_ptr<const DrawingTexture>> textures;
    std::vector<DrawingBrush> brushes;
    std::vector<std::vector<DrawingElement>> clearedElements;
    std::vector<DrawingElement> elements;
    std::optional<DrawingElement> currentElement;
    std::vector<DrawingElement> undoArray;
    // The layers (CanvasData's fields of the same names); a drawing that never had another
    // layer has the default ones.
    LayerBase base;
    std::vector<LayerBase> clearedBases;
    LayerID currentLayer = 1;
};

// What earlier recordings made of closed elements and of textures, so that recording a long
// drawing again costs little. Use one cache with one canvas, on the GUI thread.
class DrawingRecordCache {
public:
    // Makes the textures of a restored record known, so they are not read back from the GPU.
    void remember(const DrawingRecord& record);

    struct StripLines {
        std::weak_ptr<CanvasElement> element;
        size_t count = 0;
        std::shared_ptr<const std::vector<MLLine>> lines;
    };

private:
    friend DrawingRecord recordDrawing(Canvas&, DrawingRecordCache*);
    std::map<const CanvasElement*, StripLines> strips_;
    std::map<std::string, std::shared_ptr<const DrawingTexture>> textures_;
};

// GUI thread. The canvas's record as it stands, the open element included, with its paper.
// Textures not in the cache are read back from the GPU (once per texture when a cache is given).
DrawingRecord recordDrawing(Canvas& canvas, DrawingRecordCache* cache = nullptr);

// Any thread. The file's bytes; throws DrawingFileError when a texture cannot be encoded.
std::vector<uint8_t> encodeDrawing(const DrawingRecord& record);

// Any thread. Reads and checks a whole file: container, version, structure, numbers, lines
// and images, within bounds for the whole file (docs/DRAWING-FILE.md). Textures come back
// under their images' content ids (contentTextureID), whatever ids the file gave them, and
// the brushes and stamps that named them with those. Throws DrawingFileError, also when
// memory runs out, and returns nothing partial.
DrawingRecord decodeDrawing(const std::vector<uint8_t>& bytes);

// GUI thread. Registers the record's textures and brushes with the canvas, replaces the
// canvas's record with it and redraws. The canvas keeps its size: a host that shows the
// drawing on its paper sets that first (Canvas::setPaper). Throws DrawingFileError before the
// record is replaced when a texture does not load or memory runs out (the canvas keeps its
// drawing). `progress`, when
// given, hears how far it has come (0 to 1) a few times a second while it runs: making the
// elements, then the redraw (which makes the strokes' dots). With a `picture` of exactly the
// record's elements under the canvas's screen key (Canvas::replaceData), the screen shows it
// instead of the redraw, and the strokes' dots are made when a draw first needs them.
using RestoreProgress = std::function<void(double fraction)>;
void restoreDrawing(const std::shared_ptr<Canvas>& canvas, const DrawingRecord& record, const RestoreProgress& progress = {},
                    std::shared_ptr<gpu::Texture> picture = nullptr);

// The whole file at a path; throws DrawingFileError when it cannot be read, is too large or
// does not fit in memory.
std::vector<uint8_t> readDrawingFile(const std::string& path);
// Writes the bytes to a temporary file beside the path, flushes it and renames it over the
// path: the path holds either the old file or the complete new one. Throws DrawingFileError.
void writeDrawingFile(const std::string& path, const std::vector<uint8_t>& bytes);
