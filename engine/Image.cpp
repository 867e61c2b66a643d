/*
 * Turns the bitmap into PNG bytes through the gpu library's encoder.
 */
#include "Image.h"

#include "gpu/Gpu.h"

std::vector<uint8_t> Image::pngData() const { return gpu::encodePNG({width, height, rgba}); }
