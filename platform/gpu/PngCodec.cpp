// PNG decoding (for the texture loader, TextureLoader.cpp) and encoding (for read-backs), with libpng.
// Decoding expands every colour type and depth to 8-bit RGBA with straight alpha and
// applies no gamma or colour-space conversion: texels are the file's values.
#include "Gpu.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace gpu {
namespace {

// The largest texture side; a larger image could never be uploaded.
constexpr png_uint_32 kMaxDimension = 16384;
// No ancillary chunk we keep needs more (colour profiles are the largest, a few MB).
constexpr png_alloc_size_t kMaxChunkBytes = 8 << 20;
constexpr png_uint_32 kMaxAncillaryChunks = 1000;
// Deflate turns a byte of input into at most about 1032 bytes of output, so a file cannot
// hold more pixel data than this many times its own size.
constexpr uint64_t kMaxInflateRatio = 1100;

struct ErrorContext {
    char message[256] = "Undecodable image";
};

void onError(png_structp png, png_const_charp message) {
    auto* context = static_cast<ErrorContext*>(png_get_error_ptr(png));
    std::snprintf(context->message, sizeof context->message, "Undecodable image: %s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t offset = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->offset) png_error(png, "unexpected end of data");
    std::memcpy(out, reader->data + reader->offset, length);
    reader->offset += length;
}

void writeToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

// libpng allocates (and clears) a chunk's declared length before reading it. The whole file
// is in memory, so a chunk that claims more than the file holds is refused before that.
void checkChunkLengths(const uint8_t* data, size_t size) {
    size_t at = 8;
    while (size - at >= 8) {
        const uint32_t length = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
        if (uint64_t(length) + 12 > size - at)
            throw Error("Undecodable image: a chunk claims " + std::to_string(length) + " bytes but the file holds only " +
                        std::to_string(size - at - 8) + " more");
        const bool end = std::memcmp(data + at + 4, "IEND", 4) == 0;
        at += 12 + size_t(length);
        if (end) break;
    }
}

}  // namespace

DecodedImage decodePNG(const uint8_t* data, size_t size) {
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) throw Error("Undecodable image: not a PNG file");
    checkChunkLengths(data, size);

    // Everything with a destructor exists before setjmp, so a jump back skips none.
    DecodedImage image;
    std::vector<png_bytep> rows;
    ErrorContext context;
    MemoryReader reader{data, size};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, onError, onWarning);
    if (!png) throw Error("Undecodable image: out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw Error(context.message);
    }

    png_set_user_limits(png, kMaxDimension, kMaxDimension);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kMaxAncillaryChunks);
    png_set_read_fn(png, &reader, readFromMemory);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    // The header's size is a claim: allocate for it only when the file is large enough to
    // hold that many pixels.
    const uint64_t declaredBytes = (uint64_t(width) * png_get_channels(png, info) * uint64_t(bitDepth) + 7) / 8 * height;
    if (declaredBytes > kMaxInflateRatio * size + 4096) {
        std::snprintf(context.message, sizeof context.message,
                      "Undecodable image: the header claims %u × %u pixels but the file holds only %zu bytes",
                      unsigned(width), unsigned(height), size);
        png_longjmp(png, 1);
    }
    png_set_expand(png);  // palette to RGB, low gray depths to 8 bits, tRNS to alpha
    if (bitDepth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unsupported pixel layout");

    image.width = int(width);
    image.height = int(height);
    image.rgba.resize(size_t(width) * height * 4);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.rgba.data() + size_t(y) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

std::vector<uint8_t> encodePNG(const DecodedImage& image) {
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != size_t(image.width) * image.height * 4)
        throw Error("Cannot encode an empty image");
    std::vector<uint8_t> out;
    std::vector<png_bytep> rows(size_t(image.height));
    ErrorContext context;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, onError, onWarning);
    if (!png) throw Error("Cannot encode image: out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw Error(context.message);
    }
    png_set_write_fn(png, &out, writeToVector, flushNothing);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    for (int y = 0; y < image.height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(image.rgba.data() + size_t(y) * image.width * 4);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace gpu
