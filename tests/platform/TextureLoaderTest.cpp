// The PNG texture loader against the PNG conformance suite: every file decodes except the
// corrupt ones (names starting with "x"), which fail cleanly and register nothing.
#include "../engine/EngineFixture.h"
#include "gpu/Gpu.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::vector<uint8_t> readAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class TextureLoaderTest : public EngineTest {};

TEST_F(TextureLoaderTest, DecodesTheConformanceSuiteAndRefusesItsCorruptFiles) {
    const std::filesystem::path suite = std::filesystem::path(INKVALE_TESTDATA) / "pngsuite";
    ASSERT_TRUE(std::filesystem::is_directory(suite)) << suite;
    platform::Screen::main().setNativeScale(1);
    auto canvas = makeCanvas(32, 32);
    int decoded = 0, refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(suite)) {
        if (entry.path().extension() != ".png") continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const auto data = readAll(entry.path());
        const size_t before = canvas->textures().size();
        if (name[0] == 'x') {
            EXPECT_THROW(canvas->makeTexture(data, std::nullopt), gpu::Error);
            EXPECT_EQ(canvas->textures().size(), before);
            ++refused;
        } else {
            std::shared_ptr<MLTexture> texture;
            EXPECT_NO_THROW(texture = canvas->makeTexture(data, std::nullopt));
            EXPECT_EQ(canvas->textures().size(), before + 1);
            if (texture) {
                EXPECT_GT(texture->texture->width(), 0);
            }
            ++decoded;
        }
    }
    EXPECT_GT(decoded, 150);
    EXPECT_EQ(refused, 14);
}

TEST(PngCodec, DecodesEveryLayoutToTheSamePixels) {
    const std::filesystem::path suite = std::filesystem::path(INKVALE_TESTDATA) / "pngsuite";
    auto decode = [&](const char* name) {
        const auto data = readAll(suite / name);
        return gpu::decodePNG(data.data(), data.size());
    };
    struct Row { const char* label; const char* a; const char* b; };
    const Row sameImage[] = {
        {"interlaced grey", "basi0g08.png", "basn0g08.png"},
        {"interlaced RGBA 16-bit", "basi6a16.png", "basn6a16.png"},
        {"interlaced palette", "basi3p04.png", "basn3p04.png"},
    };
    for (const Row& row : sameImage) {
        SCOPED_TRACE(row.label);
        auto a = decode(row.a), b = decode(row.b);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.rgba, b.rgba);
    }
    // Opaque formats get alpha 255; grey spreads to all three channels.
    auto grey = decode("basn0g08.png");
    ASSERT_EQ(grey.rgba.size(), 32u * 32 * 4);
    for (size_t i = 0; i < grey.rgba.size(); i += 4) {
        EXPECT_EQ(grey.rgba[i + 3], 255);
        EXPECT_EQ(grey.rgba[i], grey.rgba[i + 2]);
    }
    // A palette with a transparency chunk keeps its transparent entries transparent.
    auto transparent = decode("tbbn3p08.png");
    size_t clear = 0;
    for (size_t i = 3; i < transparent.rgba.size(); i += 4) clear += transparent.rgba[i] == 0;
    EXPECT_GT(clear, 0u);

    // Encoding and decoding round-trips exactly.
    gpu::DecodedImage image{3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}};
    auto png = gpu::encodePNG(image);
    auto back = gpu::decodePNG(png.data(), png.size());
    EXPECT_EQ(back.rgba, image.rgba);
    png.resize(png.size() - 20);  // truncated
    EXPECT_THROW(gpu::decodePNG(png.data(), png.size()), gpu::Error);
}

}  // namespace

// Brush files that are not files: a folder and an endless device fail at once with
// gpu::Error, as every texture failure does, and register nothing.
// Pixels decoded elsewhere (a large picture on a worker) upload to the texels their PNG gives;
// pixels fewer than their size needs are refused and register nothing.
TEST_F(TextureLoaderTest, DecodedPixelsUploadAsTheirPNGDoes) {
    auto canvas = makeCanvas(32, 32);
    gpu::DecodedImage image{3, 2, {}};
    for (int i = 0; i < 3 * 2 * 4; ++i) image.rgba.push_back(uint8_t(i * 37 % 256));
    const auto fromPNG = canvas->makeTexture(gpu::encodePNG(image), std::nullopt);
    const auto fromPixels = canvas->makeTexture(image, std::nullopt);
    EXPECT_EQ(fromPixels->texture->getBytes(), fromPNG->texture->getBytes());
    EXPECT_EQ(canvas->texture(fromPixels->id), fromPixels) << "registered like any texture";
    const size_t before = canvas->textures().size();
    image.rgba.pop_back();
    EXPECT_THROW(canvas->makeTexture(image, std::nullopt), gpu::Error);
    EXPECT_EQ(canvas->textures().size(), before);
}

TEST_F(TextureLoaderTest, BrushFilesThatAreNotFilesFailWithAGpuError) {
    auto canvas = makeCanvas(32, 32);
    for (const char* path : {INKVALE_SOURCE_RESOURCES, "/dev/zero", "/no/such/file.png"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(canvas->registerBrushFromFile<Brush>(std::nullopt, path), gpu::Error);
    }
    EXPECT_TRUE(canvas->textures().empty());
}

// ---------------------------------------------------------------- hostile files

#include "HostileInput.h"

namespace {

// Files whose header or chunks claim far more than they hold. Each must fail with a clear
// gpu::Error at once, in a process that may not map more than 64 MB beyond what it has.
TEST(PngCodec, RefusesFilesThatClaimMoreThanTheyHold) {
    struct Row {
        const char* label;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<Row> rows;
    {
        // 16384 × 16384 RGBA is 1 GiB of pixels; this file has one tiny IDAT chunk.
        auto png = hostile::pngHeader(16384, 16384);
        hostile::chunk(png, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
        hostile::chunk(png, "IEND", {});
        rows.push_back({"header claims 1 GiB", png, "claims 16384 × 16384 pixels"});
    }
    {
        // A text chunk claiming 2 GB, ending right after its type.
        auto png = hostile::pngHeader(1, 1);
        hostile::put32(png, 0x7FFFFFF0u);
        png.insert(png.end(), {'t', 'E', 'X', 't'});
        rows.push_back({"text chunk claims 2 GB", png, "a chunk claims 2147483632 bytes"});
    }
    {
        auto png = hostile::pngHeader(20000, 1);
        hostile::chunk(png, "IEND", {});
        rows.push_back({"wider than a texture", png, "Undecodable image"});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_LT(row.bytes.size(), 100u);
        std::string message;
        try {
            gpu::decodePNG(row.bytes.data(), row.bytes.size());
        } catch (const gpu::Error& error) {
            message = error.what();
        }
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
        const int code = hostile::inBoundedChild(64 << 20, [&] {
            try {
                gpu::decodePNG(row.bytes.data(), row.bytes.size());
            } catch (const gpu::Error&) {
                return 0;
            }
            return 1;
        });
        EXPECT_EQ(code, 0) << "1: decoded, 98: another exception (std::bad_alloc), negative: killed";
    }
}

}  // namespace
