#include "Replay.h"

#include "Brush.h"
#include "Canvas.h"
#include "DotCounter.h"
#include "Eraser.h"
#include "ScrollableCanvas.h"
#include "SharedDevice.h"
#include "core/Screen.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

using nlohmann::json;

namespace {

constexpr double kMaxPixels = 16384;

[[noreturn]] void fail(const std::string& message) { throw ReplayError(message); }

double number(const json& object, const char* key, double fallback) {
    if (!object.contains(key)) return fallback;
    const json& value = object.at(key);
    if (!value.is_number()) fail(std::string("\"") + key + "\" must be a number");
    const double result = value.get<double>();
    if (!std::isfinite(result)) fail(std::string("\"") + key + "\" must be finite");
    return result;
}

CGPoint pair(const json& value, const char* what) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
        fail(std::string("\"") + what + "\" must be [x, y]");
    return {value[0].get<double>(), value[1].get<double>()};
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) fail("cannot open \"" + path + "\"");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class Runner {
public:
    Runner(std::string base) : base_(std::move(base)) {}

    std::string resolve(const std::string& path) const {
        return std::filesystem::path(path).is_absolute() ? path : (std::filesystem::path(base_) / path).string();
    }

    void makeCanvas(const json& spec) {
        if (!spec.is_object()) fail("\"canvas\" must be an object");
        const double width = number(spec, "width", -1), height = number(spec, "height", -1);
        const double scale = number(spec, "contentScaleFactor", 1);
        if (width <= 0 || height <= 0 || scale <= 0) fail("the canvas needs a positive width, height and contentScaleFactor");
        if (width * scale > kMaxPixels || height * scale > kMaxPixels) fail("the canvas is larger than 16384 pixels");
        platform::Screen::main().setNativeScale(scale);
        if (!sharedDevice()) fail("no GPU device: EGL could not make an OpenGL 3.3 context");
        bool scrollable = false;
        if (spec.contains("scrollable")) {
            if (!spec["scrollable"].is_boolean()) fail("\"scrollable\" must be true or false");
            scrollable = spec["scrollable"].get<bool>();
        }
        canvas = scrollable ? std::shared_ptr<Canvas>(Canvas::make<ScrollableCanvas>({{0, 0}, {width, height}}, scale))
                            : Canvas::make<Canvas>({{0, 0}, {width, height}}, scale);
        canvas->layoutSubviews();
    }

    void brush(const json& spec) {
        if (!spec.is_object()) fail("\"brush\" must be an object");
        const std::string kind = spec.value("kind", "pen");
        std::optional<std::string> name;
        if (spec.contains("name") && spec["name"].is_string()) name = spec["name"].get<std::string>();
        std::optional<std::string> texture;
        if (spec.contains("texture") && !spec["texture"].is_null()) {
            if (!spec["texture"].is_string()) fail("\"texture\" must be a path or null");
            texture = resolve(spec["texture"].get<std::string>());
        }
        std::shared_ptr<Brush> brush;
        try {
            if (kind == "pen") {
                brush = canvas->defaultBrush();
            } else if (kind == "brush" || kind == "eraser") {
                if (texture) {
                    auto data = readFile(*texture);
                    brush = kind == "brush" ? std::shared_ptr<Brush>(canvas->registerBrush<Brush>(name, data))
                                            : canvas->registerBrush<Eraser>(name, data);
                } else {
                    brush = kind == "brush" ? std::shared_ptr<Brush>(canvas->registerBrush<Brush>(name, std::optional<std::string>()))
                                            : canvas->registerBrush<Eraser>(name, std::optional<std::string>());
                }
            } else {
                fail("unknown brush kind \"" + kind + "\"");
            }
        } catch (const gpu::Error& error) {
            fail((texture ? *texture : std::string("brush")) + ": " + error.what());
        }
        if (name && kind == "pen") brush->setName(*name);
        brush->pointSize = number(spec, "pointSize", brush->pointSize);
        brush->pointStep = number(spec, "pointStep", brush->pointStep);
        if (brush->pointStep <= 0) fail("\"pointStep\" must be greater than 0");
        brush->forceSensitive = number(spec, "forceSensitive", brush->forceSensitive);
        brush->forceOnTap = number(spec, "forceOnTap", brush->forceOnTap);
        if (spec.contains("scaleWithCanvas")) {
            if (!spec["scaleWithCanvas"].is_boolean()) fail("\"scaleWithCanvas\" must be true or false");
            brush->scaleWithCanvas = spec["scaleWithCanvas"].get<bool>();
        }
        if (spec.contains("opacity")) brush->setOpacity(number(spec, "opacity", 1));
        if (spec.contains("color")) {
            const json& c = spec["color"];
            if (!c.is_array() || c.size() != 4) fail("\"color\" must be [r, g, b, a]");
            for (auto& component : c)
                if (!component.is_number()) fail("\"color\" must be [r, g, b, a]");
            brush->setColor({c[0].get<double>(), c[1].get<double>(), c[2].get<double>(), c[3].get<double>()});
        }
        if (spec.contains("rotation")) {
            const json& r = spec["rotation"];
            if (r == "ahead") brush->setRotation(Rotation::aheadAngle());
            else if (r == "random") brush->setRotation(Rotation::randomAngle());
            else if (r.is_object() && r.contains("fixed") && r["fixed"].is_number())
                brush->setRotation(Rotation::fixedAngle(r["fixed"].get<double>()));
            else fail("\"rotation\" must be \"ahead\", \"random\" or {\"fixed\": radians}");
        }
        brush->makeCurrent();
    }

    void touch(const json& step) {
        const std::string phase = step["touch"].is_string() ? step["touch"].get<std::string>() : "";
        platform::Touch touch;
        touch.preciseLocation = {number(step, "x", 0), number(step, "y", 0)};
        touch.force = number(step, "force", 0);
        const std::string type = step.value("type", "direct");
        if (type == "direct") touch.type = platform::TouchType::direct;
        else if (type == "stylus") touch.type = platform::TouchType::stylus;
        else fail("unknown touch type \"" + type + "\"");
        if (phase == "began") canvas->touchesBegan({touch});
        else if (phase == "moved") canvas->touchesMoved({touch});
        else if (phase == "ended") canvas->touchesEnded({touch});
        else fail("\"touch\" must be \"began\", \"moved\" or \"ended\"");
    }

    // Runs an operation that may redraw, and remembers the dots of that redraw.
    template <class Operation>
    void redrawing(Operation&& operation) {
        const uint64_t before = dotCounter::total();
        operation();
        lastRedrawDots_ = dotCounter::total() - before;
        redrawn_ = true;
    }

    void step(const json& step) {
        if (!step.is_object()) fail("every step must be an object");
        if (step.contains("brush")) brush(step["brush"]);
        else if (step.contains("touch")) touch(step);
        else if (step.contains("tap")) {
            platform::Touch touch;
            touch.preciseLocation = pair(step["tap"], "tap");
            canvas->touchesBegan({touch});
            canvas->touchesEnded({touch});
        } else if (step.contains("undo")) redrawing([&] { canvas->undo(); });
        else if (step.contains("redo")) redrawing([&] { canvas->redo(); });
        else if (step.contains("clear")) canvas->clear(true);
        else if (step.contains("redraw")) redrawing([&] { canvas->redraw(); });
        else if (step.contains("viewport")) {
            const json& viewport = step["viewport"];
            if (!viewport.is_object()) fail("\"viewport\" must be an object");
            const double scale = number(viewport, "scale", canvas->scale());
            if (scale <= 0) fail("\"scale\" must be greater than 0");
            // Zoom and scale together, as the zooming canvas sets them: the projection uses
            // their ratio, so new strokes land under the finger after the redraw.
            canvas->setZoom(scale);
            canvas->setScale(scale);
            if (viewport.contains("offset")) canvas->setContentOffset(pair(viewport["offset"], "offset"));
            redrawing([&] { canvas->redraw(); });
        } else if (step.contains("chartlet")) chartlet(step["chartlet"]);
        else if (step.contains("snapshot")) snapshot(step["snapshot"]);
        else fail("unknown step " + step.dump());
    }

    void chartlet(const json& spec) {
        if (!spec.is_object() || !spec.contains("image") || !spec["image"].is_string())
            fail("\"chartlet\" needs an \"image\" path");
        const std::string path = resolve(spec["image"].get<std::string>());
        std::shared_ptr<MLTexture> texture;
        try {
            texture = canvas->makeTexture(readFile(path), std::nullopt);
        } catch (const gpu::Error& error) {
            fail(path + ": " + error.what());
        }
        const CGPoint center = spec.contains("center") ? pair(spec["center"], "center") : CGPoint{};
        const CGPoint size = spec.contains("size") ? pair(spec["size"], "size") : CGPoint{};
        const bool grouped = spec.value("grouped", false);
        canvas->placeChartlet(center, {size.x, size.y}, texture->id, number(spec, "angle", 0), grouped);
    }

    void snapshot(const json& value) {
        if (!value.is_string()) fail("\"snapshot\" must be a path");
        auto image = canvas->snapshot();
        if (!image) fail("the canvas gave no snapshot");
        writePNG(*image, resolve(value.get<std::string>()));
    }

    std::shared_ptr<Canvas> canvas;
    uint64_t lastRedrawDots_ = 0;
    bool redrawn_ = false;

private:
    std::string base_;
};

}  // namespace

ReplayResult runReplay(const json& script, const std::string& baseDirectory) {
    if (!script.is_object() || !script.contains("canvas")) fail("the script needs a \"canvas\"");
    const json& steps = script.value("steps", json::array());
    if (!steps.is_array()) fail("\"steps\" must be a list");

    Runner runner(baseDirectory);
    runner.makeCanvas(script["canvas"]);
    const uint64_t startDots = dotCounter::total();
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < steps.size(); ++i) {
        try {
            runner.step(steps[i]);
        } catch (const ReplayError& error) {
            fail("step " + std::to_string(i + 1) + ": " + error.what());
        }
    }
    ReplayResult result;
    result.canvas = runner.canvas;
    auto screen = makeImage(runner.canvas->screenTarget()->texture().get());
    const auto end = std::chrono::steady_clock::now();
    if (!screen) fail("the screen target has no texture");
    result.screen = std::move(*screen);
    result.elements = runner.canvas->data().elements.size();
    result.dots = runner.redrawn_ ? runner.lastRedrawDots_ : dotCounter::total() - startDots;
    result.milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
    return result;
}

ReplayResult runReplayFile(const std::string& scriptPath) {
    std::ifstream file(scriptPath);
    if (!file) fail("cannot open \"" + scriptPath + "\"");
    json script;
    try {
        script = json::parse(file);
    } catch (const json::exception& error) {
        fail("malformed script: " + std::string(error.what()));
    }
    auto base = std::filesystem::path(scriptPath).parent_path().string();
    return runReplay(script, base.empty() ? "." : base);
}

void writePNG(const Image& image, const std::string& path) {
    std::vector<uint8_t> png;
    try {
        png = image.pngData();
    } catch (const gpu::Error& error) {
        fail(error.what());
    }
    std::ofstream out(path, std::ios::binary);
    if (!out) fail("cannot write \"" + path + "\"");
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    if (!out) fail("cannot write \"" + path + "\"");
}
