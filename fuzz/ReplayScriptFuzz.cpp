// Feeds arbitrary bytes to the replay tool's script reader and runs what parses on a
// headless canvas: every script must run or fail with a ReplayError. Scripts that write
// files (snapshots) or ask for a canvas beyond 512 pixels are skipped: both are allowed
// by design and say nothing about the reader.
#include "Replay.h"
#include "core/Bundle.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

bool writesOrIsLarge(const nlohmann::json& script) {
    if (script.dump().find("snapshot") != std::string::npos) return true;
    const auto& canvas = script.value("canvas", nlohmann::json::object());
    if (!canvas.is_object()) return false;
    for (const char* key : {"width", "height"}) {
        const auto& value = canvas.value(key, nlohmann::json(0));
        if (value.is_number() && value.get<double>() * canvas.value("contentScaleFactor", nlohmann::json(1)).get<double>() > 512)
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        platform::Bundle::main().setDirectory(INKVALE_SOURCE_RESOURCES);
        return true;
    }();
    (void)ready;
    const auto script = nlohmann::json::parse(data, data + size, nullptr, false);
    if (script.is_discarded() || !script.is_object()) return 0;
    try {
        if (writesOrIsLarge(script)) return 0;
    } catch (const nlohmann::json::exception&) {
        return 0;  // a canvas whose scale is not a number: the runner reports it
    }
    try {
        runReplay(script, INKVALE_SOURCE_RESOURCES "/brushes");
    } catch (const ReplayError&) {
    }
    return 0;
}
