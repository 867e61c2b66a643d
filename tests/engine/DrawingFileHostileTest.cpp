// Crafted drawing files. Each of the first kind unpacks from a few KB into a crash or
// gigabytes, and must be refused with the file's one-line error in a process whose address
// space is capped; a file too large for the memory there is refused the same way. Then: a
// file's texture never stands in for one the canvas holds under the same id.
#include "../platform/HostileInput.h"
#include "CraftedDrawings.h"
#include "DrawingFile.h"
#include "EngineFixture.h"
#include "Eraser.h"
#include "LineStrip.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using nlohmann::json;
using namespace crafted;

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// One 8 MB PNG (its pixels stored) named by 200 texture ids and a stamp for each.
std::vector<uint8_t> onePNGForManyIDs() {
    json doc = document();
    json group = {{"type", "group"}, {"index", 0}, {"elements", json::array()}};
    for (int i = 0; i < 200; ++i) {
        const std::string id = "id-" + std::to_string(i);
        doc["textures"].push_back({{"id", id}, {"file", "textures/0.png"}});
        group["elements"].push_back({{"type", "chartlet"}, {"index", i}, {"texture", id}, {"center", {10, 10}},
                                     {"size", {4, 4}}, {"angle", nullptr}});
    }
    doc["elements"].push_back(group);
    return drawingFile(doc.dump(), {}, {{"textures/0.png", blankPNG(1024, 2048, "", 0)}});
}

// 100,000 strokes all naming the same 640 lines: 64 million lines to copy, 4.6 GB.
std::vector<uint8_t> overlappingLines() {
    json doc = document();
    doc["lineCount"] = 640;
    for (int i = 0; i < 100000; ++i) doc["elements"].push_back(strip(0, 0, 640));
    return drawingFile(doc.dump(), lineRecords(640));
}

// Nine distinct 8192 × 8192 images: 2.3 GB of textures once decoded.
std::vector<uint8_t> manyLargeImages() {
    json doc = document();
    std::vector<std::pair<std::string, std::vector<uint8_t>>> images;
    const std::vector<uint8_t> blank = blankPNG(8192, 8192, "");
    const size_t textAt = 33;  // after the signature and the header: where a text chunk goes
    for (int i = 0; i < 9; ++i) {
        const std::string name = "textures/" + std::to_string(i) + ".png";
        doc["textures"].push_back({{"id", "image-" + std::to_string(i)}, {"file", name}});
        std::vector<uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, uint8_t('0' + i)}, chunk;
        hostile::chunk(chunk, "tEXt", text);
        std::vector<uint8_t> png(blank.begin(), blank.begin() + textAt);
        png.insert(png.end(), chunk.begin(), chunk.end());
        png.insert(png.end(), blank.begin() + textAt, blank.end());
        images.emplace_back(name, std::move(png));
    }
    return drawingFile(doc.dump(), {}, images);
}

// Thirty million numbers in one list: half a gigabyte parsed.
std::vector<uint8_t> manyValues() {
    std::string values;
    values.reserve(60'000'000);
    for (int i = 0; i < 30'000'000; ++i) values += i ? ",0" : "0";
    std::string text = document().dump();
    const std::string empty = "\"undoArray\":[]";
    text.replace(text.find(empty), empty.size(), "\"undoArray\":[" + values + "]");
    return drawingFile(text, {});
}

// A well-formed drawing of a million lines in one stroke: 72 MB of lines, unpacked and then
// read, in a process that may have 100 MB more.
std::vector<uint8_t> largerThanMemory() {
    json doc = document();
    doc["lineCount"] = 1'000'000;
    doc["elements"].push_back(strip(0, 0, 1'000'000));
    return drawingFile(doc.dump(), lineRecords(1'000'000));
}

// Makes the file, then reads it in this process capped at `extra` bytes more than it maps
// then. Exits 0 when it was refused with a one-line DrawingFileError holding `message` (or,
// with no message, when its many ids of one image came back as one texture that every stamp
// names); 1 when it was read otherwise, 2 for another message, 3 for another exception
// (std::bad_alloc), 4 when the file is not small; or dies (the stack overflowed).
[[noreturn]] void readInBoundedMemory(std::vector<uint8_t> (*make)(), uint64_t extra, const std::string& message) {
    const std::vector<uint8_t> file = make();
    if (file.size() > (512u << 10)) std::_Exit(4);
    const rlim_t limit = rlim_t(hostile::mappedBytes() + extra);
    const rlimit cap{limit, limit};
    setrlimit(RLIMIT_AS, &cap);
    try {
        const DrawingRecord record = decodeDrawing(file);
        bool shared = message.empty() && record.textures.size() == 1 && record.elements.size() == 1;
        for (const auto& member : record.elements.at(0).members)
            shared = shared && member.textureID == record.textures.begin()->first;
        std::_Exit(shared ? 0 : 1);
    } catch (const DrawingFileError& error) {
        const std::string what = error.what();
        std::fprintf(stderr, "%s\n", what.c_str());
        std::_Exit(!message.empty() && what.find(message) != std::string::npos && what.find('\n') == std::string::npos ? 0 : 2);
    } catch (...) {
        std::_Exit(3);
    }
}

TEST(DrawingFileHostile, CraftedFilesAreRefusedInBoundedMemory) {
    if (hostile::kAddressSanitizer) GTEST_SKIP() << "the address space cannot be capped under AddressSanitizer";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* label;
        std::vector<uint8_t> (*make)();
        uint64_t cap;
        const char* message;  // none: read, its ids of one image as one texture
    };
    const Case cases[] = {
        {"stamp groups nested 100,000 deep", [] { return nestedGroups(100000); }, 512 << 20,
         "nested deeper than a drawing file allows"},
        {"one PNG for many texture ids", onePNGForManyIDs, 512 << 20, ""},
        {"line ranges that overlap", overlappingLines, 512 << 20, "names lines that another stroke has"},
        {"images of more pixels than textures may hold", manyLargeImages, 512 << 20,
         "hold more pixels together than a drawing file allows"},
        {"a list of millions of numbers", manyValues, 512 << 20, "holds more values than a drawing file allows"},
        {"a drawing larger than the memory there is", largerThanMemory, 100 << 20, "there is not enough memory for it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EXIT(readInBoundedMemory(c.make, c.cap, c.message), ::testing::ExitedWithCode(0), "");
    }
}

class DrawingFileTextures : public EngineTest {};

// Every id that names one image is one texture when restored.
TEST_F(DrawingFileTextures, IDsSharingAnImageRegisterOneTexture) {
    json doc = document();
    for (int i = 0; i < 50; ++i) {
        doc["textures"].push_back({{"id", "id-" + std::to_string(i)}, {"file", "textures/0.png"}});
        doc["elements"].push_back({{"type", "chartlet"}, {"index", i}, {"texture", "id-" + std::to_string(i)},
                                   {"center", {10.0 + i, 10}}, {"size", {4, 4}}, {"angle", nullptr}});
    }
    const auto file = drawingFile(doc.dump(), {}, {{"textures/0.png", fileBytes(std::string(INKVALE_TEST_FIXTURES) + "/dot.png")}});
    auto canvas = makeCanvas(100, 80);
    const size_t before = canvas->textures().size();
    restoreDrawing(canvas, decodeDrawing(file));
    EXPECT_EQ(canvas->textures().size(), before + 1);
    EXPECT_EQ(canvas->data().elements.size(), 50u);
}

// A drawing made where an id (here the path a catalog brush's texture is registered under)
// held another image: read where the id holds the app's image, before or after the app
// registers it, its strokes and stamps draw with its own image, the app's brush with the
// app's, and a stroke of the app's brush is kept with the app's image.
TEST_F(DrawingFileTextures, AFileNeverChangesWhatAnIDTheCanvasHoldsPaints) {
    const std::string id = "file:///usr/share/inkvale/brushes/pencil.png";
    const auto appImage = fileBytes(std::string(INKVALE_TEST_FIXTURES) + "/dot.png");
    const auto fileImage = fileBytes(std::string(INKVALE_TEST_FIXTURES) + "/square.png");
    ASSERT_NE(gpu::decodePNG(appImage.data(), appImage.size()).rgba, gpu::decodePNG(fileImage.data(), fileImage.size()).rgba);

    auto maker = makeCanvas(100, 80);
    maker->makeTexture(fileImage, id);
    auto theirs = maker->registerBrush<Brush>(std::nullopt, std::optional<std::string>(id));
    theirs->pointSize = 16;
    theirs->makeCurrent();
    stroke(*maker, {{10, 10}, {50, 60}, {90, 20}});
    maker->placeChartlet({60, 40}, {30, 20}, id, 0.2, false);
    const auto file = encodeDrawing(recordDrawing(*maker));
    const auto drawn = rawPixels(*maker);

    for (const bool appFirst : {true, false}) {
        SCOPED_TRACE(appFirst ? "the app's image registered first" : "the file read first");
        auto canvas = makeCanvas(100, 80);
        std::shared_ptr<Brush> ours;
        auto registerOurs = [&] {
            canvas->makeTexture(appImage, id);
            ours = canvas->registerBrush<Brush>(std::nullopt, std::optional<std::string>(id));
        };
        if (appFirst) registerOurs();
        restoreDrawing(canvas, decodeDrawing(file));
        EXPECT_EQ(rawPixels(*canvas), drawn) << "the file's strokes and stamps draw with its own image";
        if (!appFirst) registerOurs();
        ASSERT_TRUE(canvas->texture(id));
        EXPECT_EQ(canvas->texture(id)->texture->getBytes(), gpu::decodePNG(appImage.data(), appImage.size()).rgba)
            << "the app's id holds another image";
        ASSERT_TRUE(ours->texture());
        EXPECT_EQ(ours->texture(), canvas->texture(id)->texture);

        ours->pointSize = 16;
        ours->makeCurrent();
        stroke(*canvas, {{10, 70}, {90, 70}});
        const DrawingRecord kept = recordDrawing(*canvas);
        ASSERT_TRUE(kept.textures.count(id) && kept.textures.at(id));
        const auto& png = kept.textures.at(id)->png();
        EXPECT_EQ(gpu::decodePNG(png.data(), png.size()).rgba, gpu::decodePNG(appImage.data(), appImage.size()).rgba)
            << "the app's brush is kept with another image";
    }
}

// A drawing's eraser named as the app names its own is not found by that name: the app's
// eraser pick never takes up the drawing's settings or texture.
TEST_F(DrawingFileTextures, ADrawingsBrushesAreNotFoundByName) {
    auto maker = makeCanvas(100, 80);
    const auto image = fileBytes(std::string(INKVALE_TEST_FIXTURES) + "/square.png");
    auto theirs = maker->registerBrush<Eraser>(std::string("Eraser"), std::optional<std::string>(maker->makeTexture(image, std::nullopt)->id));
    theirs->pointStep = 40;
    theirs->makeCurrent();
    stroke(*maker, {{10, 10}, {90, 70}});
    const auto file = encodeDrawing(recordDrawing(*maker));

    auto canvas = makeCanvas(100, 80);
    restoreDrawing(canvas, decodeDrawing(file));
    EXPECT_FALSE(canvas->brush(std::string("Eraser"))) << "the drawing's eraser is found by the app's name";
    auto ours = canvas->registerBrush<Eraser>(std::string("Eraser"), std::optional<std::string>());
    EXPECT_EQ(canvas->brush(std::string("Eraser")), ours);
}

}  // namespace
