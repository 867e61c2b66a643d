#pragma once
// OpenRaster images (.ora): the open layered format desktop painting programs trade. A zip
// archive holding `mimetype` ("image/openraster", first and stored), `stack.xml` (the
// layers, top first), one PNG per layer, `mergedimage.png` and a thumbnail. This is the
// image as plain data and its reading and writing; nothing here knows a canvas.
//
// Reading is bounded in time and memory as a whole, whatever the file claims: see the limits
// in OpenRaster.cpp and docs/OPENRASTER.md.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A file that cannot be read or written. The message is one line saying what is wrong, in
// words a person can act on.
class OpenRasterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The composite operations Penmark's blend modes are written as. A file may name others.
inline constexpr std::string_view kOpenRasterSrcOver = "svg:src-over";
inline constexpr std::string_view kOpenRasterMultiply = "svg:multiply";
inline constexpr std::string_view kOpenRasterScreen = "svg:screen";
inline constexpr std::string_view kOpenRasterOverlay = "svg:overlay";

// RGBA8 pixels with straight (not premultiplied) alpha, row 0 at the top.
struct OpenRasterPixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width × height × 4 bytes
};

struct OpenRasterLayer {
    std::string name;  // UTF-8; may be empty when the file gives none
    double opacity = 1;  // 0 to 1
    bool visible = true;
    // As the file gives it ("svg:src-over" when it gives none); the caller maps one it does
    // not know to normal.
    std::string compositeOp{kOpenRasterSrcOver};
    int x = 0, y = 0;  // the pixels' top left corner on the canvas, in pixels
    OpenRasterPixels pixels;
};

struct OpenRasterImage {
    int width = 0, height = 0;  // the canvas, 1 to kOpenRasterMaxSide pixels a side
    // Top first, as stack.xml lists them. Groups are flattened in order when read: a group's
    // opacity is multiplied into its layers' and a hidden group hides its layers.
    std::vector<OpenRasterLayer> layers;
};

inline constexpr int kOpenRasterMaxSide = 16384;      // the canvas and each layer
inline constexpr size_t kOpenRasterMaxLayers = 1000;

// The file's bytes. `merged` is the image as it looks (the canvas's size). A layer without
// pixels is written as one transparent pixel at its place. Throws OpenRasterError for a
// canvas size out of range, pixels whose size does not match, an opacity outside 0 to 1, or
// more than kOpenRasterMaxLayers layers.
std::vector<uint8_t> encodeOpenRaster(const OpenRasterImage& image, const OpenRasterPixels& merged);
// Encodes and writes to a temporary file beside the path, flushes it and renames it over the
// path: the path holds either the old file or the complete new one. Throws OpenRasterError.
void writeOpenRaster(const std::string& path, const OpenRasterImage& image, const OpenRasterPixels& merged);

// Reads and checks a whole image: container, stack.xml, every layer's PNG. Throws
// OpenRasterError (also when memory runs out) and returns nothing partial.
OpenRasterImage decodeOpenRaster(const std::vector<uint8_t>& bytes);
// Reads the file at the path (at most 1 GiB) and decodes it. Throws OpenRasterError.
OpenRasterImage readOpenRaster(const std::string& path);
