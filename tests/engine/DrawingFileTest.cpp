// The drawing file: a drawing saved and read back redraws to the same texels and undoes and
// redoes the same way; every kind of bad file is refused with its message and changes nothing.
#include "CanvasData.h"
#include "Chartlet.h"
#include "DrawingFile.h"
#include "EngineFixture.h"
#include "Eraser.h"

#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Reads to the end of the stream in binary mode, so no byte is translated on the way. A file that
// does not open gives an empty vector rather than an error, so a wrong fixture path shows up only
// in what the caller does next.
std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Owns one folder on disk for the length of a test and removes it with all it holds at the end.
// Pass it by reference, as withEntry does: a copy would hold the same path, and its destructor
// would remove the folder while the first is still in use.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "drawing-file-XXXXXX").string();
        // mkdtemp writes the unique letters over the six X in the string it is given, so it needs
        // the writable buffer of pattern, not a constant. It creates the folder as well as naming
        // it.
        path = mkdtemp(pattern.data());
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (std::filesystem::path(path) / name).string(); }
    std::string path;
};

// Changes one archive in place with libzip: an entry replaced (or removed with no bytes).
std::vector<uint8_t> withEntry(const std::vector<uint8_t>& archive, const std::string& name,
                               std::optional<std::string> contents, const TemporaryFolder& folder) {
    // Each call writes over the same edit.zip, which works because the result is read back into
    // memory before returning. The archive passed in stays as it was, so one good file can serve
    // many edits.
    const std::string path = folder.file("edit.zip");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // libzip opens the path on the next lines.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), 0, &error);
    EXPECT_NE(zip, nullptr);
    const zip_int64_t index = zip_name_locate(zip, name.c_str(), 0);
    EXPECT_GE(index, 0) << name;
    // No value and an empty string differ: std::nullopt deletes the entry, while an empty string
    // would still replace it with the string's bytes. Either way libzip writes the archive's
    // checksums anew, so an edited file gets past the CRC check and reaches the checks on its
    // contents.
    if (contents) {
        // The copy has to come from malloc, since the last argument of zip_source_buffer, 1, hands
        // it to libzip, which releases it with free. It must also outlive this block: libzip reads
        // the bytes only when the archive is closed.
        auto* copy = static_cast<char*>(std::malloc(contents->size()));
        std::memcpy(copy, contents->data(), contents->size());
        zip_source_t* source = zip_source_buffer(zip, copy, contents->size(), 1);
        EXPECT_EQ(zip_file_replace(zip, zip_uint64_t(index), source, 0), 0);
    } else {
        EXPECT_EQ(zip_delete(zip, zip_uint64_t(index)), 0);
    }
    // The edit reaches the disk here, not at the replace or delete call, so reading the file any
    // earlier would give the archive unchanged.
    EXPECT_EQ(zip_close(zip), 0);
    return fileBytes(path);
}

// Unpacks one entry straight from memory, with no file in between. The name has to be in the
// archive, since the size of the result is taken from the entry's own record.
std::string entry(const std::vector<uint8_t>& archive, const std::string& name) {
    zip_error_t error;
    // The 0 leaves the bytes with the caller's vector, which therefore has to stay alive until
    // zip_discard below lets go of the source.
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_stat_t stat;
    zip_stat(zip, name.c_str(), 0, &stat);
    std::string out(size_t(stat.size), '\0');
    zip_file_t* file = zip_fopen(zip, name.c_str(), 0);
    zip_fread(file, out.data(), out.size());
    zip_fclose(file);
    // Discarding closes the archive without writing anything, and releases the source along with
    // it.
    zip_discard(zip);
    return out;
}

// The helpers shared by the tests below: one paints a drawing with a rich history, one turns file
// bytes into a new canvas, and one reduces a list of elements to numbers that two canvases can be
// compared by.
class DrawingFileTest : public EngineTest {
protected:
    // A drawing with everything the record can hold: a textured brush turning its dots at
    // random, the pen, an eraser, a stamp and a stamp group, a stamp and a brush whose
    // textures were never registered, a clear, and undone steps (an undone clear among them).
    void paintMix(const std::shared_ptr<Canvas>& canvas) {
        auto pencil = canvas->registerBrushFromFile<Brush>(std::nullopt, std::string(INKVALE_SOURCE_RESOURCES) + "/brushes/pencil.png");
        pencil->pointSize = 14;
        pencil->setColor({0.8, 0.1, 0.2, 1});
        pencil->setOpacity(0.9);
        // With a random angle the dots cannot be worked out again from the brush alone, so the
        // texel comparison passes only if the file keeps what is needed to turn them the same way.
        pencil->setRotation(Rotation::randomAngle());
        pencil->makeCurrent();
        stroke(*canvas, {{10, 10}, {40, 30}, {80, 20}});

        auto pen = canvas->defaultBrush();
        pen->pointSize = 6;
        pen->setColor({0.1, 0.3, 0.9, 1});
        pen->setOpacity(0.7);
        pen->makeCurrent();
        stroke(*canvas, {{20, 60}, {50, 40}, {90, 70}});
        pen->setRotation(Rotation::fixedAngle(0.5));  // after its strip's dots were made

        const auto square = fileBytes(std::string(INKVALE_TEST_FIXTURES) + "/square.png");
        const auto stamp = canvas->makeTexture(square, std::nullopt);
        // The last argument says whether the stamp joins a group. The false here stands alone, the
        // two true calls after it form one group, and the false after those ends it, so four calls
        // make three undo steps.
        canvas->placeChartlet({50, 40}, {30, 20}, stamp->id, 0.3, false);
        canvas->placeChartlet({20, 20}, {10, 10}, stamp->id, 0, true);
        canvas->placeChartlet({70, 60}, {12, 8}, stamp->id, 1.0, true);
        canvas->placeChartlet({30, 30}, {10, 10}, "never-registered", 0, false);

        auto eraser = canvas->registerBrush<Eraser>(std::string("Eraser"), std::optional<std::string>());
        eraser->pointSize = 10;
        eraser->setOpacity(1);
        eraser->makeCurrent();
        // At this point the history has six steps: two strokes, a stamp, a group, a stamp without
        // a texture, and this erasing stroke. They are what is left once the four undos at the end
        // have run.
        stroke(*canvas, {{10, 40}, {90, 45}});

        // The texture name is given but never registered, so the file has to carry a name with no
        // picture behind it. The bad-file test relies on that name being in the JSON, as it edits
        // it into one the file does not list.
        auto ghost = canvas->registerBrush<Brush>(std::string("ghost"), std::optional<std::string>("never-registered"));
        ghost->pointSize = 4;
        ghost->setOpacity(1);
        ghost->makeCurrent();
        stroke(*canvas, {{5, 75}, {95, 5}});

        canvas->clear(true);
        pencil->makeCurrent();
        stroke(*canvas, {{15, 15}, {85, 65}});
        pen->makeCurrent();
        stroke(*canvas, {{85, 15}, {15, 65}});
        canvas->undo();  // the last stroke
        canvas->undo();  // the stroke after the clear
        canvas->undo();  // the clear: the drawing is back
        canvas->undo();  // the ghost stroke
    }

    static std::shared_ptr<Canvas> restored(const std::vector<uint8_t>& file) {
        // The size and scale match makeCanvas(100, 80, 2), without which the texels of the two
        // canvases could not be compared. Layout comes first so that the canvas has its size when
        // the drawing is put into it.
        auto canvas = Canvas::make<Canvas>({{0, 0}, {100, 80}}, 2);
        canvas->layoutSubviews();
        restoreDrawing(canvas, decodeDrawing(file));
        return canvas;
    }

    // Elements of two canvases are different objects, so they are compared by index: equal lists
    // mean the same elements in the same order.
    static std::vector<int> indices(const std::vector<CanvasData::Element>& elements) {
        std::vector<int> out;
        for (const auto& element : elements) out.push_back(element->index);
        return out;
    }
};

TEST_F(DrawingFileTest, ReadBackRedrawsTheSameTexelsAndUndoesAndRedoesTheSame) {
    auto original = makeCanvas(100, 80, 2);
    paintMix(original);
    // The copy is drawn from the recorded history, so the original is redrawn from its own before
    // the two are compared.
    original->redraw();
    const auto file = encodeDrawing(recordDrawing(*original));
    auto copy = restored(file);
    // Two blank canvases would also match each other. Comparing with zeros of the same length
    // makes sure the later comparisons have something to compare.
    ASSERT_NE(rawPixels(*original), std::vector<uint8_t>(rawPixels(*original).size(), 0)) << "the drawing shows something";
    // The undone strokes' dots are made when a redo first draws them, with the rotation they
    // were kept with, whatever their brushes turn to by then; kept again before that, they keep it.
    for (const auto& brush : copy->registeredBrushes()) brush->setRotation(Rotation::fixedAngle(1.25));
    const auto kept = recordDrawing(*original), keptAgain = recordDrawing(*copy);
    // An assertion and not an expectation, because the loop below uses one index for both arrays
    // and would run past the shorter one.
    ASSERT_EQ(keptAgain.undoArray.size(), kept.undoArray.size());
    for (size_t i = 0; i < kept.undoArray.size(); ++i)
        if (kept.undoArray[i].type == DrawingElement::Type::strip)
            EXPECT_EQ(keptAgain.undoArray[i].rotation, kept.undoArray[i].rotation) << "undone stroke " << i;

    // One move in the walk through the history. A null operation compares the canvases as they
    // stand, and changes is the value undo or redo must return, false once there is nothing left
    // in that direction.
    struct Step {
        const char* label;
        bool (Canvas::*operation)();
        bool changes;
    };
    // The counts follow from paintMix. It makes ten steps and undoes four, so four redos succeed
    // and the fifth returns false; then ten undos succeed and the eleventh returns false. The
    // stamp group counts as one step. A step added to paintMix needs a row here for its undo, and
    // one for its redo if it is left undone.
    const Step steps[] = {
        {"as read", nullptr, true},          {"redo the ghost stroke", &Canvas::redo, true},
        {"redo the clear", &Canvas::redo, true}, {"redo the stroke after it", &Canvas::redo, true},
        {"redo the last stroke", &Canvas::redo, true}, {"nothing left to redo", &Canvas::redo, false},
        {"undo", &Canvas::undo, true},       {"undo", &Canvas::undo, true},
        {"undo the clear", &Canvas::undo, true}, {"undo", &Canvas::undo, true},
        {"undo", &Canvas::undo, true},       {"undo", &Canvas::undo, true},
        {"undo", &Canvas::undo, true},       {"undo", &Canvas::undo, true},
        {"undo", &Canvas::undo, true},       {"undo the first stroke", &Canvas::undo, true}, {"nothing left to undo", &Canvas::undo, false},
    };
    // Both canvases move in step and are compared after each move, so a difference is reported at
    // the step where it first appears, under that step's label.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        if (step.operation) {
            EXPECT_EQ(((*original).*step.operation)(), step.changes);
            EXPECT_EQ(((*copy).*step.operation)(), step.changes);
        }
        EXPECT_EQ(rawPixels(*original), rawPixels(*copy));
        EXPECT_EQ(indices(original->data().elements), indices(copy->data().elements));
        EXPECT_EQ(indices(original->data().undoArray), indices(copy->data().undoArray));
        EXPECT_EQ(original->data().clearedElements.size(), copy->data().clearedElements.size());
    }
}

// The same cache serves two recordings with a stroke between them. The first catches a stamp group
// still open; the second must reuse what has not changed, and is the one written out and read
// back.
TEST_F(DrawingFileTest, AnOpenStampGroupAndTheRecordingCacheRoundTrip) {
    auto original = makeCanvas(100, 80, 1);
    stroke(*original, {{10, 10}, {90, 70}});
    const auto stamp = original->makeTexture(fileBytes(std::string(INKVALE_TEST_FIXTURES) + "/dot.png"), std::nullopt);
    original->placeChartlet({50, 40}, {20, 20}, stamp->id, 0, true);  // the group stays open

    DrawingRecordCache cache;
    const auto first = recordDrawing(*original, &cache);
    // An open group is recorded as the current element, apart from the finished ones.
    ASSERT_TRUE(first.currentElement);
    // Starting a stroke closes the open group, which moves it into the finished elements. That
    // makes three: the first stroke, the group and this stroke.
    stroke(*original, {{90, 10}, {10, 70}});
    const auto second = recordDrawing(*original, &cache);
    ASSERT_EQ(second.elements.size(), 3u);
    EXPECT_EQ(second.elements[0].lines, first.elements[0].lines) << "a closed strip's lines are shared, not copied again";
    EXPECT_EQ(second.textures.at(stamp->id), first.textures.at(stamp->id));

    original->redraw();
    // Built by hand because restored() makes its canvas at scale 2, while this drawing was painted
    // at scale 1.
    auto copy = Canvas::make<Canvas>({{0, 0}, {100, 80}}, 1);
    copy->layoutSubviews();
    restoreDrawing(copy, decodeDrawing(encodeDrawing(second)));
    EXPECT_EQ(rawPixels(*original), rawPixels(*copy));
}

// A drawing shown from a kept picture of its screen: the picture is the screen, a stroke goes
// on top, and the history behind it is replayed in slices into pictures an undo starts from;
// undo and redo show what they show on the canvas that painted it. A stroke's dots made anew
// before the replay ends stop it, and no undo starts from what it drew.
TEST_F(DrawingFileTest, ADrawingShownFromAKeptPictureMakesItsHistoryInSlices) {
    // The first pass lets the replay run to its end; the second disturbs it once midway. What the
    // user sees must match in both, and only the kept pictures may differ.
    for (const bool remade : {false, true}) {
        SCOPED_TRACE(remade ? "a stroke's dots made anew on the way" : "undisturbed");
        auto original = makeCanvas(100, 80, 2);
        for (int i = 0; i < 40; ++i) stroke(*original, {{5.0 + i * 2, 10}, {30.0 + i, 40}, {90.0 - i, 70}});
        const auto shown = rawPixels(*original);
        const DrawingRecord record = recordDrawing(*original);

        auto copy = Canvas::make<Canvas>({{0, 0}, {100, 80}}, 2);
        copy->layoutSubviews();
        const auto key = copy->screenPictureKey();
        ASSERT_TRUE(key);
        auto descriptor = gpu::TextureDescriptor::texture2D(copy->colorPixelFormat(), key->width, key->height, false);
        descriptor.usage = gpu::TextureUsageShaderRead | gpu::TextureUsageRenderTarget;
        auto picture = copy->device()->newTexture(descriptor);
        // The last argument is the length of a row in bytes, at four bytes a texel: a row of 200
        // texels takes 800.
        picture->replaceRegion({0, 0, key->width, key->height}, 0, shown.data(), size_t(key->width) * 4);
        restoreDrawing(copy, record, {}, picture);
        EXPECT_EQ(rawPixels(*copy), shown);
        // Restoring with a picture shows it at once and replays nothing yet, so no picture of the
        // history exists until makeHistoryPictures is called.
        EXPECT_EQ(copy->redrawSnapshots().count(), 0u);

        int slices = 0;
        bool remaking = remade;
        // The call returns true while there is more to replay, and the millisecond is the time
        // allowed for one slice. The last call, which returns false, is not counted in slices.
        for (; copy->makeHistoryPictures(std::chrono::milliseconds(1)); ++slices) {
            // Waits until at least one picture has been taken, so that there is something to throw
            // away. Clearing the flag inside makes this happen once; the replay would otherwise be
            // disturbed on each later slice too.
            if (remaking && copy->redrawSnapshots().count() > 0) {
                // Another content scale and back: every stroke's dots are made anew.
                remaking = false;
                copy->setContentScaleFactor(1);
                copy->layoutSubviews();
                copy->setContentScaleFactor(2);
                copy->layoutSubviews();
            }
        }
        EXPECT_GT(slices, 2) << "the replay runs in slices";
        // In the second pass this proves the disturbance really took place. Without it, a replay
        // that took no picture would pass the next check for the wrong reason.
        EXPECT_FALSE(remaking) << "a picture was taken on the way";
        EXPECT_EQ(copy->redrawSnapshots().nearest(*key, copy->data().elements) != nullptr, !remade)
            << "a picture of the history is there to start from, unless dots were made anew";
        EXPECT_EQ(rawPixels(*copy), shown);

        stroke(*original, {{50, 5}, {50, 75}});
        stroke(*copy, {{50, 5}, {50, 75}});
        EXPECT_EQ(rawPixels(*copy), rawPixels(*original)) << "a stroke goes on top";
        // The first undo takes back the stroke just added. The next two reach into the history
        // that came with the record, which this canvas showed at first only as a picture.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(copy->undo());
            ASSERT_TRUE(original->undo());
            EXPECT_EQ(rawPixels(*copy), rawPixels(*original)) << "undo " << i;
        }
        ASSERT_TRUE(copy->redo());
        ASSERT_TRUE(original->redo());
        EXPECT_EQ(rawPixels(*copy), rawPixels(*original));
    }
}

// Each case goes through the whole path of write, read, decode and restore, onto the very canvas
// the good file came from. That canvas keeps its state from one case to the next, so a refusal
// that left something behind would fail the checks after it.
TEST_F(DrawingFileTest, BadFilesAreRefusedWithTheirMessageAndChangeNothing) {
    TemporaryFolder folder;
    auto source = makeCanvas(100, 80, 1);
    paintMix(source);
    const auto good = encodeDrawing(recordDrawing(*source));
    const std::string document = entry(good, "drawing.json");
    const std::string lines = entry(good, "lines.bin");
    // Replaces the first match in a fresh copy of the JSON, so edits do not add up. The text has
    // to match exactly what the encoder writes, spacing and key order included; a change to that
    // layout means changing the cases as well.
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = document;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return withEntry(good, "drawing.json", text.replace(at, from.size(), to), folder);
    };
    std::vector<uint8_t> garbage(4000);
    // Gives the same bytes on each run: 0, 138, 25 and so on, all below 251 and so within a byte.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 7919 % 251);
    std::vector<uint8_t> flipped = good;
    // XOR with a value other than zero is sure to change the byte, whatever it was.
    flipped[flipped.size() / 2] ^= 0x5A;  // inside the entries, caught by their CRC

    // The message is only a part that the error text must contain, so a case can name the telling
    // words and leave out the rest.
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // The JSON edits keep the document well formed, except where bad JSON is the point, so that
    // the check on the value is what refuses it. Renaming a key to "_" hides it, and in the last
    // case "opacity":0.9 would become "opacity":"x","_":0.9, which leaves the old number a key of
    // its own.
    const Case cases[] = {
        {"empty", {}, "damaged or is not an Inkvale drawing"},
        {"garbage", garbage, "damaged or is not an Inkvale drawing"},
        {"cut after 30 bytes", {good.begin(), good.begin() + 30}, "damaged or is not an Inkvale drawing"},
        {"cut in half", {good.begin(), good.begin() + long(good.size() / 2)}, "damaged or is not an Inkvale drawing"},
        {"last byte missing", {good.begin(), good.end() - 1}, "damaged or is not an Inkvale drawing"},
        {"a byte changed inside", flipped, "damaged"},
        {"another version", edited("\"version\":2", "\"version\":3"),
         "The drawing file has version 3, which this version of Inkvale cannot read (it reads versions 1 and 2)."},
        {"a part this version does not know", edited("\"sections\":[\"paper\"]", "\"sections\":[\"paper\",\"vectors\"]"),
         "The drawing file holds \"vectors\", which this version of Inkvale cannot read. A newer version of Inkvale can open it."},
        {"a paper too large", edited("\"paper\":[100,80]", "\"paper\":[16385,80]"), "its paper is out of range (1 to 16384 pixels a side)"},
        {"a paper of nothing", edited("\"paper\":[100,80]", "\"paper\":[100,0]"), "its paper is out of range"},
        {"a paper that is not whole numbers", edited("\"paper\":[100,80]", "\"paper\":[100.5,80]"), "its paper is not two whole numbers"},
        {"a paper named but missing", edited("\"paper\":[100,80]", "\"_\":[100,80]"), "has no \"paper\""},
        {"a content scale of nothing", edited("\"contentScaleFactor\":1.0", "\"contentScaleFactor\":0"), "contentScaleFactor is out of range"},
        {"not a drawing", edited("inkvale-drawing", "something-else"), "This file is not an Inkvale drawing."},
        {"drawing.json not JSON", withEntry(good, "drawing.json", "{\"version\": 1, ", folder), "drawing.json is not valid JSON"},
        {"no drawing.json", withEntry(good, "drawing.json", std::nullopt, folder), "This file is not an Inkvale drawing"},
        {"texture entry missing", withEntry(good, "textures/0.png", std::nullopt, folder), "(textures/0.png) is missing"},
        {"texture not a PNG", withEntry(good, "textures/0.png", "not a png", folder), "(textures/0.png) does not decode"},
        {"lines cut short", withEntry(good, "lines.bin", lines.substr(0, lines.size() - 5), folder), "lines.bin is cut short"},
        {"lines missing", withEntry(good, "lines.bin", lines.substr(0, lines.size() - 72), folder),
         "lines.bin does not hold the lines it should"},
        {"a brush out of range", edited("\"brush\":0", "\"brush\":99"), "names a brush that is not in the file"},
        {"a stamp naming no texture", edited("\"texture\":\"never-registered\"", "\"texture\":\"elsewhere\""),
         "names the texture \"elsewhere\", which is not in the file"},
        {"a number that is not", edited("\"opacity\":", "\"opacity\":\"x\",\"_\":"), ".opacity is not a number"},
    };

    // Taken before the first bad file and compared after each one: what shows, the elements, and
    // the counts of textures and brushes.
    const auto before = rawPixels(*source);
    const auto beforeElements = indices(source->data().elements);
    const auto beforeTextures = source->textures().size();
    const auto beforeBrushes = source->registeredBrushes().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = folder.file("bad.inkvale");
        writeDrawingFile(path, c.bytes);
        try {
            // The error may come from any of the three calls. An exception of another type is not
            // caught here and fails the test.
            restoreDrawing(source, decodeDrawing(readDrawingFile(path)));
            ADD_FAILURE() << "read without an error";
        } catch (const DrawingFileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_EQ(rawPixels(*source), before);
        EXPECT_EQ(indices(source->data().elements), beforeElements);
        EXPECT_EQ(source->textures().size(), beforeTextures);
        EXPECT_EQ(source->registeredBrushes().size(), beforeBrushes);
    }
}

// A drawing keeps its paper: the canvas's pixels, whatever its scale; a file written before
// drawings had papers (version 1) is read with none, and a blank record made without one has none.
TEST_F(DrawingFileTest, ThePaperIsKeptAndAnOlderFileHasNone) {
    // The paper is in pixels and the scale is pixels per point, so the two can disagree about
    // whole numbers: 1251 pixels at 1.25 is 1000.8 points. Sizes like that show whether the paper
    // is kept exactly or worked out again from rounded points.
    struct Case {
        PaperSize paper;
        double scale;
    };
    for (const Case c : {Case{{300, 200}, 1}, Case{{1251, 833}, 1.25}, Case{{255, 97}, 1.5}, Case{{1001, 777}, 2}, Case{{64, 8192}, 3},
                         Case{{20, 12}, 2}}) {
        SCOPED_TRACE(std::to_string(c.paper.width) + " x " + std::to_string(c.paper.height) + " at " + std::to_string(c.scale));
        auto canvas = makeCanvas(100, 80, 1);
        canvas->setPaper(c.paper, c.scale);
        EXPECT_EQ(canvas->paperSize(), c.paper);
        EXPECT_EQ(canvas->contentScaleFactor(), c.scale);
        auto texture = canvas->screenTarget()->texture();
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->width(), c.paper.width) << "the screen target is the paper";
        EXPECT_EQ(texture->height(), c.paper.height);
        // On the 20 by 12 paper this stroke runs off the edge, yet it must still be recorded as
        // one element.
        stroke(*canvas, {{10, 10}, {40, 30}});
        const DrawingRecord record = decodeDrawing(encodeDrawing(recordDrawing(*canvas)));
        ASSERT_TRUE(record.paper);
        EXPECT_EQ(*record.paper, c.paper);
        EXPECT_EQ(record.contentScaleFactor, c.scale);
        EXPECT_EQ(record.elements.size(), 1u);
    }

    // Out of range sides are brought into range.
    auto canvas = makeCanvas(100, 80, 1);
    // Setting a paper from code brings 0 up to 1 and 100000 down to the largest side, whereas a
    // file with a side out of range is refused, as the bad-file cases show.
    canvas->setPaper({0, 100000}, 1);
    EXPECT_EQ(canvas->paperSize(), (PaperSize{1, PaperSize::kMostSide}));

    canvas = makeCanvas(100, 80, 1);
    stroke(*canvas, {{10, 10}, {40, 30}});
    const auto file = encodeDrawing(recordDrawing(*canvas));
    const std::string document = entry(file, "drawing.json");
    EXPECT_NE(document.find("\"version\":2"), std::string::npos) << document;
    EXPECT_NE(document.find("\"sections\":[\"paper\"]"), std::string::npos) << document;
    EXPECT_NE(document.find("\"paper\":[100,80]"), std::string::npos) << document;

    // The same drawing as version 1 wrote it: no sections, no paper.
    TemporaryFolder folder;
    std::string older = document;
    // Each part is taken out together with the comma before it, so the JSON stays valid.
    for (const std::string& part : {std::string(",\"paper\":[100,80]"), std::string(",\"sections\":[\"paper\"]")}) {
        const size_t at = older.find(part);
        ASSERT_NE(at, std::string::npos) << part;
        older.erase(at, part.size());
    }
    // 11 is the length of "version":2 with its quotes.
    older.replace(older.find("\"version\":2"), 11, "\"version\":1");
    const DrawingRecord v1 = decodeDrawing(withEntry(file, "drawing.json", older, folder));
    EXPECT_FALSE(v1.paper);
    EXPECT_EQ(v1.elements.size(), 1u);
    // Reading is not enough: the record without a paper must also go into a canvas. Only the
    // element count is checked, since that canvas has another scale than the one painted on.
    auto reopened = restored(withEntry(file, "drawing.json", older, folder));
    EXPECT_EQ(reopened->data().elements.size(), 1u);

    EXPECT_FALSE(decodeDrawing(encodeDrawing(DrawingRecord{})).paper) << "a blank record made without a paper";
    // With no paper the list of sections is written empty, not left out.
    EXPECT_NE(entry(encodeDrawing(DrawingRecord{}), "drawing.json").find("\"sections\":[]"), std::string::npos);
}

// Layers, their operations and what each layer holds are kept with the history: read back,
// the stack, the current layer and every step of undo and redo are the same.
TEST_F(DrawingFileTest, LayersAndTheirHistoryRoundTrip) {
    auto original = makeCanvas(100, 80, 2);
    // Puts the stack into one line of text, so that a failed comparison shows both stacks in full.
    // A current, visible layer named A with id 2 and opacity 0.6 begins "*A/2/0.600000/v/",
    // followed by its blend mode and number of items.
    auto describe = [](Canvas& canvas) {
        std::string out;
        const LayerStack stack = canvas.layers();
        for (size_t i = 0; i < stack.layers.size(); ++i) {
            const auto& layer = stack.layers[i].properties;
            out += (int(i) == canvas.currentLayerIndex() ? "*" : "") + layer.name + "/" + std::to_string(layer.id) + "/" +
                   std::to_string(layer.opacity) + "/" + (layer.visible ? "v" : "h") + "/" + blendModeName(layer.blend) + "/" +
                   std::to_string(stack.layers[i].items.size()) + " ";
        }
        return out;
    };
    const auto square = fileBytes(std::string(INKVALE_TEST_FIXTURES) + "/square.png");
    const auto stamp = original->makeTexture(square, std::nullopt);
    stroke(*original, {{10, 10}, {40, 30}});
    original->addLayer();
    original->setLayerOpacity(0.6);
    original->setLayerBlendMode(BlendMode::multiply);
    stroke(*original, {{20, 60}, {50, 40}});
    original->placeChartlet({50, 40}, {30, 20}, stamp->id, 0.3, false);
    original->duplicateLayer();
    // Quotes, angle brackets and a letter outside ASCII check that a name comes back from the JSON
    // unharmed.
    original->renameLayer("Wash \"2\" <é>");
    original->setLayerVisible(false);
    original->selectLayer(1);
    original->mergeLayerDown();
    original->clear(true);
    original->addLayer();
    stroke(*original, {{5, 5}, {60, 60}});
    // Layers can also arrive with their content already made. They come in by one call and leave
    // by one undo, and being undone when the drawing is recorded, they must survive in the file as
    // something to redo.
    std::vector<Canvas::NewLayer> brought(1);
    brought[0].properties.name = "Brought";
    brought[0].content.push_back(std::make_shared<Chartlet>(stamp->id, CGPoint{30, 30}, CGSize{10, 10}, 0.0, original));
    original->addLayers(std::move(brought));
    original->undo();  // the layers brought
    original->undo();  // the stroke on the new layer

    const auto file = encodeDrawing(recordDrawing(*original));
    const std::string document = entry(file, "drawing.json");
    EXPECT_NE(document.find("\"sections\":[\"paper\",\"layers\"]"), std::string::npos) << document;
    auto copy = restored(file);
    // The two redos bring back what was undone before saving, then twelve undos walk back through
    // the layer operations, and a last redo turns round. No return value is written down; the copy
    // only has to answer as the original does.
    const std::vector<bool (Canvas::*)()> steps{nullptr, &Canvas::redo, &Canvas::redo, &Canvas::undo, &Canvas::undo, &Canvas::undo,
                                                &Canvas::undo, &Canvas::undo, &Canvas::undo, &Canvas::undo, &Canvas::undo,
                                                &Canvas::undo, &Canvas::undo, &Canvas::undo, &Canvas::undo, &Canvas::redo};
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        if (steps[i]) EXPECT_EQ(((*original).*steps[i])(), ((*copy).*steps[i])());
        EXPECT_EQ(describe(*copy), describe(*original));
        EXPECT_EQ(rawPixels(*copy), rawPixels(*original));
        EXPECT_EQ(indices(copy->data().elements), indices(original->data().elements));
    }
}

// A file whose layers do not add up is refused as a whole.
TEST_F(DrawingFileTest, LayersThatDoNotAddUpAreRefused) {
    TemporaryFolder folder;
    auto canvas = makeCanvas(100, 80, 1);
    stroke(*canvas, {{10, 10}, {40, 30}});
    canvas->addLayer();
    // Puts a blend operation on layer 2 into the history, which two of the edits below look for.
    canvas->setLayerBlendMode(BlendMode::screen);
    stroke(*canvas, {{20, 20}, {50, 30}});
    const auto good = encodeDrawing(recordDrawing(*canvas));
    const std::string document = entry(good, "drawing.json");
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = document;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from << " in " << document;
        return withEntry(good, "drawing.json", text.replace(at, from.size(), to), folder);
    };
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // Layers are named by number here, and the added one is 2. Pointing a stroke at 7 or an
    // operation at 9 gives JSON that reads well but does not fit the layers the history builds.
    // The last case keeps the layer entries but drops the section that announces them, so their
    // type is unknown.
    const Case cases[] = {
        {"a blend mode not known", edited("\"blend\":\"screen\"", "\"blend\":\"dodge\""), "unknown blend mode \"dodge\""},
        {"an operation not known", edited("\"op\":\"add\"", "\"op\":\"explode\""), "unknown layer operation \"explode\""},
        {"a stroke on a layer not there", edited("\"layer\":2,\"lines\"", "\"layer\":7,\"lines\""), "draws on a layer that is not there"},
        {"an operation on a layer not there", edited("\"layer\":2,\"op\":\"blend\"", "\"layer\":9,\"op\":\"blend\""),
         "cannot act on the layers it finds"},
        {"a layer number of nothing", edited("\"current\":2", "\"current\":0"), "layers.current is not a layer's number"},
        {"the section's layers missing", edited("\"sections\":[\"paper\",\"layers\"]", "\"sections\":[\"paper\"]"),
         "unknown type \"layer\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            // Decoding alone has to refuse these, before there is a canvas to restore into.
            decodeDrawing(c.bytes);
            ADD_FAILURE() << "read without an error";
        } catch (const DrawingFileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST_F(DrawingFileTest, WritingReplacesTheWholeFileOrReportsWhyNot) {
    TemporaryFolder folder;
    const std::string path = folder.file("drawing.inkvale");
    writeDrawingFile(path, {1, 2, 3});
    // The second content is shorter on purpose: if the old file were written over in place without
    // being cut, its third byte would still be there.
    writeDrawingFile(path, {4, 5});
    EXPECT_EQ(fileBytes(path), (std::vector<uint8_t>{4, 5}));
    // Counts what is in the folder, so a helper file left behind by either write would make it
    // two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1) << "no temporary file is left";
    try {
        writeDrawingFile(folder.file("no-such-folder/drawing.inkvale"), {1});
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const DrawingFileError& error) {
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the message begins with these words and leaves the reason after them open.
        EXPECT_EQ(std::string(error.what()).rfind("The drawing could not be saved: ", 0), 0u) << error.what();
    }
    // A file that is not there is reported with the same error type as a damaged one, so a caller
    // needs only one handler.
    EXPECT_THROW(readDrawingFile(folder.file("absent.inkvale")), DrawingFileError);
}

}  // namespace
