#pragma once
// OpenRaster files made by hand for tests: an archive of a stack.xml and entries packed by
// the project's zip writer, and zip archives written byte by byte, whose directory may say
// anything (a zip bomb lies there). Needs penmark_file and zlib.
#include "../platform/HostileInput.h"
#include "OpenRaster.h"
#include "ZipContainer.h"
#include "gpu/Gpu.h"

#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

namespace crafted {

using Entries = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

inline std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// An .ora of the mimetype, the stack.xml and the entries, in that order, all deflated but
// the mimetype.
inline std::vector<uint8_t> oraFile(const std::string& stackXml, const Entries& entries, bool mimetype = true) {
    const std::vector<uint8_t> type = bytesOf("image/openraster"), xml = bytesOf(stackXml);
    ZipWriter zip;
    if (mimetype) zip.add("mimetype", type, false);
    zip.add("stack.xml", xml, true);
    for (const auto& [name, bytes] : entries) zip.add(name, bytes, true);
    return zip.close();
}

// A stack.xml of one stack of the given <layer …/> elements on a canvas of the size.
inline std::string stackOf(int width, int height, const std::string& layers) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<image version=\"0.0.3\" w=\"" + std::to_string(width) + "\" h=\"" +
           std::to_string(height) + "\">\n<stack>\n" + layers + "</stack>\n</image>\n";
}

// A PNG of one colour, straight alpha.
inline std::vector<uint8_t> solidPNG(int width, int height, std::array<uint8_t, 4> rgba) {
    gpu::DecodedImage image{width, height, {}};
    for (int i = 0; i < width * height; ++i) image.rgba.insert(image.rgba.end(), rgba.begin(), rgba.end());
    return gpu::encodePNG(image);
}

// One entry of a zip written by hand: `data` as stored in the archive (deflated when
// `deflated`), and the CRC and uncompressed size its headers declare.
struct HandEntry {
    std::string name;
    std::vector<uint8_t> data;
    bool deflated = false;
    uint32_t crc = 0;
    uint64_t size = 0;  // below 4 GiB: no zip64 fields are written
};

inline HandEntry storedEntry(const std::string& name, const std::vector<uint8_t>& bytes) {
    return {name, bytes, false, uint32_t(crc32(0, bytes.data(), uInt(bytes.size()))), bytes.size()};
}

// `size` zero bytes, deflated (raw, as zip holds them), with their true CRC and size.
inline HandEntry zeros(const std::string& name, uint64_t size) {
    HandEntry entry{name, {}, true, 0, size};
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    const std::vector<uint8_t> block(1 << 20, 0);
    std::vector<uint8_t> out(1 << 16);
    uint32_t crc = uint32_t(crc32(0, nullptr, 0));
    for (uint64_t left = size;;) {
        const uInt take = uInt(std::min<uint64_t>(left, block.size()));
        crc = uint32_t(crc32(crc, block.data(), take));
        left -= take;
        z.next_in = const_cast<uint8_t*>(block.data());
        z.avail_in = take;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int status;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            status = deflate(&z, flush);
            entry.data.insert(entry.data.end(), out.data(), out.data() + (out.size() - z.avail_out));
        } while (z.avail_out == 0);
        if (flush == Z_FINISH && status == Z_STREAM_END) break;
    }
    deflateEnd(&z);
    entry.crc = crc;
    return entry;
}

inline void put16le(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}
inline void put32le(std::vector<uint8_t>& out, uint32_t value) {
    put16le(out, value & 0xFFFF);
    put16le(out, value >> 16);
}

// A zip archive of the entries, each local header and directory record saying the same.
inline std::vector<uint8_t> handZip(const std::vector<HandEntry>& entries) {
    std::vector<uint8_t> out, directory;
    auto header = [](std::vector<uint8_t>& to, const HandEntry& entry) {
        put16le(to, 20);                          // version needed
        put16le(to, 0x0800);                      // names in UTF-8
        put16le(to, entry.deflated ? 8 : 0);
        put16le(to, 0);                           // time
        put16le(to, 0x21);                        // date: 1 January 1980
        put32le(to, entry.crc);
        put32le(to, uint32_t(entry.data.size()));
        put32le(to, uint32_t(entry.size));
        put16le(to, uint32_t(entry.name.size()));
        put16le(to, 0);                           // extra field
    };
    for (const HandEntry& entry : entries) {
        const uint32_t offset = uint32_t(out.size());
        put32le(out, 0x04034b50);
        header(out, entry);
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        out.insert(out.end(), entry.data.begin(), entry.data.end());
        put32le(directory, 0x02014b50);
        put16le(directory, 20);                   // made by
        header(directory, entry);
        put16le(directory, 0);                    // comment
        put16le(directory, 0);                    // disk
        put16le(directory, 0);                    // internal attributes
        put32le(directory, 0);                    // external attributes
        put32le(directory, offset);
        directory.insert(directory.end(), entry.name.begin(), entry.name.end());
    }
    const uint32_t directoryAt = uint32_t(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    put32le(out, 0x06054b50);
    put16le(out, 0);
    put16le(out, 0);
    put16le(out, uint32_t(std::min<size_t>(entries.size(), 0xFFFF)));
    put16le(out, uint32_t(std::min<size_t>(entries.size(), 0xFFFF)));
    put32le(out, uint32_t(directory.size()));
    put32le(out, directoryAt);
    put16le(out, 0);
    return out;
}

}  // namespace crafted
