// Feeds arbitrary bytes to the PNG decoder: it must decode them or throw gpu::Error, in
// bounded memory, and never touch memory it does not own.
#include "gpu/Gpu.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const gpu::DecodedImage image = gpu::decodePNG(data, size);
        if (image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) __builtin_trap();
    } catch (const gpu::Error&) {
    }
    return 0;
}
