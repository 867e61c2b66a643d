#pragma once
// Runs a replay script against a headless canvas: brush set-up, touches, taps, undo, redo,
// clear, redraw, viewport changes, stamps and snapshots, exactly as a host would call them.
#include "Image.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <stdexcept>
#include <string>

class Canvas;

// A script that cannot be run: malformed JSON, a bad step, a missing or undecodable file.
class ReplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ReplayResult {
    std::shared_ptr<Canvas> canvas;
    Image screen;              // the screen target, straight alpha
    size_t elements = 0;       // closed elements
    size_t layers = 1;         // layers in the stack
    uint64_t dots = 0;         // dots drawn in the last redraw, or since the start
    double milliseconds = 0;   // wall time of the steps
};

// Runs the script; relative file paths are taken from baseDirectory. Throws ReplayError.
ReplayResult runReplay(const nlohmann::json& script, const std::string& baseDirectory);
ReplayResult runReplayFile(const std::string& scriptPath);
// Writes the image as a PNG file; throws ReplayError.
void writePNG(const Image& image, const std::string& path);
