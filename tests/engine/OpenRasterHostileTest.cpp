// Crafted OpenRaster files, each of a few KB to a few hundred, that would unpack into
// gigabytes, expand entities, or reach outside the archive: each must be refused with its
// one-line OpenRasterError in a process whose address space is capped at 512 MB more than it
// maps, and the largest image the limits allow must still read there.
#include "CraftedDrawings.h"  // blankPNG
#include "CraftedOpenRaster.h"
#include "OpenRaster.h"

#include <gtest/gtest.h>

namespace {

using namespace crafted;

const std::string kOneLayer = "<layer name='Paint' src='data/0.png'/>";

std::vector<uint8_t> oneLayerOver(const HandEntry& png) {
    return handZip({storedEntry("mimetype", bytesOf("image/openraster")), storedEntry("stack.xml", bytesOf(stackOf(64, 64, kOneLayer))), png});
}

// A 600 MiB run of zeros whose headers say it is 2,000 bytes: the directory lies.
std::vector<uint8_t> lyingZipBomb() {
    HandEntry bomb = zeros("data/0.png", 600ull << 20);
    bomb.size = 2000;
    return oneLayerOver(bomb);
}

// An honest entry of 300 MiB: more than a layer's PNG may be.
std::vector<uint8_t> honestHugeEntry() { return oneLayerOver(zeros("data/0.png", 300ull << 20)); }

// Five honest entries of 250 MiB beside a small image: more than the whole file may unpack to.
std::vector<uint8_t> honestHugeTogether() {
    const HandEntry block = zeros("", 250ull << 20);
    std::vector<HandEntry> entries = {storedEntry("mimetype", bytesOf("image/openraster")),
                                      storedEntry("stack.xml", bytesOf(stackOf(4, 4, kOneLayer))),
                                      storedEntry("data/0.png", solidPNG(4, 4, {1, 2, 3, 255}))};
    for (int i = 0; i < 5; ++i) {
        HandEntry filler = block;
        filler.name = "data/filler-" + std::to_string(i) + ".bin";
        entries.push_back(std::move(filler));
    }
    return handZip(entries);
}

// A PNG header claiming 100,000 × 100,000 pixels, with no pixel data.
std::vector<uint8_t> hugeLayerHeader() {
    std::vector<uint8_t> png = hostile::pngHeader(100000, 100000);
    hostile::chunk(png, "IEND", {});
    return oraFile(stackOf(64, 64, kOneLayer), {{"data/0.png", png}});
}

// Nine layers of 8192 × 8192 naming one small PNG of blank pixels: 576 Mi pixels decoded.
std::vector<uint8_t> manyLargeLayers() {
    std::string layers;
    for (int i = 0; i < 9; ++i) layers += kOneLayer;
    return oraFile(stackOf(8192, 8192, layers), {{"data/0.png", blankPNG(8192, 8192, "")}});
}

std::vector<uint8_t> layersNamingOnePNG(int count) {
    std::string layers;
    for (int i = 0; i < count; ++i) layers += "<layer name='Layer " + std::to_string(i) + "' src='data/0.png'/>";
    return oraFile(stackOf(64, 64, layers), {{"data/0.png", solidPNG(64, 64, {9, 9, 9, 255})}});
}

// Entities a billion times over, as the classic attack declares them.
std::vector<uint8_t> entityExpansion() {
    std::string doctype = "<?xml version='1.0'?>\n<!DOCTYPE image [\n <!ENTITY lol 'lol'>\n";
    for (int i = 1; i <= 9; ++i) {
        doctype += " <!ENTITY lol" + std::to_string(i) + " '";
        for (int j = 0; j < 10; ++j) doctype += "&lol" + (i > 1 ? std::to_string(i - 1) : std::string()) + ";";
        doctype += "'>\n";
    }
    doctype += "]>\n<image w='64' h='64'><stack><layer name='&lol9;' src='data/0.png'/></stack></image>";
    return oraFile(doctype, {{"data/0.png", solidPNG(4, 4, {0, 0, 0, 255})}});
}

// An entity declared without a document type, and one used without any declaration.
std::vector<uint8_t> entityDeclaration() {
    return oraFile("<!ENTITY x SYSTEM 'file:///etc/passwd'><image w='64' h='64'><stack/></image>", {});
}
std::vector<uint8_t> undeclaredEntity() {
    return oraFile(stackOf(64, 64, "<layer name='&x;' src='data/0.png'/>"), {{"data/0.png", solidPNG(4, 4, {0, 0, 0, 255})}});
}

std::vector<uint8_t> missingPNG() { return oraFile(stackOf(64, 64, kOneLayer), {}); }

std::vector<uint8_t> srcOutside(const std::string& src) {
    return oraFile(stackOf(64, 64, "<layer name='Out' src='" + src + "'/>"),
                   {{"data/0.png", solidPNG(4, 4, {0, 0, 0, 255})}, {src, solidPNG(4, 4, {0, 0, 0, 255})}});
}

std::vector<uint8_t> truncated() {
    std::vector<uint8_t> file = layersNamingOnePNG(3);
    file.resize(file.size() / 2);
    return file;
}

// Stacks nested 100,000 deep.
std::vector<uint8_t> nestedStacks() {
    std::string nested;
    for (int i = 0; i < 100000; ++i) nested += "<stack>";
    for (int i = 0; i < 100000; ++i) nested += "</stack>";
    return oraFile("<image w='64' h='64'>" + nested + "</image>", {});
}

// 5,000 entries of one byte.
std::vector<uint8_t> manyEntries() {
    std::vector<HandEntry> entries = {storedEntry("mimetype", bytesOf("image/openraster")), storedEntry("stack.xml", bytesOf(stackOf(4, 4, "")))};
    for (int i = 0; i < 5000; ++i) entries.push_back(storedEntry("junk/" + std::to_string(i), {0}));
    return handZip(entries);
}

// stack.xml of 8 MiB (spaces between its elements).
std::vector<uint8_t> hugeStack() {
    std::string xml = stackOf(4, 4, "");
    xml.insert(xml.find("</stack>"), std::string(8 << 20, ' '));
    return oraFile(xml, {});
}

TEST(OpenRasterHostile, CraftedFilesAreRefusedInBoundedMemory) {
    if (hostile::kAddressSanitizer) GTEST_SKIP() << "the address space cannot be capped under AddressSanitizer";
    struct Case {
        const char* label;
        std::vector<uint8_t> (*make)();
        const char* message;  // none: the file reads
    };
    const Case cases[] = {
        {"a zip bomb whose directory lies", lyingZipBomb, "The OpenRaster image is damaged: data/0.png is cut short or corrupt (it holds more than the archive's directory says)."},
        {"an honest entry larger than a layer may be", honestHugeEntry,
         "The OpenRaster image is too large to open: data/0.png would unpack to more than 256 MiB."},
        {"honest entries larger together than a file may be", honestHugeTogether,
         "The OpenRaster image is too large to open: its files would unpack to more than 1024 MiB together."},
        {"a layer claiming 100k × 100k", hugeLayerHeader,
         "The OpenRaster image is too large to open: layer 1 (\"Paint\") is 100000 × 100000 pixels; a layer may be 1 to 16384 pixels a side."},
        {"layers of more pixels together than allowed", manyLargeLayers,
         "The OpenRaster image is too large to open: its layers hold more than 536,870,912 pixels together."},
        {"10,000 layers", [] { return layersNamingOnePNG(10000); },
         "The OpenRaster image is too large to open: it has 10,000 layers, more than the 1,000 Inkvale opens (merge some in the program that made it)."},
        {"a DOCTYPE declaring entities", entityExpansion,
         "The OpenRaster image cannot be opened: its stack.xml declares a document type or entities (<!DOCTYPE or <!ENTITY), which an OpenRaster image may not."},
        {"an ENTITY declaration", entityDeclaration, "declares a document type or entities"},
        {"an entity never declared", undeclaredEntity,
         "The OpenRaster image is damaged: stack.xml is not well-formed XML (line 4: &x; names an entity that is not defined)."},
        {"a missing PNG", missingPNG,
         "The OpenRaster image is damaged: layer 1 (\"Paint\") names \"data/0.png\", which the file does not hold."},
        {"a src with ../", [] { return srcOutside("../data/0.png"); },
         "The OpenRaster image is damaged: layer 1 (\"Out\") names its image as \"../data/0.png\", which is not a file inside the archive."},
        {"an absolute src", [] { return srcOutside("/data/0.png"); }, "which is not a file inside the archive"},
        {"a truncated zip", truncated, "The file is damaged or is not an OpenRaster image ("},
        {"stacks nested 100,000 deep", nestedStacks, "stack.xml is nested deeper than 32 levels"},
        {"5,000 entries", manyEntries, "it holds 5,002 files, more than the 4,096 Inkvale opens"},
        {"an 8 MiB stack.xml", hugeStack, "stack.xml would unpack to more than 4 MiB"},
        {"1,000 layers naming one PNG", [] { return layersNamingOnePNG(1000); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<uint8_t> file = c.make();
        EXPECT_LT(file.size(), 2u << 20) << "a small file";
        const int code = hostile::inBoundedChild(512u << 20, [&] {
            try {
                const OpenRasterImage image = decodeOpenRaster(file);
                std::fprintf(stderr, "read %zu layers\n", image.layers.size());
                return c.message ? 1 : 0;
            } catch (const OpenRasterError& error) {
                const std::string what = error.what();
                std::fprintf(stderr, "%s\n", what.c_str());
                if (!c.message) return 2;
                return what.find(c.message) != std::string::npos && what.find('\n') == std::string::npos ? 0 : 2;
            } catch (const std::exception& error) {
                std::fprintf(stderr, "another exception: %s\n", error.what());
                return 3;
            }
        });
        EXPECT_EQ(code, 0) << "1: read, 2: another message, 3: another exception, negative: died of that signal";
    }
}

}  // namespace
