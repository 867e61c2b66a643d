// penmark-replay SCRIPT.json OUT.png [--stats]
// Drives a headless canvas with a script and writes its screen target as PNG.
#include "Replay.h"

#include "core/Bundle.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    std::string script, output;
    bool stats = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--stats") stats = true;
        else if (script.empty()) script = argument;
        else if (output.empty()) output = argument;
        else {
            std::fprintf(stderr, "penmark-replay: unexpected argument \"%s\"\n", argv[i]);
            return 2;
        }
    }
    if (script.empty() || output.empty()) {
        std::fprintf(stderr, "usage: penmark-replay SCRIPT.json OUT.png [--stats]\n");
        return 2;
    }
    // The bundle beside the executable, or the source tree's when run from a build folder.
    auto& bundle = platform::Bundle::main();
    if (!bundle.pathForResource("default", "metallib")) bundle.setDirectory(INKVALE_SOURCE_RESOURCES);

    try {
        ReplayResult result = runReplayFile(script);
        writePNG(result.screen, output);
        if (stats) {
            nlohmann::json line = {{"elements", result.elements}, {"dots", result.dots}, {"ms", result.milliseconds}};
            std::printf("%s\n", line.dump().c_str());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "penmark-replay: %s\n", error.what());
        return 1;
    }
    return 0;
}
