// penmark-replay SCRIPT.json OUT.png [--stats]
// Drives a headless canvas with a script and writes its screen target as PNG.
#include "Replay.h"

#include "core/Bundle.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <filesystem>
#include <new>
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
        std::fprintf(stderr, "penmark-replay: usage: penmark-replay SCRIPT.json OUT.png [--stats]\n");
        return 2;
    }
    // The bundle beside the executable, or the source tree's when run from a build folder.
    auto& bundle = platform::Bundle::main();
    if (!bundle.pathForResource("default", "metallib")) bundle.setDirectory(INKVALE_SOURCE_RESOURCES);

    try {
        ReplayResult result = runReplayFile(script);
        writePNG(result.screen, output);
        if (stats) {
            nlohmann::json line = {{"elements", result.elements}, {"dots", result.dots}, {"ms", result.milliseconds},
                                   {"layers", result.layers}};
            std::printf("%s\n", line.dump().c_str());
            if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw std::runtime_error("cannot write the stats line");
        }
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "penmark-replay: out of memory\n");
        return 1;
    } catch (const std::exception& error) {
        // One line, whatever the message holds (a shader log, a path with a line break).
        std::string message = error.what();
        std::replace(message.begin(), message.end(), '\n', ' ');
        std::fprintf(stderr, "penmark-replay: %s\n", message.c_str());
        return 1;
    }
    return 0;
}
