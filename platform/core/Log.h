#pragma once
// Plain console output for informational texts and error descriptions. Every line goes
// through one sink so tests can capture what the system prints.
#include <functional>
#include <string_view>

namespace platform {

void log(std::string_view line);

using LogSink = std::function<void(std::string_view)>;
// Replaces the sink (standard output when empty); returns the previous one.
LogSink setLogSink(LogSink sink);

}  // namespace platform
