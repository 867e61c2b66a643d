#pragma once
// Drawing files made by hand for tests of hostile input: an empty drawing's document to fill
// in, lines.bin records, blank PNGs and a stamp group nested deep (a crash before groups were
// bounded). Needs penmark_file (its zip writer), nlohmann/json and zlib.
#include "../platform/HostileInput.h"
#include "ZipContainer.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace crafted {

using nlohmann::json;

// An empty drawing's document, to be filled in.
inline json document() {
    return {{"format", "inkvale-drawing"}, {"version", 1},       {"contentScaleFactor", 1}, {"textures", json::array()},
            {"brushes", json::array()},    {"lineCount", 0},     {"clearedElements", json::array()},
            {"elements", json::array()},   {"currentElement", nullptr}, {"undoArray", json::array()}};
}

// A drawing file of the document's text, the lines and PNG entries, every entry deflated (a
// crafted file need not store its PNGs as Inkvale does).
inline std::vector<uint8_t> drawingFile(const std::string& text, const std::vector<uint8_t>& lines,
                                 const std::vector<std::pair<std::string, std::vector<uint8_t>>>& images = {}) {
    const std::vector<uint8_t> textBytes(text.begin(), text.end());
    ZipWriter zip;
    zip.add("drawing.json", textBytes, true);
    zip.add("lines.bin", lines, true);
    for (const auto& [name, png] : images) zip.add(name, png, true);
    return zip.close();
}

// `count` records of lines.bin: a short segment of one dot each.
inline std::vector<uint8_t> lineRecords(size_t count) {
    const double numbers[6] = {10, 10, 10, 10, 2, 1};
    std::vector<uint8_t> record(72, 0);
    std::memcpy(record.data(), numbers, sizeof numbers);
    std::vector<uint8_t> out;
    out.reserve(count * 72);
    for (size_t i = 0; i < count; ++i) out.insert(out.end(), record.begin(), record.end());
    return out;
}

inline json strip(int index, size_t first, size_t count) {
    return {{"type", "strip"},         {"index", index},       {"brush", nullptr}, {"brushName", nullptr},
            {"color", {0, 0, 0, 1}},   {"lines", {first, count}}, {"rotation", {{"kind", "random"}}}, {"seed", 1}};
}

// A transparent RGBA PNG of the size, its pixel data deflated; `tag` (a text chunk) makes
// images of the same pixels differ in their bytes. `level` 0 stores the pixels as they are.
inline std::vector<uint8_t> blankPNG(uint32_t width, uint32_t height, const std::string& tag, int level = 9) {
    std::vector<uint8_t> png = hostile::pngHeader(width, height);
    if (!tag.empty()) {
        std::vector<uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
        text.insert(text.end(), tag.begin(), tag.end());
        hostile::chunk(png, "tEXt", text);
    }
    z_stream z{};
    deflateInit(&z, level);
    const std::vector<uint8_t> row(size_t(width) * 4 + 1, 0);  // filter byte 0, then the pixels
    std::vector<uint8_t> idat, buffer(1 << 16);
    for (uint32_t y = 0; y < height; ++y) {
        z.next_in = const_cast<uint8_t*>(row.data());
        z.avail_in = uInt(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            deflate(&z, flush);
            idat.insert(idat.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
    }
    deflateEnd(&z);
    hostile::chunk(png, "IDAT", idat);
    hostile::chunk(png, "IEND", {});
    return png;
}

// A stamp group nested `depth` deep, as text: a serializer would recurse as deep.
inline std::vector<uint8_t> nestedGroups(size_t depth) {
    std::string nested;
    nested.reserve(depth * 44);
    for (size_t i = 0; i < depth; ++i) nested += "{\"type\":\"group\",\"index\":0,\"elements\":[";
    for (size_t i = 0; i < depth; ++i) nested += "]}";
    std::string text = document().dump();
    const std::string empty = "\"elements\":[]";
    text.replace(text.find(empty), empty.size(), "\"elements\":[" + nested + "]");
    return drawingFile(text, {});
}

}  // namespace crafted
