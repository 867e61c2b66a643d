#pragma once
// A bitmap made by the engine: RGBA8, straight alpha, row 0 at the top.
#include <cstddef>
#include <cstdint>
#include <vector>

struct Image {
    int width = 0;   // pixels
    int height = 0;  // pixels
    double scale = 1;
    std::vector<uint8_t> rgba;

    // Encodes the image as PNG; throws gpu::Error when it cannot.
    std::vector<uint8_t> pngData() const;
    const uint8_t* pixel(int x, int y) const { return rgba.data() + (size_t(y) * width + x) * 4; }
};
