#pragma once
// One line per PNG file for comparing decoders: "W×H HASH" of the decoded RGBA (FNV-1a,
// 64 bits), or "error" when the decoder refuses the file. The browser page and the native
// png-digest tool print the same line for the same decode.
#include "gpu/Gpu.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

inline std::string pngDigest(const std::vector<uint8_t>& data) {
    try {
        const gpu::DecodedImage image = gpu::decodePNG(data.data(), data.size());
        uint64_t hash = 1469598103934665603ull;
        for (uint8_t byte : image.rgba) hash = (hash ^ byte) * 1099511628211ull;
        char line[64];
        std::snprintf(line, sizeof line, "%dx%d %016" PRIx64, image.width, image.height, hash);
        return line;
    } catch (const gpu::Error&) {
        return "error";
    }
}
