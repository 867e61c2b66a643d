// PNG decoding and encoding for the browser build, with stb_image and stb_image_write.
// Decoding gives what the libpng codec gives: every colour type and depth as 8-bit RGBA with
// straight alpha (16-bit samples keep their high byte), no gamma or colour-space conversion.
// stb_image checks no CRCs, so the chunks are walked and checked here first, and a file the
// libpng codec refuses for a bad CRC, a chunk running past the end or a missing end chunk is
// refused too.
#include "Gpu.h"

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_ASSERT(x) ((void)0)
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <array>
#include <cstring>
#include <string>

namespace gpu {
namespace {

// The largest texture side; a larger image could never be uploaded.
constexpr uint32_t kMaxDimension = 16384;
// Deflate turns a byte of input into at most about 1032 bytes of output.
constexpr uint64_t kMaxInflateRatio = 1100;

const std::array<uint32_t, 256>& crcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

uint32_t crc32(const uint8_t* data, size_t size) {
    const auto& table = crcTable();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

uint32_t bigEndian(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

[[noreturn]] void fail(const std::string& message) { throw Error("Undecodable image: " + message); }

// Checks the chunk structure: lengths within the file, every CRC, IHDR first, an IEND, and a
// header size the file can hold.
void checkChunks(const uint8_t* data, size_t size) {
    static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (size < 8 || std::memcmp(data, signature, 8) != 0) throw Error("Undecodable image: not a PNG file");
    size_t at = 8;
    bool first = true;
    while (true) {
        if (size - at < 12) fail("unexpected end of data");
        const uint32_t length = bigEndian(data + at);
        if (length > 0x7FFFFFFFu) fail("chunk length too large");
        if (uint64_t(length) + 12 > size - at)
            fail("a chunk claims " + std::to_string(length) + " bytes but the file holds only " + std::to_string(size - at - 8) + " more");
        const uint8_t* type = data + at + 4;
        for (int i = 0; i < 4; ++i)
            if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z'))) fail("invalid chunk type");
        if (crc32(type, size_t(length) + 4) != bigEndian(type + 4 + length)) fail("CRC error");
        if (first) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) fail("missing IHDR");
            const uint32_t width = bigEndian(type + 4), height = bigEndian(type + 8);
            if (width == 0 || height == 0) fail("invalid image size");
            if (width > kMaxDimension || height > kMaxDimension) fail("image size exceeds user limits");
            if (uint64_t(width) * height * 8 > kMaxInflateRatio * size + 4096 * 8)
                fail("the header claims " + std::to_string(width) + " × " + std::to_string(height) +
                     " pixels but the file holds only " + std::to_string(size) + " bytes");
            first = false;
        }
        at += 12 + size_t(length);
        if (std::memcmp(type, "IEND", 4) == 0) return;
    }
}

void appendToVector(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

DecodedImage decodePNG(const uint8_t* data, size_t size) {
    checkChunks(data, size);
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, int(size), &width, &height, &channels, 4);
    if (!pixels) fail(stbi_failure_reason() ? stbi_failure_reason() : "corrupt data");
    DecodedImage image;
    image.width = width;
    image.height = height;
    image.rgba.assign(pixels, pixels + size_t(width) * height * 4);
    stbi_image_free(pixels);
    return image;
}

std::vector<uint8_t> encodePNG(const DecodedImage& image) {
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != size_t(image.width) * image.height * 4)
        throw Error("Cannot encode an empty image");
    std::vector<uint8_t> out;
    if (!stbi_write_png_to_func(appendToVector, &out, image.width, image.height, 4, image.rgba.data(), image.width * 4))
        throw Error("Cannot encode image");
    return out;
}

}  // namespace gpu
