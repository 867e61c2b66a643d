// penmark-replay as outside callers use it: exit codes, one-line errors, the PNG and stats.
#include "CraftedDrawings.h"
#include "CraftedOpenRaster.h"
#include "OpenRaster.h"
#include "gpu/Gpu.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <iterator>
#include <optional>
#include <stdlib.h>
#include <sys/wait.h>
#include <system_error>

namespace {

// A pen position in canvas points. Its two doubles go into the touch steps of a script as they
// are, so fractional positions such as 100.5 reach the tool. The names x and y are also the keys
// the steps use.
struct CGPointLike {
    double x, y;
};

// What one run of the tool left behind. exitCode stays -1 unless the process ended by exiting, so
// -1 covers both a run that could not be started and one ended by a signal. A check for exactly 1
// or 2 therefore also rules out a crash.
struct ToolRun {
    int exitCode = -1;
    std::string out, err;
};

// Runs the tool through the shell; `shellPrefix` runs first (limits, traps).
ToolRun replayUnder(const std::string& shellPrefix, const std::string& script, const std::string& output,
                    bool stats = false) {
    // Standard error goes to a file and standard output through the pipe, which keeps the two
    // apart. The file lies directly in the temporary folder, outside the folder a test hands the
    // tool, so a listing of that folder shows only what the tool and the test put there. The
    // process id keeps test programs running at the same time from sharing it.
    const auto dir = std::filesystem::temp_directory_path();
    const auto errFile = dir / ("replay-err-" + std::to_string(::getpid()));
    // With the prefix exec and stats on, this gives: exec 'TOOL' 'a.json' 'out.png' --stats
    // 2>'ERRFILE'. The single quotes carry spaces through the shell and keep an empty path as an
    // argument of its own; a path must not contain a single quote itself. The redirection belongs
    // to the tool's command, so limits set by the prefix apply to the error file too.
    std::string command = shellPrefix + " '" + PENMARK_REPLAY + "' '" + script + "' '" + output + "'" +
                          (stats ? " --stats" : "") + " 2>'" + errFile.string() + "'";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 512> buffer;
    while (pipe && fgets(buffer.data(), int(buffer.size()), pipe)) run.out += buffer.data();
    // The loop above has read to the end of the output by now, so closing the pipe only waits for
    // the process and cannot cut its output short. If popen failed there is nothing to wait for,
    // and -1 counts as not having exited.
    const int status = pipe ? pclose(pipe) : -1;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    // The same name serves the next run of this process, so the file goes as soon as its text has
    // been read.
    std::filesystem::remove(errFile);
    return run;
}

// exec replaces the shell with the tool, so the status that comes back is the tool's own. A tool
// killed by a signal then gives exitCode -1 here, rather than an ordinary exit code made up by a
// waiting shell.
ToolRun replay(const std::string& script, const std::string& output, bool stats = false) {
    return replayUnder("exec", script, output, stats);
}

std::string fixture(const char* name) { return std::string(INKVALE_TEST_FIXTURES) + "/" + name; }

// A fresh folder of this run's own for everything the tool writes, removed afterwards; the
// fixtures folder stays untouched (it may be read-only, and parallel runs share it).
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "replay-test-XXXXXX").string();
        // mkdtemp writes the chosen letters over the six X characters in place, so pattern holds
        // the real folder name afterwards. On failure path_ stays empty, and a test has to ask
        // made() before using the folder, because a constructor cannot end the test with an
        // ASSERT.
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        // The overload with an error code is used because an exception leaving a destructor would
        // end the whole test program. Files that cannot be removed are left where they are.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    bool made() const { return !path_.empty(); }

private:
    std::filesystem::path path_;
};

TEST(ReplayTool, RefusesBadInputWithOneLineOnStandardError) {
    const char* bad[] = {"bad-json.json", "missing-texture.json", "undecodable-texture.json", "unknown-step.json",
                         "no-canvas.json", "bad-brush-kind.json", "no-such-script.json"};
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.made());
    const auto out = scratch / "replay-bad.png";
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        // Removed before each script so that the check at the end of the loop speaks of this run
        // and not of a picture left by the one before.
        std::filesystem::remove(out);
        ToolRun run = replay(fixture(name), out.string());
        EXPECT_NE(run.exitCode, 0);
        // Exactly one newline means one message: silence and a message followed by further lines
        // both fail. The full text is printed with the failure, since the count alone would not
        // tell which it was.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // rfind with position 0 can match only at the very start, which makes it a starts-with
        // test: it gives 0 when the text begins with the prefix and npos otherwise.
        EXPECT_EQ(run.err.rfind("penmark-replay: ", 0), 0u) << run.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST(ReplayTool, WritesTheScreenTargetAndStats) {
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.made());
    const auto out = scratch / "replay-tap.png";
    ToolRun run = replay(fixture("tap.json"), out.string(), true);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // The whole of standard output is parsed as one JSON value, so any other text the tool printed
    // there would throw and fail the test.
    auto stats = nlohmann::json::parse(run.out);
    EXPECT_EQ(stats["elements"], 2);
    // The canvas is idle after each step and keeps a picture of the drawing as it stands: the
    // closing redraw starts from it and draws no dot.
    EXPECT_EQ(stats["dots"].get<int>(), 0);
    EXPECT_GE(stats["ms"].get<double>(), 0);

    std::ifstream file(out, std::ios::binary);
    std::vector<uint8_t> png{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    auto image = gpu::decodePNG(png.data(), png.size());
    // The sizes are asserted before any pixel is looked up, because the lookup below does no range
    // check. At two pixels to a point, 80 × 60 pixels is a canvas of 40 × 30 points.
    ASSERT_EQ(image.width, 80);
    ASSERT_EQ(image.height, 60);
    // Rows follow one another without padding, four bytes to a pixel. The pixel (20, 20) of this
    // 80 wide picture starts at byte (20 × 80 + 20) × 4 = 6480, with its blue at offset 2 and its
    // alpha at offset 3.
    auto at = [&](int x, int y) { return image.rgba.data() + (size_t(y) * image.width + x) * 4; };
    // The blue tap at (10, 10) points is at (20, 20) pixels, row 0 at the top, straight alpha.
    EXPECT_EQ(at(20, 20)[2], 255);
    EXPECT_EQ(at(20, 20)[3], 255);
    // This pixel shares its column with the tap but lies 20 rows lower, where nothing was drawn. A
    // picture written upside down would bring the tap from row 20 to row 39, right beside it.
    EXPECT_EQ(at(20, 40)[3], 0);
    EXPECT_GT(at(40, 50)[3], 0);  // the red stroke
    EXPECT_GT(at(40, 50)[0], 200);
}

TEST(ReplayTool, ViewportStampsAndSnapshots) {
    // The script names its stamp image and its snapshot relative to its own folder: run a copy
    // from the scratch folder, with the image taken from the fixtures.
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.made());
    const auto out = scratch / "replay-viewport.png";
    const auto snapshot = scratch / "viewport-snapshot.png";
    // Both files must be in place before the run, since the script looks for its image beside
    // itself. The snapshot then appears in the scratch folder as well, where the checks below look
    // for it.
    std::filesystem::copy_file(fixture("square.png"), scratch / "square.png");
    std::filesystem::copy_file(fixture("viewport.json"), scratch / "viewport.json");
    ToolRun run = replay((scratch / "viewport.json").string(), out.string(), true);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["elements"], 2);  // the tap and the stamp group, closed by the snapshot

    auto load = [](const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::vector<uint8_t> png{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        return gpu::decodePNG(png.data(), png.size());
    };
    auto screen = load(out);
    auto at = [](const gpu::DecodedImage& image, int x, int y) { return image.rgba.data() + (size_t(y) * image.width + x) * 4; };
    // By the mapping used for the snapshot below, screen pixel (50, 40) shows content point ((50 +
    // 10) ÷ 2, (40 + 20) ÷ 2) = (30, 30). The same tap is therefore looked for at two places, one
    // in each picture.
    EXPECT_EQ(at(screen, 50, 40)[2], 255);  // the tap lands under the finger at zoom 2
    EXPECT_EQ(at(screen, 50, 40)[3], 255);
    EXPECT_EQ(at(screen, 80, 20)[3], 255);  // the stamp too
    ASSERT_TRUE(std::filesystem::exists(snapshot));
    auto unzoomed = load(snapshot);
    EXPECT_EQ(unzoomed.width, 100);
    EXPECT_EQ(at(unzoomed, 30, 30)[3], 255);  // at its content point: (50 + 10) ÷ 2, (40 + 20) ÷ 2
    // This is where the tap shows on the zoomed screen. Were the snapshot taken with the viewport
    // applied, the ink would be here and not at (30, 30).
    EXPECT_EQ(at(unzoomed, 50, 40)[3], 0);
    // A snapshot in the fixtures folder would mean the tool resolved the name against something
    // other than the folder of the script it was given.
    EXPECT_FALSE(std::filesystem::exists(fixture("viewport-snapshot.png")));
}

TEST(ReplayTool, SaveAndLoadStepsBringBackTheDrawingAndItsHistory) {
    std::string pattern = (std::filesystem::temp_directory_path() / "replay-file-XXXXXX").string();
    const std::filesystem::path dir = mkdtemp(pattern.data());
    using nlohmann::json;
    // Six steps: the brush at index 0, the stroke at 1 to 3, the stamp at 4 and an undo at 5 that
    // takes the stamp away again. DOT and SQUARE are placeholders, replaced below by position, so
    // adding a step before either one means changing those indexes. It also moves the step number
    // in the messages expected further down.
    json drawing = json::parse(R"([
        {"brush": {"kind": "brush", "texture": "DOT", "pointSize": 8, "pointStep": 2, "opacity": 0.8,
                   "color": [1, 0, 0, 1], "rotation": "random"}},
        {"touch": "began", "x": 5, "y": 25}, {"touch": "moved", "x": 20, "y": 10}, {"touch": "ended", "x": 35, "y": 25},
        {"chartlet": {"image": "SQUARE", "center": [20, 15], "size": [10, 8], "angle": 0.4}},
        {"undo": true}])");
    drawing[0]["brush"]["texture"] = fixture("dot.png");
    drawing[4]["chartlet"]["image"] = fixture("square.png");
    // Runs the drawing with extra steps put between its undo and a final redo, and returns the run
    // with the bytes of its picture. The six steps of the drawing come first, so the first extra
    // step is step 7, as the messages below say. A run that writes no picture gives an empty
    // string.
    auto run = [&](const char* name, const json& extra) {
        json steps = drawing;
        for (const auto& step : extra) steps.push_back(step);
        // Only a drawing whose undone stamp is still in its history can bring it back here. In the
        // reloaded run that history has to come out of the saved file, so leaving out this step
        // would test the strokes alone.
        steps.push_back({{"redo", true}});  // the stamp comes back from the history
        const auto script = dir / (std::string(name) + ".json");
        json whole = json::parse(R"({"canvas": {"width": 40, "height": 30, "contentScaleFactor": 2}})");
        whole["steps"] = steps;
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // tool started two lines later finds the script complete.
        std::ofstream(script) << whole;
        const auto out = dir / (std::string(name) + ".png");
        ToolRun result = replay(script.string(), out.string());
        std::ifstream file(out, std::ios::binary);
        return std::make_pair(result, std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    };

    const auto [plain, plainPng] = run("plain", json::array());
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    // Between save and load the canvas is cleared and tapped, which changes both the picture and
    // the history. If load did nothing, or added to what was there instead of replacing it, the
    // picture would differ from the plain run's.
    const auto [reloaded, reloadedPng] =
        run("reloaded", json::parse(R"([{"save": "drawing.inkvale"}, {"clear": true}, {"tap": [30, 20]},
                                                          {"load": "drawing.inkvale"}])"));
    ASSERT_EQ(reloaded.exitCode, 0) << reloaded.err;
    // Two missing pictures would also compare equal, so one of them must be shown to hold
    // something first.
    EXPECT_FALSE(plainPng.empty());
    // The files are compared byte for byte although the brush turns its dots at random: the
    // rotations have to come out the same in two separate processes, and again after the stroke
    // has been saved and loaded.
    EXPECT_EQ(plainPng, reloadedPng);

    std::ofstream(dir / "garbage.inkvale") << "not a drawing at all";
    const auto [bad, badPng] = run("bad", json::parse(R"([{"load": "garbage.inkvale"}])"));
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_EQ(bad.err.rfind("penmark-replay: step 7 (load): The drawing file is damaged or is not an Inkvale drawing", 0), 0u) << bad.err;
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
    EXPECT_TRUE(badPng.empty());

    // A crafted file of a few KB (stamp groups nested 100,000 deep) is refused the same way.
    const auto nested = crafted::nestedGroups(100000);
    std::ofstream(dir / "nested.inkvale", std::ios::binary).write(reinterpret_cast<const char*>(nested.data()), std::streamsize(nested.size()));
    const auto [refused, refusedPng] = run("refused", json::parse(R"([{"load": "nested.inkvale"}])"));
    EXPECT_NE(refused.exitCode, 0);
    // The whole text is compared, final newline included, so this one check covers both the
    // wording and the rule of a single line.
    EXPECT_EQ(refused.err,
              "penmark-replay: step 7 (load): The drawing file is damaged: drawing.json is nested deeper than a drawing file allows.\n");
    EXPECT_TRUE(refusedPng.empty());
    std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------- hostile input

class ReplayHostileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, not a pointer to a literal, because mkdtemp writes the chosen name
        // into it. If it fails, the ASSERT in SetUp keeps the test body from running with an empty
        // folder path.
        char name[] = "/tmp/inkvale-replay-XXXXXX";
        ASSERT_TRUE(mkdtemp(name));
        folder = name;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string path(const std::string& name) const { return (folder / name).string(); }
    // Writes the body under the given name and returns its path, ready to hand to the tool. A
    // second call with the same name replaces the first file, which the table tests rely on when
    // they reuse one name for every row.
    std::string script(const std::string& name, const nlohmann::json& body) const {
        std::ofstream(path(name)) << body.dump();
        return path(name);
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted to compare with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // A file that is missing or cannot be opened reads as empty. Comparing two files this way says
    // something only once the runs that wrote them are known to have succeeded, so the callers
    // assert the exit codes first.
    static std::vector<uint8_t> bytes(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path folder;
};

// Each bad script fails with one line that names the step, its kind and the field.
TEST_F(ReplayHostileTest, BadValuesNameTheirStepAndField) {
    // The message is only the beginning of the expected line, after the program's name. Where the
    // rest holds a path or wording that may vary, the entry stops short, as the one for the
    // texture folder does right after its opening quote.
    struct Row {
        const char* file;
        const char* message;
    };
    const Row rows[] = {
        {"mistyped-kind.json", "step 1 (brush): \"kind\" must be a string"},
        {"texture-folder.json", "step 1 (brush): \""},
        {"texture-endless.json", "step 1 (brush): \"/dev/zero\": is not a regular file"},
        {"pen-texture.json", "step 1 (brush): \"texture\": the pen takes no texture"},
        {"opacity-range.json", "step 2 (brush): \"opacity\" must be from 0 to 1"},
        {"stabiliser-range.json", "step 2 (brush): \"stabiliser\" must be from 0 to 1"},
        {"negative-size.json", "step 1 (brush): \"pointSize\" must not be negative"},
        {"redraw-number.json", "step 2 (redraw): \"redraw\" must be true or false"},
        {"nul-path.json", "step 1 (chartlet): "},
        {"touch-type.json", "step 1 (touch): \"type\" must be a string"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        ToolRun run = replay(fixture((std::string("bad/") + row.file).c_str()), path("out.png"));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err.rfind(std::string("penmark-replay: ") + row.message, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // The scripts are read from the fixtures and only OUT points into this folder, so it must
        // still be empty. That excludes a half-written picture and also a temporary file under
        // some other name.
        EXPECT_TRUE(entries().empty());
    }
    // The folder and NUL rows say what is wrong with the path.
    EXPECT_NE(replay(fixture("bad/texture-folder.json"), path("out.png")).err.find("is a folder"), std::string::npos);
    EXPECT_NE(replay(fixture("bad/nul-path.json"), path("out.png")).err.find("NUL character"), std::string::npos);

    // The quotes turn the two empty strings into two empty arguments. The tool answers with its
    // usage line and code 2, which sets a wrong call apart from a script that failed, code 1.
    ToolRun usage = replay("", "");
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_EQ(usage.err.rfind("penmark-replay: usage: ", 0), 0u) << usage.err;
}

// Layer steps: what cannot be done stops the script with one line naming the step; the stats
// count the layers.
TEST_F(ReplayHostileTest, LayerStepsThatCannotBeDoneNameTheirStep) {
    // The JSON library turns a braced list into an object when each item is a pair starting with a
    // string, and into an array otherwise. So this is an object with two keys, while {10, 10} in
    // the tap below is an array of two numbers. One pair of braces too few or too many in the
    // tables changes what the script says.
    const nlohmann::json canvas = {{"width", 30}, {"height", 20}};
    const nlohmann::json tap = {{"tap", {10, 10}}};
    struct Row {
        nlohmann::json steps;
        const char* message;
    };
    // Each row ends with the step that must be refused, and the number in its message is that
    // step's place counted from 1. Layer indexes count from 0: with two layers, index 2 is the
    // first one out of range. A fraction such as 0.5 is refused and not rounded to a layer.
    const Row rows[] = {
        {{tap, {{"layer", "delete"}}}, "step 2 (layer): the only layer cannot be deleted"},
        {{{{"layer", "add"}}, {{"layer", "select"}, {"index", 0}}, {{"layer", "merge-down"}}},
         "step 3 (layer): the bottom layer has no layer below it to merge into"},
        {{{{"layer", "add"}}, {{"layer", "select"}, {"index", 2}}}, "step 2 (layer): \"index\" 2 is out of range (the drawing has 2 layers)"},
        {{{{"layer", "move"}, {"to", -1}}}, "step 1 (layer): \"to\" -1 is out of range (the drawing has 1 layer)"},
        {{{{"layer", "select"}, {"index", 0.5}}}, "step 1 (layer): \"index\" 0.5 is out of range"},
        {{{{"layer", "opacity"}, {"value", 2}}}, "step 1 (layer): \"value\" must be from 0 to 1"},
        {{{{"layer", "blend"}, {"mode", "dodge"}}}, "step 1 (layer): \"mode\" must be \"normal\""},
        {{{{"layer", "rename"}, {"name", "  "}}}, "step 1 (layer): \"name\" must not be blank"},
        {{{{"layer", "explode"}}}, "step 1 (layer): \"layer\" must be \"add\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        ToolRun run = replay(script("bad-layer.json", {{"canvas", canvas}, {"steps", row.steps}}), path("out.png"));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err.rfind(std::string("penmark-replay: ") + row.message, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // The count goes from 1 to 2 with add, to 3 with duplicate and back to 2 with the final
    // delete. Selecting index 2 works only because there are three layers at that moment, so the
    // order of these steps matters.
    const nlohmann::json steps = {tap, {{"layer", "add"}}, tap, {{"layer", "duplicate"}}, {{"layer", "rename"}, {"name", "Ink"}},
                                  {{"layer", "hide"}}, {{"layer", "blend"}, {"mode", "multiply"}}, {{"layer", "opacity"}, {"value", 0.5}},
                                  {{"layer", "move"}, {"to", 0}}, {{"layer", "select"}, {"index", 2}}, {{"layer", "delete"}}};
    ToolRun run = replay(script("layers.json", {{"canvas", canvas}, {"steps", steps}}), path("layers.png"), true);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["layers"], 2);
}

// ---------------------------------------------------------------- OpenRaster

// A drawing of five layers: normal, multiply (renamed, at 0.7), screen, overlay and a hidden
// one, each with its own strokes over the others'.
nlohmann::json layeredSteps() {
    // Each add is followed by the settings and strokes meant for the new layer, so the layers are
    // built from the bottom up. The second one's name holds an ampersand, angle brackets and
    // letters outside ASCII, which an XML file must escape and encode properly to give back. The
    // last is drawn on before it is hidden, so it has pixels to export.
    return nlohmann::json::parse(R"([
        {"brush": {"kind": "pen", "pointSize": 10, "pointStep": 1, "opacity": 1, "color": [0.9, 0.2, 0.1, 1]}},
        {"touch": "began", "x": 5, "y": 10}, {"touch": "moved", "x": 25, "y": 20}, {"touch": "ended", "x": 45, "y": 8},
        {"layer": "add"}, {"layer": "blend", "mode": "multiply"}, {"layer": "opacity", "value": 0.7},
        {"layer": "rename", "name": "Ink & <Тушь>"},
        {"brush": {"kind": "pen", "pointSize": 12, "color": [0.1, 0.3, 0.9, 0.8]}},
        {"touch": "began", "x": 5, "y": 28}, {"touch": "moved", "x": 25, "y": 4}, {"touch": "ended", "x": 45, "y": 28},
        {"layer": "add"}, {"layer": "blend", "mode": "screen"},
        {"brush": {"kind": "pen", "pointSize": 14, "color": [0.2, 0.9, 0.3, 0.6]}},
        {"touch": "began", "x": 0, "y": 16}, {"touch": "ended", "x": 50, "y": 18},
        {"layer": "add"}, {"layer": "blend", "mode": "overlay"},
        {"brush": {"kind": "pen", "pointSize": 18, "color": [1, 1, 0.5, 0.9]}},
        {"tap": [15, 12]}, {"tap": [35, 22]},
        {"layer": "add"}, {"tap": [25, 15]}, {"layer": "hide"}])");
}

// The W3C separable blend of backdrop and source colour (0 to 1).
double blended(const std::string& op, double cb, double cs) {
    if (op == "svg:multiply") return cb * cs;
    if (op == "svg:screen") return cb + cs - cb * cs;
    // The backdrop chooses the branch: up to half it multiplies, above that it screens. With
    // source 0.4, a backdrop of 0.25 gives 2 × 0.25 × 0.4 = 0.2 and one of 0.75 gives 0.4 + 0.5 −
    // 0.2 = 0.7. At exactly 0.5 both branches give the source, so there is no jump between them.
    if (op == "svg:overlay") return cb <= 0.5 ? 2 * cb * cs : cs + (2 * cb - 1) - cs * (2 * cb - 1);
    // Normal painting lands here, and so does an operation not named above: the source colour is
    // taken as it is.
    return cs;
}

// Exported layers composited on the CPU (straight alpha): what another program shows.
std::vector<double> compositeOf(const OpenRasterImage& image) {
    std::vector<double> out(size_t(image.width) * image.height * 4, 0.0);  // premultiplied, 0 to 1
    // The layers are listed top first, and painting has to start at the bottom since each blend
    // needs what lies beneath it. Hence the walk in reverse.
    for (auto layer = image.layers.rbegin(); layer != image.layers.rend(); ++layer) {
        if (!layer->visible) continue;
        for (int y = 0; y < layer->pixels.height; ++y)
            for (int x = 0; x < layer->pixels.width; ++x) {
                const int cx = x + layer->x, cy = y + layer->y;
                // A layer may be smaller than the picture or stick out of it on any side. Pixels
                // that fall outside are dropped before the index into the output is formed.
                if (cx < 0 || cy < 0 || cx >= image.width || cy >= image.height) continue;
                const uint8_t* s = layer->pixels.rgba.data() + (size_t(y) * layer->pixels.width + x) * 4;
                double* d = out.data() + (size_t(cy) * image.width + cx) * 4;
                // The opacity of the layer scales the alpha of its pixel: alpha 255 on a layer at
                // 0.7 paints with 0.7. The backdrop's alpha is copied here because the colour loop
                // needs its value from before this layer.
                const double as = s[3] / 255.0 * layer->opacity, ab = d[3];
                for (int c = 0; c < 3; ++c) {
                    // The blend works on straight colours, so the premultiplied backdrop is
                    // divided by its alpha first. Where nothing has been painted that alpha is 0,
                    // and 0 stands in for the colour; it then has no weight in the sum below.
                    const double cs = s[c] / 255.0, cb = ab > 0 ? d[c] / ab : 0;
                    // The three parts are the source where there is no backdrop, the backdrop
                    // where there is no source, and the blend where both are. Multiplying colour
                    // 0.4 at alpha 0.7 onto an opaque 0.5 gives 0 + 0.5 × 0.3 + 0.7 × 0.2 = 0.29.
                    // The result is premultiplied again, as the next layer expects.
                    d[c] = cs * as * (1 - ab) + d[c] * (1 - as) + as * ab * blended(layer->compositeOp, cb, cs);
                }
                d[3] = as + ab * (1 - as);
            }
    }
    return out;
}

class OpenRasterStepsTest : public ReplayHostileTest {
protected:
    // Runs the steps on a canvas of 50 × 30 points at two pixels a point, hence the 100 × 60
    // pictures below. NAME.json and NAME.png lie in the test's folder, and so do the files the
    // steps name, which lets one run import what an earlier one exported.
    ToolRun run(const std::string& name, const nlohmann::json& steps, bool stats = false) {
        return replay(script(name + ".json", {{"canvas", {{"width", 50}, {"height", 30}, {"contentScaleFactor", 2}}}, {"steps", steps}}),
                      path(name + ".png"), stats);
    }
    gpu::DecodedImage png(const std::string& name) const {
        const auto data = bytes(path(name));
        return gpu::decodePNG(data.data(), data.size());
    }
};

// Exported: the .png is OUT.png; the .ora holds every layer top first with its properties,
// its own pixels (composited on the CPU they give the picture) and the picture as its merged
// image. Imported into a new drawing it shows the same picture, as one undo step.
TEST_F(OpenRasterStepsTest, ExportedLayersReadBackAndImportToTheSamePicture) {
    nlohmann::json steps = layeredSteps();
    steps.push_back({{"export", "layers.ora"}});
    // The extension is in capitals to show that the kind of file is told from it whatever its
    // case.
    steps.push_back({{"export", "picture.PNG"}});
    ToolRun made = run("made", steps, true);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(nlohmann::json::parse(made.out)["layers"], 5);
    EXPECT_EQ(bytes(path("picture.PNG")), bytes(path("made.png")));

    const OpenRasterImage image = readOpenRaster(path("layers.ora"));
    EXPECT_EQ(image.width, 100);
    EXPECT_EQ(image.height, 60);
    struct Expected {
        const char* name;
        double opacity;
        bool visible;
        const char* op;
    };
    const Expected expected[] = {{"Layer 5", 1, false, "svg:src-over"}, {"Layer 4", 1, true, "svg:overlay"},
                                 {"Layer 3", 1, true, "svg:screen"},     {"Ink & <Тушь>", 0.7, true, "svg:multiply"},
                                 {"Layer 1", 1, true, "svg:src-over"}};
    // The loop indexes expected by the layer's place, so a different count has to stop the test
    // before it reads past the end of the table.
    ASSERT_EQ(image.layers.size(), std::size(expected));
    for (size_t i = 0; i < image.layers.size(); ++i) {
        SCOPED_TRACE(i);
        const OpenRasterLayer& layer = image.layers[i];
        EXPECT_EQ(layer.name, expected[i].name);
        // Compared exactly: 0.7 must come back as the same double after being written as text and
        // read again.
        EXPECT_EQ(layer.opacity, expected[i].opacity);
        EXPECT_EQ(layer.visible, expected[i].visible);
        EXPECT_EQ(layer.compositeOp, expected[i].op);
        EXPECT_EQ(layer.pixels.width, 100);
        EXPECT_EQ(layer.pixels.height, 60);
        // The hidden layer is held to this too. Hiding is a property in the file and must not
        // empty the layer's pixels.
        EXPECT_TRUE(std::any_of(layer.pixels.rgba.begin(), layer.pixels.rgba.end(), [](uint8_t v) { return v > 0; }))
            << "the layer holds its strokes";
    }
    const gpu::DecodedImage picture = png("made.png");
    const ZipReader zip(bytes(path("layers.ora")));
    const auto merged = zip.read("mergedimage.png", 1 << 30);
    ASSERT_TRUE(merged);
    EXPECT_EQ(gpu::decodePNG(merged->data(), merged->size()).rgba, picture.rgba);
    // Within the rounding of 8-bit layers (each is read back premultiplied, and the composite
    // rounds after every layer).
    const std::vector<double> composite = compositeOf(image);
    double worst = 0;
    for (size_t i = 0; i < composite.size(); i += 4) {
        // The picture has straight alpha while the composite is premultiplied, so the picture's
        // colours are multiplied by their alpha before the two are compared. This also keeps the
        // colour of a fully transparent pixel from counting.
        const double alpha = picture.rgba[i + 3] / 255.0;
        worst = std::max(worst, std::abs(composite[i + 3] - alpha));
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(composite[i + c] - picture.rgba[i + c] / 255.0 * alpha));
    }
    EXPECT_LT(worst, 4.5 / 255) << "the layers composite to the picture";

    ToolRun imported = run("imported", {{{"import", "layers.ora"}}}, true);
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(nlohmann::json::parse(imported.out)["layers"], 6) << "the file's five above the drawing's one";
    // The pixels are compared and not the files. The new drawing's own layer lies empty beneath
    // the five, so it adds nothing to the picture.
    EXPECT_EQ(png("imported.png").rgba, picture.rgba);
    // One undo after the import must take away all five layers together. If each layer were a step
    // of its own, four would remain and the count would be 5 instead of 1.
    ToolRun undone = run("undone", {{{"tap", {10, 10}}}, {{"import", "layers.ora"}}, {{"undo", true}}, {{"export", "undone.ora"}}}, true);
    ASSERT_EQ(undone.exitCode, 0) << undone.err;
    EXPECT_EQ(nlohmann::json::parse(undone.out)["layers"], 1);
    EXPECT_EQ(readOpenRaster(path("undone.ora")).layers.size(), 1u);
}

// A file's layer lands at its x and y, one file pixel to one canvas pixel; an operation
// Penmark has no mode for blends as normal; a layer without a name takes "Layer N".
TEST_F(OpenRasterStepsTest, ImportedLayersLandAtTheirPlace) {
    // The layer listed first is the top one. The first lies wholly inside the 20 × 10 picture; the
    // second starts at (-1, -1), so its first row and first column fall outside.
    const std::string stack = crafted::stackOf(
        20, 10,
        "<layer name='Dodge' composite-op='svg:color-dodge' opacity='0.5' x='5' y='2' src='data/0.png'/>"
        "<layer src='data/1.png' x='-1' y='-1' visibility='hidden'/>");
    const auto file = crafted::oraFile(stack, {{"data/0.png", crafted::solidPNG(4, 3, {200, 30, 10, 255})},
                                               {"data/1.png", crafted::solidPNG(3, 3, {0, 0, 0, 128})}});
    std::ofstream(path("in.ora"), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    ToolRun result = replay(script("import.json", {{"canvas", {{"width", 20}, {"height", 10}}},
                                                   {"steps", {{{"import", "in.ora"}}, {{"export", "out.ora"}}}}}),
                            path("import.png"));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const OpenRasterImage image = readOpenRaster(path("out.ora"));
    // The file's two layers and the one the drawing began with, which comes last because the list
    // runs from the top down.
    ASSERT_EQ(image.layers.size(), 3u);
    EXPECT_EQ(image.layers[0].name, "Dodge");
    EXPECT_EQ(image.layers[0].compositeOp, "svg:src-over");
    EXPECT_EQ(image.layers[0].opacity, 0.5);
    EXPECT_EQ(image.layers[1].name, "Layer 2");
    EXPECT_FALSE(image.layers[1].visible);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            const uint8_t* top = image.layers[0].pixels.rgba.data() + (size_t(y) * 20 + x) * 4;
            // The image is 4 × 3 pixels and placed at (5, 2), so it covers columns 5 to 8 and rows
            // 2 to 4.
            const bool inside = x >= 5 && x < 9 && y >= 2 && y < 5;
            const std::vector<uint8_t> red = {200, 30, 10, 255}, none(4, 0);
            // The red is expected at full alpha although the layer is at half opacity: the opacity
            // is exported as a property beside the pixels and must not be worked into them as
            // well. ASSERT ends the test at the first wrong pixel instead of reporting up to 200.
            ASSERT_EQ(std::vector<uint8_t>(top, top + 4), inside ? red : none);
            const uint8_t* hidden = image.layers[1].pixels.rgba.data() + (size_t(y) * 20 + x) * 4;
            // Of the 3 × 3 image only the 2 × 2 pixels at columns and rows 0 and 1 are left on the
            // canvas. They keep their alpha of 128, hidden layer or not.
            ASSERT_EQ(hidden[3], x < 2 && y < 2 ? 128 : 0);
        }
}

// Files that cannot be imported or written stop the script with one line naming the step;
// hostile ones are refused in bounded time and memory (the reader's own test caps memory).
TEST_F(OpenRasterStepsTest, BadFilesAndPathsStopTheScriptWithOneLine) {
    auto write = [&](const std::string& name, const std::vector<uint8_t>& data) {
        std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    };
    // The entry unpacks to 300 MiB of zeros while its size is set to 2000. The expected message
    // shows that unpacking stops on finding more than was announced, instead of trusting the
    // figure or filling memory.
    crafted::HandEntry bomb = crafted::zeros("data/0.png", 300ull << 20);
    bomb.size = 2000;
    write("bomb.ora", crafted::handZip({crafted::storedEntry("mimetype", crafted::bytesOf("image/openraster")),
                                        crafted::storedEntry("stack.xml", crafted::bytesOf(crafted::stackOf(8, 8, "<layer src='data/0.png'/>"))),
                                        bomb}));
    // Only a header and an end chunk, so the file is tiny while its claimed side is 100000 pixels.
    // It has to be refused from the header, before room for the pixels is asked for.
    std::vector<uint8_t> huge = hostile::pngHeader(100000, 100000);
    hostile::chunk(huge, "IEND", {});
    write("huge.ora", crafted::oraFile(crafted::stackOf(8, 8, "<layer name='Huge' src='data/0.png'/>"), {{"data/0.png", huge}}));
    // Ten thousand layers share one image of a single pixel, so the file stays small and only the
    // number of layers can be the reason to refuse it.
    std::string many;
    for (int i = 0; i < 10000; ++i) many += "<layer src='data/0.png'/>";
    write("many.ora", crafted::oraFile(crafted::stackOf(8, 8, many), {{"data/0.png", crafted::solidPNG(1, 1, {0, 0, 0, 255})}}));
    write("entities.ora", crafted::oraFile("<!DOCTYPE image [<!ENTITY a 'aaaa'>]><image w='8' h='8'><stack/></image>", {}));
    write("missing.ora", crafted::oraFile(crafted::stackOf(8, 8, "<layer name='Gone' src='data/0.png'/>"), {}));
    // Exactly the 1000 layers a drawing may hold, so the file alone is within the limit. Together
    // with the drawing's own layer it comes to 1001, which shows that the sum is what gets
    // checked.
    std::string thousand;
    for (int i = 0; i < 1000; ++i) thousand += "<layer src='data/0.png'/>";
    write("thousand.ora", crafted::oraFile(crafted::stackOf(8, 8, thousand), {{"data/0.png", crafted::solidPNG(1, 1, {0, 0, 0, 255})}}));
    // A folder already has the name the export is to write, so the save has to fail there, and the
    // folder must still be a folder at the end.
    std::filesystem::create_directory(folder / "folder.ora");

    struct Row {
        nlohmann::json step;
        const char* message;
    };
    const Row rows[] = {
        {{{"import", "bomb.ora"}}, "step 2 (import): The OpenRaster image is damaged: data/0.png is cut short or corrupt (it holds more than the archive's directory says)."},
        {{{"import", "huge.ora"}}, "step 2 (import): The OpenRaster image is too large to open: layer 1 (\"Huge\") is 100000 × 100000 pixels"},
        {{{"import", "many.ora"}}, "step 2 (import): The OpenRaster image is too large to open: it has 10,000 layers"},
        {{{"import", "entities.ora"}}, "step 2 (import): The OpenRaster image cannot be opened: its stack.xml declares a document type or entities"},
        {{{"import", "missing.ora"}}, "step 2 (import): The OpenRaster image is damaged: layer 1 (\"Gone\") names \"data/0.png\", which the file does not hold."},
        {{{"import", "thousand.ora"}}, "step 2 (import): the file's 1000 layers and the drawing's 1 are more than the 1000 a drawing holds"},
        {{{"import", "absent.ora"}}, "step 2 (import): The OpenRaster image cannot be read: "},
        {{{"import", "picture.png"}}, "step 2 (import): \"import\" must name a .ora file"},
        {{{"import", 3}}, "step 2 (import): \"import\" must be a path"},
        {{{"export", "picture.jpg"}}, "step 2 (export): \"export\" must name a .png or .ora file"},
        {{{"export", "folder.ora"}}, "step 2 (export): The OpenRaster image could not be saved: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        // A tap that succeeds comes before each tested step, which is why the messages all say
        // step 2. It also means there is something drawn when the script stops, and still no
        // picture may be written.
        ToolRun result = replay(script("bad.json", {{"canvas", {{"width", 8}, {"height", 8}}}, {"steps", {{{"tap", {4, 4}}}, row.step}}}),
                                path("out.png"));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err.rfind(std::string("penmark-replay: ") + row.message, 0), 0u) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_FALSE(std::filesystem::exists(path("out.png")));
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder / "folder.ora"));
}

// {"undo": false}, {"clear": false} and {"redraw": false} do nothing.
TEST_F(ReplayHostileTest, FalseFlagsDoNotAct) {
    const nlohmann::json canvas = {{"width", 30}, {"height", 20}};
    const nlohmann::json tap = {{"tap", {10, 10}}};
    const std::string plain = script("plain.json", {{"canvas", canvas}, {"steps", {tap}}});
    const std::string flagged = script("flagged.json", {{"canvas", canvas},
                                                        {"steps", {tap, {{"undo", false}}, {{"clear", false}},
                                                                   {{"redraw", false}}, {{"redo", false}}}}});
    ToolRun a = replay(plain, path("plain.png"), true), b = replay(flagged, path("flagged.png"), true);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    // The tap is still the only element: an undo or a clear that acted in spite of false would
    // leave none.
    EXPECT_EQ(nlohmann::json::parse(b.out)["elements"], 1);
    EXPECT_EQ(bytes(path("plain.png")), bytes(path("flagged.png")));
    // The alpha at (10, 10) on a canvas 30 wide, one pixel to a point: byte (10 × 30 + 10) × 4 + 3
    // = 1243. Without this the two pictures could be equal by both being blank.
    EXPECT_GT(gpu::decodePNG(bytes(path("flagged.png")).data(), bytes(path("flagged.png")).size()).rgba[(10 * 30 + 10) * 4 + 3], 0);
}

// A full disk and a disk that fills mid-write: the tool fails with one line and leaves no
// file behind (an older OUT stays as it was).
TEST_F(ReplayHostileTest, FailedWritesFailTheRunAndLeaveNoFile) {
    ToolRun full = replay(fixture("tap.json"), "/dev/full");
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_NE(full.err.find("\"/dev/full\": is not a regular file"), std::string::npos) << full.err;

    std::ofstream(path("out.png")) << "old";
    // The file size limit (in 512-byte blocks) stops the PNG after 512 bytes; the signal it
    // raises is ignored, so the write fails instead of killing the tool.
    const std::string big = script("big.json", {{"canvas", {{"width", 200}, {"height", 200}}},
                                                {"steps", {{{"brush", {{"kind", "brush"}, {"pointSize", 30}, {"pointStep", 7},
                                                                        {"rotation", "random"}, {"opacity", 0.7}}}},
                                                           {{"touch", "began"}, {"x", 10}, {"y", 10}},
                                                           {{"touch", "moved"}, {"x", 190}, {"y", 60}},
                                                           {{"touch", "moved"}, {"x", 20}, {"y", 190}},
                                                           {{"touch", "ended"}, {"x", 180}, {"y", 180}}}}});
    // An ignored signal and a file size limit both carry over through exec, so they hold for the
    // tool itself. The limit also covers the file that takes standard error, which one line of
    // message fits into.
    ToolRun midway = replayUnder("trap '' XFSZ; ulimit -f 1; exec", big, path("out.png"));
    EXPECT_EQ(midway.exitCode, 1);
    EXPECT_NE(midway.err.find("cannot write"), std::string::npos) << midway.err;
    EXPECT_EQ(std::count(midway.err.begin(), midway.err.end(), '\n'), 1) << midway.err;
    EXPECT_EQ(bytes(path("out.png")), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // The folder is listed in full, so a partly written temporary file beside OUT would be caught
    // whatever its name.
    EXPECT_EQ(entries(), (std::vector<std::string>{"big.json", "out.png"}));

    // The same script without the limit succeeds, which shows that the failure above came from the
    // limit and not from the script. It also replaces the old file.
    ToolRun fine = replay(big, path("out.png"));
    EXPECT_EQ(fine.exitCode, 0) << fine.err;
    EXPECT_GT(bytes(path("out.png")).size(), 512u) << "the PNG must be larger than the limit for the test to hold";
}

// ---------------------------------------------------------------- the stabiliser

// One pen stroke through the points at the given stabiliser (none: the field is left out),
// as the tool paints it on a 400 × 200 canvas.
class StabiliserTest : public ReplayHostileTest {
protected:
    static constexpr int kWidth = 400, kHeight = 200;

    // Builds a script of one brush and one touch per point, runs the tool on it and returns the
    // decoded picture. Points and pixels coincide here, so the helpers below can look up a pen
    // position directly as a pixel.
    gpu::DecodedImage paint(const std::vector<CGPointLike>& points, std::optional<double> stabiliser) {
        nlohmann::json brush = {{"kind", "pen"}, {"pointSize", 3}, {"opacity", 1}, {"color", {0, 0, 0, 1}}};
        if (stabiliser) brush["stabiliser"] = *stabiliser;
        nlohmann::json steps = nlohmann::json::array({{{"brush", brush}}});
        for (size_t i = 0; i < points.size(); ++i) {
            // The first point goes down, the last goes up and the rest move: four points give
            // began, moved, moved, ended. At least two are needed, since a single one would begin
            // a touch that is not ended.
            const char* phase = i == 0 ? "began" : i + 1 == points.size() ? "ended" : "moved";
            steps.push_back({{"touch", phase}, {"x", points[i].x}, {"y", points[i].y}});
        }
        // The counter gives each stroke its own script and picture, so a test can paint twice
        // without the second run writing over the first.
        const std::string name = "stroke" + std::to_string(runs_++);
        const std::string file = script(name + ".json", {{"canvas", {{"width", kWidth}, {"height", kHeight}}}, {"steps", steps}});
        ToolRun run = replay(file, path(name + ".png"));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const auto png = bytes(path(name + ".png"));
        return gpu::decodePNG(png.data(), png.size());
    }

    static int alpha(const gpu::DecodedImage& image, int x, int y) {
        return image.rgba[(size_t(y) * image.width + size_t(x)) * 4 + 3];
    }
    // The strongest ink within a pixel of the point (a line's last dot sits just before its
    // end point, as every line's does).
    static int inkAround(const gpu::DecodedImage& image, CGPointLike point) {
        // Looks at the nine pixels around the point, with fractions cut off: (115, 100) covers
        // columns 114 to 116 and rows 99 to 101. There is no range check, so the point must lie at
        // least a pixel inside the picture.
        int most = 0;
        for (int y = int(point.y) - 1; y <= int(point.y) + 1; ++y)
            for (int x = int(point.x) - 1; x <= int(point.x) + 1; ++x) most = std::max(most, alpha(image, x, y));
        return most;
    }

    // The line's total turning in radians: its centre in every column (the mean row of its
    // ink), taken every 4 columns, and the change of direction summed along it.
    static double totalTurning(const gpu::DecodedImage& image) {
        // This works for a line running from left to right that crosses each column once; where a
        // line doubled back, the mean row would fall between its two parts.
        std::vector<std::pair<double, double>> centre;
        for (int x = 0; x < image.width; x += 4) {
            double sum = 0, weight = 0;
            for (int y = 0; y < image.height; ++y) {
                const int a = alpha(image, x, y);
                // Each row counts by its alpha, so faint edge pixels pull the centre less than
                // solid ones. The half added puts a row's position at its middle.
                sum += a * (y + 0.5), weight += a;
            }
            if (weight > 0) centre.push_back({x, sum / weight});
        }
        double turning = 0, heading = 0;
        for (size_t i = 1; i < centre.size(); ++i) {
            const double now = std::atan2(centre[i].second - centre[i - 1].second, centre[i].first - centre[i - 1].first);
            // The first piece has a heading but no earlier one to turn from, so adding starts with
            // the second. Centres at (0, 100), (4, 104) and (8, 100) head 45° one way and then 45°
            // the other, which adds π ÷ 2. The columns always increase, so headings stay within a
            // quarter turn of level and their differences need no wrapping.
            if (i > 1) turning += std::abs(now - heading);
            heading = now;
        }
        return turning;
    }

    int runs_ = 0;
};

// A shaky hand: left to right, each sample 4 points above or below the line, plus a little
// noise, every 3 points.
std::vector<CGPointLike> jitteredZigzag() {
    std::vector<CGPointLike> points;
    // A fixed start and unsigned arithmetic, which wraps around by definition, give the same noise
    // in each run. Both strokes of a comparison therefore get the same hand, and the thresholds
    // below do not depend on luck.
    unsigned noise = 12345;
    for (int i = 0; i <= 120; ++i) {
        noise = noise * 1103515245u + 12345u;
        // The remainder is 0 to 4, so the wobble is -2 to 2. Even samples then lie at rows 94 to
        // 98 and odd ones at 102 to 106, so the line changes direction at every sample. The
        // columns run from 20 to 380.
        const double wobble = double((noise >> 16) % 5) - 2;
        points.push_back({20.0 + 3 * i, 100.0 + (i % 2 ? 4 : -4) + wobble});
    }
    return points;
}

TEST_F(StabiliserTest, AShakyLineComesOutCalmAndReachesThePenUpPoint) {
    const auto shaky = jitteredZigzag();
    const auto plain = paint(shaky, 0.0), steadied = paint(shaky, 0.8);
    const double plainTurning = totalTurning(plain), steadiedTurning = totalTurning(steadied);
    EXPECT_GT(plainTurning, 10.0) << "the zigzag must turn for the test to hold";
    // The limit is relative to the unsteadied line, measured in the same way, so what the
    // measuring itself adds to the turning affects both.
    EXPECT_LT(steadiedTurning, plainTurning / 5) << plainTurning << " against " << steadiedTurning;
    // The pen-up point is reached, and the line starts at the pen-down point.
    EXPECT_GT(inkAround(steadied, shaky.back()), 128);
    EXPECT_GT(inkAround(steadied, shaky.front()), 128);
}

TEST_F(StabiliserTest, AStraightLineIsUnchangedButForItsEnd) {
    // Row 100.5 is the middle of pixel row 100, so the line's strongest ink falls in the row the
    // last check reads.
    std::vector<CGPointLike> straight;
    for (int i = 0; i <= 120; ++i) straight.push_back({20.0 + 3 * i, 100.5});
    const auto plain = paint(straight, 0.0), steadied = paint(straight, 0.8);
    // Up to the string's length before the end the two lines cover the same pixels; only
    // where the evenly spaced dots fall differs (the drawn samples are not the pen's), by
    // less than one dot's overlap.
    const int endZone = int(380 - 0.8 * 40) - 4;
    // The string is 0.8 × 40 = 32 points long, so it begins to matter at column 380 − 32 = 348.
    // Four more columns are left for the width of the dots, and columns 0 to 343 are compared.
    int coveredDifferently = 0, largestDifference = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < endZone; ++x) {
            coveredDifferently += (alpha(plain, x, y) > 0) != (alpha(steadied, x, y) > 0);
            largestDifference = std::max(largestDifference, std::abs(alpha(plain, x, y) - alpha(steadied, x, y)));
        }
    EXPECT_EQ(coveredDifferently, 0);
    EXPECT_LE(largestDifference, 48);
    EXPECT_GT(inkAround(steadied, straight.back()), 128);  // the end: the pen-up point is reached
    // Here the end zone is included, so the piece added when the pen lifts must join the steadied
    // line without a break.
    for (int x = 20; x < 380; x += 7) EXPECT_GT(alpha(steadied, x, 100), 128) << x;  // no gap on the way
}

// At 0 the tool paints byte for byte what it painted before the field existed.
TEST_F(StabiliserTest, ZeroIsTheBrushAsItWas) {
    const auto shaky = jitteredZigzag();
    EXPECT_EQ(paint(shaky, std::nullopt).rgba, paint(shaky, 0.0).rgba);
    // A touch that ends where it began has no length for a stabiliser to work on, so it is
    // compared separately from the moving stroke.
    std::vector<CGPointLike> tap = {{50, 50}, {50, 50}};
    EXPECT_EQ(paint(tap, std::nullopt).rgba, paint(tap, 0.0).rgba);
}

// A short dash that never pulls the string still reaches the pen-up point.
TEST_F(StabiliserTest, ADashShorterThanTheStringIsDrawnToThePenUpPoint) {
    // The dash is 15 points long. At stabiliser 1 the string is 40 by the measure used for the
    // straight line above, so the pen lifts long before it would pull tight, and the ink checked
    // below has to come from finishing the line at pen-up.
    const auto dash = paint({{100, 100}, {105, 100}, {110, 100}, {115, 100}}, 1.0);
    // The loop stops before column 115 because the last dot may sit just short of the end point;
    // that end is checked with the looser look around it.
    for (int x = 100; x < 115; ++x) EXPECT_GT(alpha(dash, x, 100), 128) << x;
    EXPECT_GT(inkAround(dash, {115, 100}), 128);
}

}  // namespace
