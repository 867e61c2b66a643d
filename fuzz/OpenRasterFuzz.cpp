// Feeds arbitrary bytes to the OpenRaster reader: every input must be read or refused with
// OpenRasterError, in bounded memory and time, and what reads must write again and read back
// to the same layers. Input that is not a zip archive is taken as the file's entries, split at
// "#ENTRY#" lines (stack.xml, then data/0.png, data/1.png, …) and packed into one, so that the
// XML reader and the layers' checks are reached past the container's CRCs.
#include "OpenRaster.h"
#include "ZipContainer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kMarker = "\n#ENTRY#\n";

std::vector<uint8_t> packed(const uint8_t* data, size_t size) {
    std::vector<std::vector<uint8_t>> entries;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t from = 0;
    for (;;) {
        const size_t at = input.find(kMarker, from);
        const std::string_view part = input.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
        entries.emplace_back(part.begin(), part.end());
        if (at == std::string_view::npos || entries.size() == 10) break;
        from = at + kMarker.size();
    }
    const std::string_view type = "image/openraster";
    const std::vector<uint8_t> mimetype(type.begin(), type.end());
    ZipWriter zip;
    zip.add("mimetype", mimetype, false);
    for (size_t i = 0; i < entries.size(); ++i)
        zip.add(i == 0 ? "stack.xml" : "data/" + std::to_string(i - 1) + ".png", entries[i], i == 0);
    return zip.close();
}

bool same(const OpenRasterImage& a, const OpenRasterImage& b) {
    if (a.width != b.width || a.height != b.height || a.layers.size() != b.layers.size()) return false;
    for (size_t i = 0; i < a.layers.size(); ++i) {
        const OpenRasterLayer &p = a.layers[i], &q = b.layers[i];
        if (p.opacity != q.opacity || p.visible != q.visible || p.x != q.x || p.y != q.y || p.pixels.rgba != q.pixels.rgba ||
            p.pixels.width != q.pixels.width)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool archive = size >= 4 && std::memcmp(data, "PK\x03\x04", 4) == 0;
    const std::vector<uint8_t> file = archive ? std::vector<uint8_t>(data, data + size) : packed(data, size);
    OpenRasterImage image;
    try {
        image = decodeOpenRaster(file);
    } catch (const OpenRasterError&) {
        return 0;
    }
    // Names and operations may hold what XML cannot (they are written as U+FFFD), so only
    // the numbers and pixels are compared.
    OpenRasterPixels merged{image.width, image.height, std::vector<uint8_t>(size_t(image.width) * image.height * 4, 0)};
    if (!same(decodeOpenRaster(encodeOpenRaster(image, merged)), image)) std::abort();
    return 0;
}
