// penmark-replay as outside callers use it: exit codes, one-line errors, the PNG and stats.
#include "gpu/Gpu.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string out, err;
};

ToolRun replay(const std::string& script, const std::string& output, bool stats = false) {
    const auto dir = std::filesystem::temp_directory_path();
    const auto errFile = dir / ("replay-err-" + std::to_string(::getpid()));
    std::string command = std::string("'") + PENMARK_REPLAY + "' '" + script + "' '" + output + "'" +
                          (stats ? " --stats" : "") + " 2>'" + errFile.string() + "'";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 512> buffer;
    while (pipe && fgets(buffer.data(), int(buffer.size()), pipe)) run.out += buffer.data();
    const int status = pipe ? pclose(pipe) : -1;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    std::filesystem::remove(errFile);
    return run;
}

std::string fixture(const char* name) { return std::string(INKVALE_TEST_FIXTURES) + "/" + name; }

TEST(ReplayTool, RefusesBadInputWithOneLineOnStandardError) {
    const char* bad[] = {"bad-json.json", "missing-texture.json", "undecodable-texture.json", "unknown-step.json",
                         "no-canvas.json", "bad-brush-kind.json", "no-such-script.json"};
    const auto out = std::filesystem::temp_directory_path() / "replay-bad.png";
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        std::filesystem::remove(out);
        ToolRun run = replay(fixture(name), out.string());
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.rfind("penmark-replay: ", 0), 0u) << run.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST(ReplayTool, WritesTheScreenTargetAndStats) {
    const auto out = std::filesystem::temp_directory_path() / "replay-tap.png";
    ToolRun run = replay(fixture("tap.json"), out.string(), true);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    auto stats = nlohmann::json::parse(run.out);
    EXPECT_EQ(stats["elements"], 2);
    EXPECT_GT(stats["dots"].get<int>(), 1);  // the redraw after the redo drew both elements
    EXPECT_GE(stats["ms"].get<double>(), 0);

    std::ifstream file(out, std::ios::binary);
    std::vector<uint8_t> png{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    auto image = gpu::decodePNG(png.data(), png.size());
    ASSERT_EQ(image.width, 80);
    ASSERT_EQ(image.height, 60);
    auto at = [&](int x, int y) { return image.rgba.data() + (size_t(y) * image.width + x) * 4; };
    // The blue tap at (10, 10) points is at (20, 20) pixels, row 0 at the top, straight alpha.
    EXPECT_EQ(at(20, 20)[2], 255);
    EXPECT_EQ(at(20, 20)[3], 255);
    EXPECT_EQ(at(20, 40)[3], 0);
    EXPECT_GT(at(40, 50)[3], 0);  // the red stroke
    EXPECT_GT(at(40, 50)[0], 200);
}

TEST(ReplayTool, ViewportStampsAndSnapshots) {
    const auto out = std::filesystem::temp_directory_path() / "replay-viewport.png";
    const auto snapshot = std::filesystem::path(INKVALE_TEST_FIXTURES) / "viewport-snapshot.png";
    std::filesystem::remove(snapshot);
    ToolRun run = replay(fixture("viewport.json"), out.string(), true);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["elements"], 2);  // the tap and the stamp group, closed by the snapshot

    auto load = [](const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::vector<uint8_t> png{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        return gpu::decodePNG(png.data(), png.size());
    };
    auto screen = load(out);
    auto at = [](const gpu::DecodedImage& image, int x, int y) { return image.rgba.data() + (size_t(y) * image.width + x) * 4; };
    EXPECT_EQ(at(screen, 50, 40)[2], 255);  // the tap lands under the finger at zoom 2
    EXPECT_EQ(at(screen, 50, 40)[3], 255);
    EXPECT_EQ(at(screen, 80, 20)[3], 255);  // the stamp too
    ASSERT_TRUE(std::filesystem::exists(snapshot));
    auto unzoomed = load(snapshot);
    EXPECT_EQ(unzoomed.width, 100);
    EXPECT_EQ(at(unzoomed, 30, 30)[3], 255);  // at its content point: (50 + 10) ÷ 2, (40 + 20) ÷ 2
    EXPECT_EQ(at(unzoomed, 50, 40)[3], 0);
    std::filesystem::remove(snapshot);
}

}  // namespace
