// Feeds arbitrary bytes to the drawing file reader: every input must be read or refused with
// DrawingFileError, in bounded memory and time, and what reads must restore into a canvas.
// Input that is not a zip archive is taken as the file's entries, split at "#ENTRY#" lines
// (drawing.json, lines.bin, then textures/0.png, textures/1.png, …) and packed into one, so
// that the checks behind the container's CRCs are reached too.
#include "Canvas.h"
#include "DrawingFile.h"
#include "SharedDevice.h"
#include "ZipContainer.h"
#include "core/Bundle.h"

#include <cstddef>
#include <cstdint>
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
    ZipWriter zip;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string name = i == 0 ? "drawing.json" : i == 1 ? "lines.bin" : "textures/" + std::to_string(i - 2) + ".png";
        zip.add(name, entries[i], i < 2);
    }
    return zip.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        platform::Bundle::main().setDirectory(INKVALE_SOURCE_RESOURCES);
        return sharedDevice() != nullptr;
    }();
    const bool archive = size >= 4 && std::memcmp(data, "PK\x03\x04", 4) == 0;
    const std::vector<uint8_t> file = archive ? std::vector<uint8_t>(data, data + size) : packed(data, size);
    DrawingRecord record;
    try {
        record = decodeDrawing(file);
    } catch (const DrawingFileError&) {
        return 0;
    }
    if (!ready) return 0;
    auto canvas = Canvas::make<Canvas>({{0, 0}, {32, 24}}, 1);
    canvas->layoutSubviews();
    try {
        restoreDrawing(canvas, record);
        canvas->undo();
        canvas->redo();
    } catch (const DrawingFileError&) {
    }
    return 0;
}
