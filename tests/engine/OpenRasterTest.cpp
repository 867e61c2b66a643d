// OpenRaster images: written then read back to the same layers and bytes, laid out as other
// programs look for them, and read as Krita, GIMP and MyPaint write them (groups, their own
// attributes, entities and character references, every blend mode).
#include "CraftedOpenRaster.h"
#include "OpenRaster.h"
#include "ZipContainer.h"
#include "gpu/Gpu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

using namespace crafted;

// Pixels that differ everywhere, with every alpha from transparent to opaque.
OpenRasterPixels pattern(int width, int height, int seed) {
    // Bytes go in row by row from the top left, red, green, blue, alpha. Each channel is shifted
    // by 61, so a swapped channel, row or column shows up: with seed 1 the first pixel is 29, 90,
    // 151, 212 and its right neighbour 36, 97, 158, 219.
    OpenRasterPixels pixels{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) pixels.rgba.push_back(uint8_t((x * 7 + y * 13 + c * 61 + seed * 29) % 256));
    return pixels;
}

// Fills every pixel with the same four bytes. It serves as input for the encoder and as the
// expected result when a decoded layer is compared with one colour.
OpenRasterPixels solid(int width, int height, std::array<uint8_t, 4> rgba) {
    OpenRasterPixels pixels{width, height, {}};
    for (int i = 0; i < width * height; ++i) pixels.rgba.insert(pixels.rgba.end(), rgba.begin(), rgba.end());
    return pixels;
}

// Fills OpenRasterLayer by position, so the arguments follow the order of its fields. The
// operation is copied into a string, and the name and pixels are moved in.
OpenRasterLayer layer(std::string name, double opacity, bool visible, std::string_view op, int x, int y, OpenRasterPixels pixels) {
    return {std::move(name), opacity, visible, std::string(op), x, y, std::move(pixels)};
}

// Every name kind, every blend mode, a hidden layer, offsets inside, across and outside the
// canvas, an opacity that is no short decimal, and an operation Penmark has no mode for.
OpenRasterImage sampleImage() {
    OpenRasterImage image;
    image.width = 37;
    image.height = 23;
    // On this 37 × 23 canvas the first layer starts 5 pixels left of the edge, the third runs from
    // 30,20 to 39,25 and so past the right and bottom edges, and the fourth at 100,-200 misses the
    // canvas entirely. None may be cropped or moved by writing.
    image.layers = {
        layer("Ink & <lines> \"quoted\" 'single'", 0.37, true, kOpenRasterMultiply, -5, 3, pattern(20, 10, 1)),
        layer("Скетч — 草稿 ✏️", 1, false, kOpenRasterScreen, 0, 0, pattern(37, 23, 2)),
        layer("tab\tline\nbreak\r\nend  ", 0, true, kOpenRasterOverlay, 30, 20, pattern(9, 5, 3)),
        layer("", 1.0 / 3.0, true, kOpenRasterSrcOver, 100, -200, pattern(1, 1, 4)),
        layer("Dodge", 0.5, true, "svg:color-dodge", 2, 2, pattern(3, 17, 5)),
    };
    return image;
}

// Compares what was read, given first, with what was written. Layers are matched by index, so a
// changed order fails as well as a changed value.
void expectSameLayers(const OpenRasterImage& read, const OpenRasterImage& written) {
    EXPECT_EQ(read.width, written.width);
    EXPECT_EQ(read.height, written.height);
    // Must stop this function when the counts differ, since the loop below indexes both lists by
    // the written count.
    ASSERT_EQ(read.layers.size(), written.layers.size());
    for (size_t i = 0; i < written.layers.size(); ++i) {
        SCOPED_TRACE("layer " + std::to_string(i));
        const OpenRasterLayer &a = read.layers[i], &b = written.layers[i];
        EXPECT_EQ(a.name, b.name);
        // Exact equality on purpose: an opacity of 1.0 / 3.0 passes through decimal text in
        // stack.xml and has to come back as the same double, so the writer must print enough
        // digits.
        EXPECT_EQ(a.opacity, b.opacity);
        EXPECT_EQ(a.visible, b.visible);
        EXPECT_EQ(a.compositeOp, b.compositeOp);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.pixels.width, b.pixels.width);
        EXPECT_EQ(a.pixels.height, b.pixels.height);
        // Compared inside EXPECT_TRUE so that a failure prints one short sentence instead of two
        // whole pixel buffers.
        EXPECT_TRUE(a.pixels.rgba == b.pixels.rgba) << "the pixels differ";
    }
}

// Gives an entry's bytes as text. A missing entry becomes an empty string, so the searches a test
// makes in it fail there with a message instead of reading through a null result.
std::string entryText(const ZipReader& zip, const std::string& name) {
    const auto bytes = zip.read(name, 1 << 30);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Decodes a PNG entry through the same OpenRasterPixels type the tests compare with. A missing
// entry gives a default value with no pixels, which then fails the caller's comparison.
OpenRasterPixels decodedEntry(const ZipReader& zip, const std::string& name) {
    const auto bytes = zip.read(name, 1 << 30);
    if (!bytes) return {};
    gpu::DecodedImage image = gpu::decodePNG(bytes->data(), bytes->size());
    return {image.width, image.height, std::move(image.rgba)};
}

// A folder of its own for one test, removed with all it holds when the object leaves scope,
// including when an ASSERT returns from the test early.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the unique name over the six X characters in place, so this has to be a
        // writable array and not a pointer to a literal.
        char name[] = "/tmp/openraster-test-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    // Has no trailing slash; callers add "/" and the file name themselves.
    std::string path;
};

// Reads the raw bytes: binary mode and stream buffer iterators keep whitespace and line ends as
// they are. A file that can't be opened gives an empty vector.
std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(OpenRaster, WrittenImageReadsBackToTheSameLayersAndBytes) {
    const OpenRasterImage image = sampleImage();
    // The merged image must have the canvas size or writing is refused. Its seed, 9, is used by
    // none of the layers, so it can't be mistaken for one of them.
    const OpenRasterPixels merged = pattern(image.width, image.height, 9);
    // First the round trip in memory, so that a failure here points to the encoding and a failure
    // only further down points to the file handling.
    expectSameLayers(decodeOpenRaster(encodeOpenRaster(image, merged)), image);

    TempDir dir;
    const std::string path = dir.path + "/image.ora";
    writeOpenRaster(path, image, merged);
    expectSameLayers(readOpenRaster(path), image);
    // Written again over itself, through a file beside it: nothing else is left in the folder.
    writeOpenRaster(path, image, merged);
    // Counts the folder's entries from the first to the default-constructed end iterator. Exactly
    // one means image.ora is there and no temporary file stayed behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()), 1);
}

// Programs recognise the type by "mimetype" stored first (its text at byte 38), then find
// stack.xml, the layers' PNGs, the merged image and the thumbnail.
TEST(OpenRaster, ArchiveIsLaidOutAsProgramsLookForIt) {
    const OpenRasterImage image = sampleImage();
    const OpenRasterPixels merged = pattern(image.width, image.height, 9);
    const std::vector<uint8_t> file = encodeOpenRaster(image, merged);
    // Has to hold before the iterators below reach up to byte 54, or they would run past the end
    // of the vector.
    ASSERT_GT(file.size(), 54u);
    // A ZIP local header is 30 bytes long and is followed by the entry's name and then its data.
    // The 8 letters of "mimetype" fill bytes 30 to 37 and the 16 of "image/openraster" bytes 38 to
    // 53, which works only if the header has no extra field between them.
    EXPECT_EQ(std::string(file.begin() + 30, file.begin() + 54), "mimetypeimage/openraster");
    // Bytes 8 and 9 of the local header hold the compression method, low byte first; 0 means
    // stored.
    EXPECT_EQ(file[8] | file[9] << 8, 0) << "the mimetype is stored, not compressed";

    const ZipReader zip(file);
    const std::string xml = entryText(zip, "stack.xml");
    // Plain substring searches, so the pairs also fix the order in which attributes are written: w
    // before h, x before y. Tab and line breaks must appear as character references, because an
    // XML parser turns raw ones inside an attribute value into spaces and the name would not read
    // back the same.
    for (const char* expected :
         {"w=\"37\" h=\"23\"", "name=\"Ink &amp; &lt;lines&gt; &quot;quoted&quot; &apos;single&apos;\"",
          "name=\"tab&#9;line&#10;break&#13;&#10;end  \"", "composite-op=\"svg:multiply\"", "composite-op=\"svg:screen\"",
          "composite-op=\"svg:overlay\"", "composite-op=\"svg:src-over\"", "visibility=\"hidden\"", "visibility=\"visible\"",
          "x=\"-5\" y=\"3\"", "opacity=\"0.37\"", "src=\"data/0.png\""})
        EXPECT_NE(xml.find(expected), std::string::npos) << expected << " in\n" << xml;
    // Layer images are numbered from 0 in the order of the list, the hidden layer and the one
    // outside the canvas included.
    for (size_t i = 0; i < image.layers.size(); ++i)
        EXPECT_TRUE(zip.contains("data/" + std::to_string(i) + ".png")) << i;
    const OpenRasterPixels written = decodedEntry(zip, "mergedimage.png");
    EXPECT_EQ(written.width, image.width);
    EXPECT_TRUE(written.rgba == merged.rgba);
    // At 37 × 23 the image already fits within 256 pixels, so the thumbnail must hold the merged
    // pixels unscaled.
    EXPECT_EQ(decodedEntry(zip, "Thumbnails/thumbnail.png").rgba, merged.rgba) << "a small image is its own thumbnail";
}

TEST(OpenRaster, ThumbnailIsAtMost256PixelsWithItsAspectKept) {
    struct Case {
        int width, height, thumbWidth, thumbHeight;
    };
    // The longer side becomes 256 and the other follows: 1000 × 500 gives 256 × 128, and 300 ×
    // 2000 gives 38.4, so 38, by 256. For 5000 × 1 the height would be about 0.05 and is held at
    // 1. An image of 256 × 100 is not enlarged or changed.
    const Case cases[] = {{256, 100, 256, 100}, {1000, 500, 256, 128}, {300, 2000, 38, 256}, {5000, 1, 256, 1}, {257, 257, 256, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " × " + std::to_string(c.height));
        // No layers are added: the thumbnail is expected to come from the merged image alone, and
        // an image with an empty layer list must still be writable.
        OpenRasterImage image;
        image.width = c.width;
        image.height = c.height;
        // Left half opaque red, right half transparent: a thumbnail pixel straddling both is
        // red at half alpha, never darkened by the transparent black beside it.
        OpenRasterPixels merged = solid(c.width, c.height, {0, 0, 0, 0});
        // Integer division: at a width of 257 columns 0 to 127 are red. Thumbnail pixel 127 then
        // spans about columns 127.5 to 128.5 and straddles the edge, while in the other cases the
        // edge falls on a border between thumbnail pixels.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width / 2; ++x) {
                uint8_t* p = merged.rgba.data() + (size_t(y) * c.width + x) * 4;
                // Sets red and alpha only; green and blue stay 0, which the check on every
                // thumbnail pixel relies on.
                p[0] = 255, p[3] = 255;
            }
        const ZipReader zip(encodeOpenRaster(image, merged));
        const OpenRasterPixels thumb = decodedEntry(zip, "Thumbnails/thumbnail.png");
        EXPECT_EQ(thumb.width, c.thumbWidth);
        EXPECT_EQ(thumb.height, c.thumbHeight);
        for (size_t i = 0; i < thumb.rgba.size(); i += 4) {
            const uint8_t* p = thumb.rgba.data() + i;
            // Pixels of zero alpha are left out because their colour can't be seen. For the rest,
            // averaging without weighting by alpha would mix in the black of the transparent half
            // and give a red of about 128 instead of 255 at the edge.
            if (p[3]) ASSERT_EQ(p[0], 255) << "pixel " << i / 4 << " is darkened";
            ASSERT_EQ(p[1] | p[2], 0);
        }
        EXPECT_EQ(thumb.rgba[3], 255);
        // The last byte is the alpha of the bottom right pixel, which lies wholly in the
        // transparent half, just as the first pixel lies wholly in the red one.
        EXPECT_EQ(thumb.rgba[thumb.rgba.size() - 1], 0);
    }
}

TEST(OpenRaster, WritingRefusesWhatIsNoImageAndKeepsTheFileThere) {
    TempDir dir;
    const std::string path = dir.path + "/kept.ora";
    const OpenRasterImage good = sampleImage();
    writeOpenRaster(path, good, pattern(good.width, good.height, 9));
    // The bytes of a good file, taken before any refused write; after each refusal the file must
    // still equal them.
    const std::vector<uint8_t> before = fileBytes(path);

    struct Case {
        const char* label;
        // Damages one thing in a fresh sample image and its merged image. A plain function pointer
        // is enough because the lambdas capture nothing.
        void (*spoil)(OpenRasterImage&, OpenRasterPixels&);
        const char* message;
    };
    // "no canvas" changes both widths and clears the merged pixels, so the two still agree and
    // only the range is wrong. "a canvas too wide" leaves the merged image at 37, yet expects the
    // range message, so the range has to be checked before the sizes are compared. NaN compares
    // false with everything, so a check written as below 0 or above 1 would let it through.
    const Case cases[] = {
        {"no canvas", [](OpenRasterImage& i, OpenRasterPixels& m) { i.width = m.width = 0; m.rgba.clear(); }, "out of range"},
        {"a canvas too wide", [](OpenRasterImage& i, OpenRasterPixels&) { i.width = 16385; }, "out of range"},
        {"a merged image of another size", [](OpenRasterImage&, OpenRasterPixels& m) { m.height -= 1; }, "merged image"},
        {"pixels short of the size", [](OpenRasterImage& i, OpenRasterPixels&) { i.layers[1].pixels.rgba.pop_back(); },
         "layer 2 (\"Скетч — 草稿 ✏️\")'s pixels do not match"},
        {"an opacity over 1", [](OpenRasterImage& i, OpenRasterPixels&) { i.layers[0].opacity = 1.5; }, "opacity"},
        {"an opacity that is no number", [](OpenRasterImage& i, OpenRasterPixels&) { i.layers[0].opacity = NAN; }, "opacity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OpenRasterImage image = sampleImage();
        OpenRasterPixels merged = pattern(image.width, image.height, 9);
        c.spoil(image, merged);
        try {
            writeOpenRaster(path, image, merged);
            // Reached only when the write did not throw. An exception of another type is not
            // caught here and fails the test by itself.
            ADD_FAILURE() << "written";
        } catch (const OpenRasterError& error) {
            const std::string what = error.what();
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        }
        // Stands after the try block so that it runs whether or not the write was refused.
        EXPECT_EQ(fileBytes(path), before);
    }
    // The image is valid here, so the missing folder is the only reason to fail, and it too must
    // arrive as an OpenRasterError.
    EXPECT_THROW(writeOpenRaster(dir.path + "/no-such-folder/image.ora", good, pattern(good.width, good.height, 9)),
                 OpenRasterError);
}

// A layer without pixels is written as one transparent pixel at its place.
TEST(OpenRaster, EmptyLayerIsWrittenAsOneTransparentPixel) {
    OpenRasterImage image;
    image.width = image.height = 8;
    image.layers = {layer("Empty", 1, true, kOpenRasterSrcOver, 3, 4, {})};
    const OpenRasterImage read = decodeOpenRaster(encodeOpenRaster(image, solid(8, 8, {1, 2, 3, 4})));
    ASSERT_EQ(read.layers.size(), 1u);
    EXPECT_EQ(read.layers[0].pixels.width, 1);
    // One pixel of four zero bytes, not an empty buffer, so the layer still has a PNG for its src
    // to name.
    EXPECT_EQ(read.layers[0].pixels.rgba, std::vector<uint8_t>(4, 0));
    EXPECT_EQ(read.layers[0].x, 3);
}

// ---------------------------------------------------------------- as other programs write it

struct Expected {
    // One layer as it must come out after reading, when nested groups have been flattened into a
    // single list.
    std::string name;
    // The layer's own opacity multiplied by that of each group around it.
    double opacity;
    // False as soon as the layer or a group around it is hidden.
    bool visible;
    std::string op;
    // The place on the canvas: the layer's offset plus the offsets of its groups.
    int x, y;
    // One colour is enough, since the test images are each filled with a single one.
    std::array<uint8_t, 4> colour;
    int width, height;
};

// A file written the way Krita writes one: a root stack, groups as nested stacks with their
// own opacity, visibility and offsets, `selected` and `edit-locked`, CRLF line ends.
const char* kKritaStack =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<!-- made by hand after Krita's layout -->\r\n"
    "<image xres=\"300\" yres=\"300\" h=\"40\" version=\"0.0.1\" w=\"60\">\r\n"
    " <stack name=\"root\" visibility=\"visible\" opacity=\"1\">\r\n"
    "  <layer composite-op=\"svg:overlay\" edit-locked=\"true\" name=\"Overlay\" opacity=\"0.75\" selected=\"true\" "
    "src=\"data/layer4.png\" visibility=\"visible\" x=\"0\" y=\"0\"/>\r\n"
    "  <stack composite-op=\"svg:src-over\" isolation=\"isolate\" name=\"Colours\" opacity=\"0.5\" visibility=\"visible\" x=\"10\" y=\"5\">\r\n"
    "   <layer composite-op=\"svg:screen\" name=\"Screen\" opacity=\"0.8\" src=\"data/layer3.png\" visibility=\"visible\" x=\"2\" y=\"1\"/>\r\n"
    "   <stack name=\"Hidden group\" opacity=\"1\" visibility=\"hidden\" x=\"0\" y=\"0\">\r\n"
    "    <layer composite-op=\"svg:multiply\" name=\"Multiply\" opacity=\"1\" src=\"data/layer2.png\" visibility=\"visible\" x=\"0\" y=\"0\"/>\r\n"
    "   </stack>\r\n"
    "  </stack>\r\n"
    "  <layer composite-op=\"svg:src-over\" name=\"Background\" opacity=\"1\" src=\"data/layer1.png\" visibility=\"visible\" x=\"0\" y=\"0\"/>\r\n"
    " </stack>\r\n"
    "</image>\r\n";

// GIMP's: decimals for opacity and offsets, names with references, a colour-dodge layer
// Penmark has no mode for, and single quotes.
const char* kGimpStack =
    "<?xml version='1.0' encoding='UTF-8'?>\n"
    "<image version='0.0.1' w='60' h='40'><stack>"
    "<layer name='Caf&#233; &amp; &#x1F58C; &lt;ink&gt;' opacity='0.250' visibility='visible' composite-op='svg:multiply' "
    "x='3' y='-4' src='data/Caf\xC3\xA9.png'/>"
    "<layer name='Dodge' opacity='1.0' visibility='hidden' composite-op='svg:color-dodge' x='0' y='0' src='data/dodge.png'/>"
    "<layer name='Base' opacity='1.0' visibility='visible' composite-op='svg:src-over' x='0' y='0' src='data/base.png'/>"
    "</stack></image>";

// MyPaint's: its own namespaced attributes and entries, a layer without composite-op, and
// the background last.
const char* kMyPaintStack =
    "<?xml version='1.0' encoding='UTF-8'?>\n"
    "<image h=\"40\" version=\"0.0.5\" w=\"60\" xmlns:mypaint=\"http://mypaint.org/ns/openraster\">\n"
    "  <stack>\n"
    "    <layer name=\"Ink\" opacity=\"1.0\" src=\"data/layer001.png\" visibility=\"visible\" x=\"5\" y=\"6\" "
    "mypaint:strokemap=\"data/layer001-strokemap.dat\" selected=\"true\" />\n"
    "    <layer composite-op=\"svg:screen\" name=\"Glow\" opacity=\"0.5\" src=\"data/layer000.png\" visibility=\"hidden\" x=\"0\" y=\"0\" />\n"
    "    <layer name=\"background\" opacity=\"1.0\" src=\"data/background.png\" visibility=\"visible\" x=\"0\" y=\"0\" "
    "mypaint:background-tile=\"data/background-tile.png\" />\n"
    "  </stack>\n"
    "</image>\n";

TEST(OpenRaster, ReadsWhatKritaGimpAndMyPaintWrite) {
    struct Case {
        const char* label;
        const char* stack;
        // Images and other data put in the archive along with the stack. Some, such as
        // mergedimage.png and the strokemap, are named by no layer's src and must not turn into
        // layers.
        Entries entries;
        std::vector<Expected> layers;
    };
    // In the Krita case "Screen" sits in "Colours" (opacity 0.5, at 10,5), so 0.8 becomes 0.4 and
    // its offset 2,1 becomes 12,6. "Multiply" says it is visible but lies in a hidden group within
    // "Colours", so it is hidden, at 10,5 and half opacity. Layers keep the order of the stack,
    // and one without composite-op reads as svg:src-over.
    const Case cases[] = {
        {"Krita",
         kKritaStack,
         {{"data/layer4.png", solidPNG(60, 40, {250, 10, 10, 128})},
          {"data/layer3.png", solidPNG(20, 10, {10, 250, 10, 255})},
          {"data/layer2.png", solidPNG(30, 30, {10, 10, 250, 64})},
          {"data/layer1.png", solidPNG(60, 40, {255, 255, 255, 255})},
          {"mergedimage.png", solidPNG(60, 40, {1, 1, 1, 255})}},
         {{"Overlay", 0.75, true, "svg:overlay", 0, 0, {250, 10, 10, 128}, 60, 40},
          {"Screen", 0.5 * 0.8, true, "svg:screen", 12, 6, {10, 250, 10, 255}, 20, 10},
          {"Multiply", 0.5, false, "svg:multiply", 10, 5, {10, 10, 250, 64}, 30, 30},
          {"Background", 1, true, "svg:src-over", 0, 0, {255, 255, 255, 255}, 60, 40}}},
        {"GIMP",
         kGimpStack,
         {{"data/Caf\xC3\xA9.png", solidPNG(7, 9, {0, 0, 0, 255})},
          {"data/dodge.png", solidPNG(60, 40, {200, 100, 0, 10})},
          {"data/base.png", solidPNG(60, 40, {240, 230, 220, 255})}},
         {{"Caf\xC3\xA9 & \xF0\x9F\x96\x8C <ink>", 0.25, true, "svg:multiply", 3, -4, {0, 0, 0, 255}, 7, 9},
          {"Dodge", 1, false, "svg:color-dodge", 0, 0, {200, 100, 0, 10}, 60, 40},
          {"Base", 1, true, "svg:src-over", 0, 0, {240, 230, 220, 255}, 60, 40}}},
        {"MyPaint",
         kMyPaintStack,
         {{"data/layer001.png", solidPNG(16, 16, {20, 20, 30, 255})},
          {"data/layer001-strokemap.dat", bytesOf("not an image")},
          {"data/layer000.png", solidPNG(60, 40, {255, 250, 200, 100})},
          {"data/background.png", solidPNG(60, 40, {250, 250, 245, 255})},
          {"data/background-tile.png", solidPNG(64, 64, {250, 250, 245, 255})}},
         {{"Ink", 1, true, "svg:src-over", 5, 6, {20, 20, 30, 255}, 16, 16},
          {"Glow", 0.5, false, "svg:screen", 0, 0, {255, 250, 200, 100}, 60, 40},
          {"background", 1, true, "svg:src-over", 0, 0, {250, 250, 245, 255}, 60, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const OpenRasterImage image = decodeOpenRaster(oraFile(c.stack, c.entries));
        EXPECT_EQ(image.width, 60);
        EXPECT_EQ(image.height, 40);
        ASSERT_EQ(image.layers.size(), c.layers.size());
        for (size_t i = 0; i < c.layers.size(); ++i) {
            SCOPED_TRACE("layer " + std::to_string(i));
            const OpenRasterLayer& read = image.layers[i];
            const Expected& expected = c.layers[i];
            EXPECT_EQ(read.name, expected.name);
            // Allows a tiny rounding difference, unlike the round trip test, because a group's
            // opacity is multiplied in and the result may depend on how the products are formed.
            EXPECT_DOUBLE_EQ(read.opacity, expected.opacity);
            EXPECT_EQ(read.visible, expected.visible);
            EXPECT_EQ(read.compositeOp, expected.op);
            EXPECT_EQ(read.x, expected.x);
            EXPECT_EQ(read.y, expected.y);
            EXPECT_EQ(read.pixels.width, expected.width);
            EXPECT_EQ(read.pixels.height, expected.height);
            EXPECT_TRUE(read.pixels.rgba == solid(expected.width, expected.height, expected.colour).rgba);
        }
    }
}

// Each refused with one line naming what is wrong; the messages of hostile files are in
// OpenRasterHostileTest.cpp.
TEST(OpenRaster, MalformedStackIsRefusedWithOneLine) {
    const Entries png = {{"data/0.png", solidPNG(2, 2, {1, 2, 3, 4})}};
    // A correct layer for the cases where only the nesting around it is wrong.
    const std::string layer = "<layer name='a' src='data/0.png'/>";
    struct Case {
        const char* label;
        std::string stack;
        // A fragment that must occur in the error text, not the whole of it.
        const char* message;
    };
    // Each stack has one defect. "nan" needs its own check, because the C library's number parsing
    // would accept it, while "1e9" is a valid number refused for its distance. Layers are counted
    // from 1 in messages, and a line break in a name is shown as a space so that the message stays
    // on one line.
    const Case cases[] = {
        {"not XML", "this is not XML", "line 1: text outside the <image> element"},
        {"an element left open", "<image w='4' h='4'><stack>" + layer, "ends inside <stack>"},
        {"a mismatched end", "<image w='4' h='4'><stack>" + layer + "</image></stack>", "</image> where </stack> is expected"},
        {"an attribute twice", "<image w='4' h='4' w='5'><stack/></image>", "two \"w\" attributes"},
        {"an unquoted value", "<image w=4 h='4'/>", "must be quoted"},
        {"'<' in a value", "<image w='4' h='4'><stack><layer name='a<b' src='data/0.png'/></stack></image>", "'<' inside"},
        {"a bare '&'", "<image w='4' h='4'><stack><layer name='a & b' src='data/0.png'/></stack></image>", "'&' that starts no"},
        {"a reference to NUL", "<image w='4' h='4'><stack><layer name='&#0;' src='data/0.png'/></stack></image>",
         "&#0; is not a character XML allows"},
        {"bytes that are not UTF-8", "<image w='4' h='4'><stack><layer name='\xFF' src='data/0.png'/></stack></image>",
         "not UTF-8 text"},
        {"another root", "<svg w='4' h='4'/>", "describes <svg>, not an <image>"},
        {"two roots", "<image w='4' h='4'/><image w='4' h='4'/>", "a second top-level element"},
        {"no width", "<image h='4'><stack/></image>", "has no size (w)"},
        {"a width that is no number", "<image w='four' h='4'><stack/></image>", "w=\"four\", which is not a number"},
        {"a canvas too large", "<image w='16385' h='4'><stack/></image>", "16385 pixels wide, out of range"},
        {"a canvas of no height", "<image w='4' h='0'><stack/></image>", "0 pixels high, out of range"},
        {"an opacity that is no number", "<image w='4' h='4'><stack><layer opacity='nan' src='data/0.png'/></stack></image>",
         "opacity=\"nan\", which is not a number"},
        {"a layer without src", "<image w='4' h='4'><stack><layer name='Lost'/></stack></image>",
         "layer 1 (\"Lost\") names no image"},
        {"a layer far away", "<image w='4' h='4'><stack><layer x='1e9' src='data/0.png'/></stack></image>", "lies too far away"},
        {"a name with a line break in the message",
         "<image w='4' h='4'><stack><layer name='two&#10;lines' src='data/9.png'/></stack></image>",
         "layer 1 (\"two lines\") names \"data/9.png\", which the file does not hold"},
        {"an image that is not a PNG", "<image w='4' h='4'><stack><layer src='data/0.png'/></stack></image>", "is not a PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The last case needs a broken image instead of a broken stack and is picked by its label,
        // so a change to that label has to be made here too.
        const Entries entries = std::string(c.label) == "an image that is not a PNG" ? Entries{{"data/0.png", bytesOf("GIF89a")}} : png;
        try {
            decodeOpenRaster(oraFile(c.stack, entries));
            ADD_FAILURE() << "read";
        } catch (const OpenRasterError& error) {
            const std::string what = error.what();
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        }
    }
}

// Comments, processing instructions, CDATA, a byte order mark, unknown elements (and layers
// inside them, which are not part of the image), an empty stack, no mimetype, and an
// out-of-range opacity held to 0–1.
TEST(OpenRaster, ReadsWhatXmlAllowsAroundTheLayers) {
    // The archive holds only data/0.png. Were the layer inside CDATA or the one inside the filter
    // taken for real, reading would fail on data/x.png or data/none.png. The last layer's src,
    // with its "..", is the one thing to be refused.
    const std::string stack =
        "\xEF\xBB\xBF<?xml version='1.0'?><!-- a --><?tool hint?>\n"
        "<image w='5' h='6'><![CDATA[<layer src='data/x.png'/>]]><stack>"
        "<text>words &unknown; here</text><filter><layer name='inside a filter' src='data/none.png'/></filter>"
        "<layer name='Kept' opacity='2.5' src='data/0.png'/><stack/>"
        "<layer name='Clear' opacity='-1' src='./data/../data/0.png'/>"
        "</stack></image>";
    try {
        decodeOpenRaster(oraFile(stack, {{"data/0.png", solidPNG(2, 2, {1, 2, 3, 4})}}, false));
        ADD_FAILURE() << "a src with .. was read";
    } catch (const OpenRasterError& error) {
        // "Clear" is layer 2, after "Kept": the layers inside CDATA and the filter are not
        // counted.
        EXPECT_NE(std::string(error.what()).find("layer 2 (\"Clear\") names its image as \"./data/../data/0.png\", which is not a file inside the archive"),
                  std::string::npos)
            << error.what();
    }
    std::string plain = stack;
    // Cuts the 10 characters "./data/../" and leaves "data/0.png", so the same stack now reads and
    // shows that the path alone was refused.
    plain.replace(plain.find("./data/../"), 10, "");
    const OpenRasterImage image = decodeOpenRaster(oraFile(plain, {{"data/0.png", solidPNG(2, 2, {1, 2, 3, 4})}}, false));
    EXPECT_EQ(image.width, 5);
    // The empty nested stack adds no layer.
    ASSERT_EQ(image.layers.size(), 2u);
    EXPECT_EQ(image.layers[0].name, "Kept");
    // Finite opacities outside the range are held on reading, 2.5 to 1 and -1 to 0, whereas
    // writing refuses an opacity of 1.5.
    EXPECT_EQ(image.layers[0].opacity, 1);
    EXPECT_EQ(image.layers[1].opacity, 0);
}

TEST(OpenRaster, AnotherMimetypeIsNotAnOpenRasterImage) {
    ZipWriter zip;
    // The stack itself is a plain 4 × 4 image without layers, so the mimetype is left as the
    // reason to refuse the file.
    const std::vector<uint8_t> type = bytesOf("application/x-krita"), xml = bytesOf(stackOf(4, 4, ""));
    zip.add("mimetype", type, false);
    zip.add("stack.xml", xml, true);
    try {
        decodeOpenRaster(zip.close());
        ADD_FAILURE() << "read";
    } catch (const OpenRasterError& error) {
        // Here the whole message is compared, so any change to its wording has to be repeated in
        // this test.
        EXPECT_STREQ(error.what(),
                     "This file is not an OpenRaster image (its mimetype is \"application/x-krita\", not \"image/openraster\").");
    }
}

}  // namespace
