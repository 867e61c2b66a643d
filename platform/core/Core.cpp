/*
 * Process-wide services: the main screen and bundle, resource lookup, a replaceable log output and
 * random identifiers. The shared objects are function-local statics, built on first use, so they
 * work even when called during static initialisation.
 */
#include "Bundle.h"
#include "Log.h"
#include "Screen.h"
#include "UUID.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace platform {

Screen& Screen::main() {
    static Screen screen;
    return screen;
}

static std::string executableDirectory() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    // If the link cannot be read, resources are looked up relative to the working directory.
    return error ? std::string(".") : path.parent_path().string();
}

Bundle& Bundle::main() {
    static Bundle bundle(executableDirectory() + "/resources");
    return bundle;
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type) const {
    std::string path = directory_ + "/" + name + (type.empty() ? "" : "." + type);
    // With an error code, a failed lookup yields false instead of throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) return path;
    return std::nullopt;
}

static LogSink& currentSink() {
    static LogSink sink;
    return sink;
}

void log(std::string_view line) {
    if (auto& sink = currentSink()) {
        sink(line);
        return;
    }
    // Written by length, since a string_view need not end in a NUL.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

LogSink setLogSink(LogSink sink) {
    LogSink previous = std::move(currentSink());
    // Storing an empty sink sends later lines to stdout again.
    currentSink() = std::move(sink);
    return previous;
}

std::string makeUUIDString() {
    static std::mt19937_64 generator{std::random_device{}()};
    uint64_t high = generator(), low = generator();
    high = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
    low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;    // RFC 4122 variant
    // 32 hex digits, 4 hyphens and the terminating NUL.
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX",
                  unsigned(high >> 32), unsigned((high >> 16) & 0xFFFF), unsigned(high & 0xFFFF),
                  unsigned(low >> 48), (unsigned long long)(low & 0xFFFFFFFFFFFFull));
    return text;
}

}  // namespace platform
