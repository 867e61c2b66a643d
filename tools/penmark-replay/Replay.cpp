/*
 * Plays a JSON drawing script on a canvas and returns the resulting picture with its element,
 * layer and dot counts and the time taken. runReplayFile reads and parses the script, then calls
 * runReplay with the script's folder as the base for relative paths. runReplay has a Runner make
 * the canvas first, because the steps all work on it, and then feeds it the steps in order;
 * Runner::step picks the method for each. Bad values and the file, image and GPU errors caught
 * along the way become ReplayError through fail(), and runReplay puts the step's number and kind
 * in front.
 */
#include "Replay.h"

#include "Brush.h"
#include "Canvas.h"
#include "Chartlet.h"
#include "DotCounter.h"
#ifndef __EMSCRIPTEN__
#include "DrawingFile.h"  // desktop only: the browser build has no libzip
#include "OpenRaster.h"
#endif
#include "Eraser.h"
#include "LayeredRenderer.h"
#include "ScrollableCanvas.h"
#include "SharedDevice.h"
#include "core/Files.h"
#include "core/Screen.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <new>

using nlohmann::json;

namespace {

// The limit for each side after scaling: a width of 8192 at scale 2 gives 16384 and passes, while
// 8193 gives 16386 and is refused.
constexpr double kMaxPixels = 16384;
// A script is a list of steps, never this large; a texture file at most what a texture holds.
constexpr size_t kMaxScriptBytes = size_t(64) << 20;

// Being noreturn, it can end a branch of a function that must return a value, as in the catch of
// readFile below.
[[noreturn]] void fail(const std::string& message) { throw ReplayError(message); }

// Only a missing key gives the fallback; a key that is present with another type, even null, is an
// error. The finite check matters for a json built in code, which can hold NaN: comparisons with
// NaN are false, so it would slip past range checks such as width <= 0.
double number(const json& object, const char* key, double fallback) {
    if (!object.contains(key)) return fallback;
    const json& value = object.at(key);
    if (!value.is_number()) fail(std::string("\"") + key + "\" must be a number");
    const double result = value.get<double>();
    if (!std::isfinite(result)) fail(std::string("\"") + key + "\" must be finite");
    return result;
}

std::string text(const json& object, const char* key, const std::string& fallback) {
    if (!object.contains(key)) return fallback;
    if (!object.at(key).is_string()) fail(std::string("\"") + key + "\" must be a string");
    return object.at(key).get<std::string>();
}

// Takes only true and false; 0 and 1 are refused, as is an explicit null.
bool flag(const json& object, const char* key, bool fallback) {
    if (!object.contains(key)) return fallback;
    if (!object.at(key).is_boolean()) fail(std::string("\"") + key + "\" must be true or false");
    return object.at(key).get<bool>();
}

// The counterpart of number() for a bare value, such as an array item. The second argument serves
// only to name the key in the message.
double finite(const json& value, const char* what) {
    if (!value.is_number() || !std::isfinite(value.get<double>())) fail(std::string("\"") + what + "\" must hold finite numbers");
    return value.get<double>();
}

// Also reads sizes, where the two numbers are width and height. Exactly two items are needed, so
// [1, 2, 3] fails.
CGPoint pair(const json& value, const char* what) {
    if (!value.is_array() || value.size() != 2) fail(std::string("\"") + what + "\" must be [x, y]");
    return {finite(value[0], what), finite(value[1], what)};
}

// Turns a file error into a ReplayError, so that one raised inside a step gets the step's number
// in front like any other.
std::vector<uint8_t> readFile(const std::string& path, size_t limit = platform::kMaxReadBytes) {
    try {
        return platform::readFile(path, limit);
    } catch (const platform::FileError& error) {
        fail(error.what());
    }
}

// Holds what lasts from one step to the next: the canvas and the dot count of the latest redraw.
// makeCanvas must succeed before step() is called, since the steps use the canvas without testing
// it.
class Runner {
public:
    Runner(std::string base) : base_(std::move(base)) {}

    // With the base "scripts", "out.png" becomes "scripts/out.png"; an absolute path comes back
    // unchanged.
    std::string resolve(const std::string& path) const {
        return std::filesystem::path(path).is_absolute() ? path : (std::filesystem::path(base_) / path).string();
    }

    void makeCanvas(const json& spec) {
        if (!spec.is_object()) fail("\"canvas\" must be an object");
        // The fallback of -1 makes a missing side fail the same positive check as a bad one.
        const double width = number(spec, "width", -1), height = number(spec, "height", -1);
        const double scale = number(spec, "contentScaleFactor", 1);
        if (width <= 0 || height <= 0 || scale <= 0) fail("the canvas needs a positive width, height and contentScaleFactor");
        if (width * scale > kMaxPixels || height * scale > kMaxPixels) fail("the canvas is larger than 16384 pixels");
        // Set on the shared main screen before the device and canvas are made, so whatever they
        // read from it already has the script's scale.
        platform::Screen::main().setNativeScale(scale);
        // Tested before the canvas is built, so a machine without a usable context gets this
        // message and not a later failure.
        if (!sharedDevice()) fail("no GPU device: EGL could not make an OpenGL 3.3 context");
        bool scrollable = false;
        if (spec.contains("scrollable")) {
            if (!spec["scrollable"].is_boolean()) fail("\"scrollable\" must be true or false");
            scrollable = spec["scrollable"].get<bool>();
        }
        // Both arms of the conditional need one type, hence the explicit conversion to a Canvas
        // pointer.
        canvas = scrollable ? std::shared_ptr<Canvas>(Canvas::make<ScrollableCanvas>({{0, 0}, {width, height}}, scale))
                            : Canvas::make<Canvas>({{0, 0}, {width, height}}, scale);
        // No window lays the canvas out here, so the layout pass is called by hand before any step
        // draws.
        canvas->layoutSubviews();
    }

    // Works in three stages: read and check every value, get the brush of the wanted kind, then
    // set its properties and make it current. Keep new checks in the first stage, or a bad value
    // could leave a brush half changed.
    void brush(const json& spec) {
        if (!spec.is_object()) fail("\"brush\" must be an object");
        const std::string kind = text(spec, "kind", "pen");
        if (kind != "pen" && kind != "brush" && kind != "eraser")
            fail("unknown brush kind \"" + kind + "\" (\"kind\" must be \"pen\", \"brush\" or \"eraser\")");
        // Stays empty when the key is missing, so registerBrush can tell no name from an empty
        // one.
        std::optional<std::string> name;
        if (spec.contains("name")) name = text(spec, "name", "");
        std::optional<std::string> texture;
        // An explicit null counts as no texture, so it is accepted even for the pen.
        if (spec.contains("texture") && !spec["texture"].is_null()) {
            if (!spec["texture"].is_string()) fail("\"texture\" must be a path or null");
            if (kind == "pen") fail("\"texture\": the pen takes no texture");
            // Only the path is worked out here. The file is read after the remaining checks have
            // passed.
            texture = resolve(spec["texture"].get<std::string>());
        }
        // Every value is checked before the brush changes, so a bad one leaves it as it was.
        for (const char* key : {"pointSize", "pointStep", "forceSensitive", "forceOnTap", "opacity", "stabiliser"})
            number(spec, key, 0);
        // A size of 0 is allowed, but the step between points must be above 0.
        if (number(spec, "pointSize", 0) < 0) fail("\"pointSize\" must not be negative");
        if (spec.contains("pointStep") && number(spec, "pointStep", 1) <= 0) fail("\"pointStep\" must be greater than 0");
        if (const double opacity = number(spec, "opacity", 1); opacity < 0 || opacity > 1)
            fail("\"opacity\" must be from 0 to 1");
        if (const double stabiliser = number(spec, "stabiliser", 0); stabiliser < 0 || stabiliser > 1)
            fail("\"stabiliser\" must be from 0 to 1");
        flag(spec, "scaleWithCanvas", false);
        std::optional<platform::Color> color;
        if (spec.contains("color")) {
            // The four components must be finite but are not held to the range 0 to 1.
            const json& c = spec["color"];
            if (!c.is_array() || c.size() != 4) fail("\"color\" must be [r, g, b, a]");
            color = platform::Color{finite(c[0], "color"), finite(c[1], "color"), finite(c[2], "color"), finite(c[3], "color")};
        }
        std::optional<Rotation> rotation;
        if (spec.contains("rotation")) {
            const json& r = spec["rotation"];
            // Comparing a json value with a string is simply false for other types, so an object
            // falls through to the "fixed" test, and a bare number ends in the error.
            if (r == "ahead") rotation = Rotation::aheadAngle();
            else if (r == "random") rotation = Rotation::randomAngle();
            else if (r.is_object() && r.contains("fixed") && r["fixed"].is_number())
                rotation = Rotation::fixedAngle(finite(r["fixed"], "fixed"));
            else fail("\"rotation\" must be \"ahead\", \"random\" or {\"fixed\": radians}");
        }
        std::shared_ptr<Brush> brush;
        try {
            if (kind == "pen") {
                brush = canvas->defaultBrush();
            } else if (kind == "brush" || kind == "eraser") {
                // A texture that cannot be read already fails as a ReplayError inside readFile.
                // The handler below is for GPU errors and names the texture path, or just "brush"
                // when there is none.
                if (texture) {
                    auto data = readFile(*texture);
                    brush = kind == "brush" ? std::shared_ptr<Brush>(canvas->registerBrush<Brush>(name, data))
                                            : canvas->registerBrush<Eraser>(name, data);
                } else {
                    brush = kind == "brush" ? std::shared_ptr<Brush>(canvas->registerBrush<Brush>(name, std::optional<std::string>()))
                                            : canvas->registerBrush<Eraser>(name, std::optional<std::string>());
                }
            }
        } catch (const gpu::Error& error) {
            fail((texture ? *texture : std::string("brush")) + ": " + error.what());
        }
        // The other kinds get their name when they are registered; the pen comes ready made, so
        // its name is set afterwards.
        if (name && kind == "pen") brush->setName(*name);
        // The fallbacks are the brush's own values, so {"pointSize": 8} changes the size and keeps
        // the rest.
        brush->pointSize = number(spec, "pointSize", brush->pointSize);
        brush->pointStep = number(spec, "pointStep", brush->pointStep);
        brush->forceSensitive = number(spec, "forceSensitive", brush->forceSensitive);
        brush->forceOnTap = number(spec, "forceOnTap", brush->forceOnTap);
        brush->scaleWithCanvas = flag(spec, "scaleWithCanvas", brush->scaleWithCanvas);
        // Opacity, colour and rotation go through setters, which are called only when the script
        // gives the key.
        if (spec.contains("opacity")) brush->setOpacity(number(spec, "opacity", 1));
        brush->stabiliser = number(spec, "stabiliser", brush->stabiliser);
        if (color) brush->setColor(*color);
        if (rotation) brush->setRotation(*rotation);
        // Comes last, so the brush is complete when the canvas starts to use it.
        brush->makeCurrent();
    }

    // Sends a single touch in one phase, so a stroke takes several steps: began, any number of
    // moved, then ended. Missing coordinates and force count as 0, and keeping the phases in order
    // is up to the script.
    void touch(const json& step) {
        const std::string phase = text(step, "touch", "");
        platform::Touch touch;
        touch.preciseLocation = {number(step, "x", 0), number(step, "y", 0)};
        touch.force = number(step, "force", 0);
        const std::string type = text(step, "type", "direct");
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
        // The counter only gives a running total, so the cost is a difference: 1200 before and
        // 1500 after means 300 dots. A later redraw replaces the figure, and an operation that
        // throws leaves the earlier one in place.
        const uint64_t before = dotCounter::total();
        operation();
        lastRedrawDots_ = dotCounter::total() - before;
        redrawn_ = true;
    }

    // The step's kind: its first known key, or its first key when none is known.
    static std::string kindOf(const json& step) {
        // Same order as the tests in step(), so for a step with two known keys the error names the
        // branch that really ran. A new kind has to be added in both places.
        static const char* const kinds[] = {"brush", "touch", "tap", "undo", "redo", "clear", "redraw", "viewport",
                                            "chartlet", "snapshot", "save", "load", "layer", "export", "import"};
        // An empty result makes runReplay leave out the parentheses in its message.
        if (!step.is_object() || step.empty()) return "";
        for (const char* kind : kinds)
            if (step.contains(kind)) return kind;
        // The json type keeps its keys sorted, so this is the alphabetically first key, not the
        // first one written in the script.
        return step.begin().key();
    }

    // Runs exactly one operation, chosen by the first key that matches in this order. Other keys
    // of the step are either arguments to it or ignored.
    void step(const json& step) {
        if (!step.is_object()) fail("every step must be an object");
        if (step.contains("brush")) brush(step["brush"]);
        else if (step.contains("touch")) touch(step);
        else if (step.contains("tap")) {
            // A press and release at one point with no move between. Force and type keep the
            // defaults of Touch.
            platform::Touch touch;
            touch.preciseLocation = pair(step["tap"], "tap");
            canvas->touchesBegan({touch});
            canvas->touchesEnded({touch});
        } else if (step.contains("undo")) {
            // {"undo": false} is valid and does nothing. Redo, clear and redraw follow the same
            // rule.
            if (flag(step, "undo", false)) redrawing([&] { canvas->undo(); });
        } else if (step.contains("redo")) {
            if (flag(step, "redo", false)) redrawing([&] { canvas->redo(); });
        } else if (step.contains("clear")) {
            // Runs outside redrawing(), so a clear does not change the dot count kept from the
            // last redraw.
            if (flag(step, "clear", false)) canvas->clear(true);
        } else if (step.contains("redraw")) {
            if (flag(step, "redraw", false)) redrawing([&] { canvas->redraw(); });
        } else if (step.contains("viewport")) {
            const json& viewport = step["viewport"];
            if (!viewport.is_object()) fail("\"viewport\" must be an object");
            // A missing scale keeps the canvas's current one, so a step can move the offset alone.
            const double scale = number(viewport, "scale", canvas->scale());
            if (scale <= 0) fail("\"scale\" must be greater than 0");
            // Zoom and scale together, as the zooming canvas sets them: the projection uses
            // their ratio, so new strokes land under the finger after the redraw.
            canvas->setZoom(scale);
            canvas->setScale(scale);
            // Set before the redraw, so one redraw shows both the new scale and the new offset.
            if (viewport.contains("offset")) canvas->setContentOffset(pair(viewport["offset"], "offset"));
            redrawing([&] { canvas->redraw(); });
        } else if (step.contains("chartlet")) chartlet(step["chartlet"]);
        else if (step.contains("snapshot")) snapshot(step["snapshot"]);
        else if (step.contains("save")) save(step["save"]);
        else if (step.contains("load")) redrawing([&] { load(step["load"]); });
        else if (step.contains("layer")) layer(step);
        else if (step.contains("export")) exportTo(step["export"]);
        else if (step.contains("import")) importFrom(step["import"]);
        else fail("unknown step " + step.dump());
    }

    // A layer operation on the current layer, or the choice of the current one.
    void layer(const json& step) {
        // Takes the whole step, because the arguments sit beside the operation, as in {"layer":
        // "move", "to": 0}.
        const std::string op = text(step, "layer", "");
        // Taken before the operation runs, so count is the number of layers that the indices in
        // the step refer to.
        const LayerStack stack = canvas->layers();
        const size_t count = stack.layers.size();
        // Accepts whole numbers from 0 to count - 1: with two layers 1 and 1.0 pass, while 2, -1
        // and 1.5 fail. The range is tested on the double, because converting one that int cannot
        // hold is undefined.
        auto index = [&](const char* key) {
            if (!step.contains(key)) fail(std::string("\"") + key + "\" is missing");
            const double value = number(step, key, 0);
            if (value != std::floor(value) || value < 0 || value >= double(count))
                fail(std::string("\"") + key + "\" " + step[key].dump() + " is out of range (the drawing has " + std::to_string(count) +
                     (count == 1 ? " layer)" : " layers)"));
            return int(value);
        };
        // Each branch stores whether the canvas accepted the operation. Refusals with a known
        // reason get their own message; the rest end in the general one at the bottom.
        bool done = true;
        if (op == "add") {
            done = canvas->addLayer();
            if (!done) fail("the drawing has as many layers as it can hold");
        } else if (op == "delete") {
            if (count == 1) fail("the only layer cannot be deleted");
            done = canvas->deleteLayer();
        } else if (op == "duplicate") {
            done = canvas->duplicateLayer();
            if (!done) fail("the drawing has as many layers as it can hold");
        } else if (op == "merge-down") {
            // Index 0 is the bottom of the stack.
            if (canvas->currentLayerIndex() == 0) fail("the bottom layer has no layer below it to merge into");
            done = canvas->mergeLayerDown();
        } else if (op == "hide" || op == "show") {
            // Both operations share one setter, and the comparison is true only for "show".
            done = canvas->setLayerVisible(op == "show");
        } else if (op == "clear") {
            done = canvas->clearLayer();
        } else if (op == "select") {
            done = canvas->selectLayer(index("index"));
        } else if (op == "move") {
            done = canvas->moveLayer(index("to"));
        } else if (op == "opacity") {
            // Required explicitly, since the fallback of 1 would otherwise turn a forgotten value
            // into full opacity.
            if (!step.contains("value")) fail("\"value\" is missing");
            const double value = number(step, "value", 1);
            if (value < 0 || value > 1) fail("\"value\" must be from 0 to 1");
            done = canvas->setLayerOpacity(value);
        } else if (op == "blend") {
            const std::string mode = text(step, "mode", "");
            const auto blend = blendModeNamed(mode);
            if (!blend) fail("\"mode\" must be \"normal\", \"multiply\", \"screen\" or \"overlay\"");
            done = canvas->setLayerBlendMode(*blend);
        } else if (op == "rename") {
            if (!step.contains("name")) fail("\"name\" is missing");
            const std::string name = text(step, "name", "");
            // all_of is true for an empty string, so an empty name counts as blank too. The
            // unsigned char parameter is needed because isspace is undefined for negative values,
            // which bytes of UTF-8 text can be as plain char.
            if (std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c); }))
                fail("\"name\" must not be blank");
            done = canvas->renameLayer(name);
        } else {
            fail("\"layer\" must be \"add\", \"delete\", \"duplicate\", \"merge-down\", \"hide\", \"show\", \"clear\", "
                 "\"select\", \"move\", \"opacity\", \"blend\" or \"rename\"");
        }
        if (!done) fail("the layer operation \"" + op + "\" cannot be done here");
    }

    void chartlet(const json& spec) {
        if (!spec.is_object() || !spec.contains("image") || !spec["image"].is_string())
            fail("\"chartlet\" needs an \"image\" path");
        const std::string path = resolve(spec["image"].get<std::string>());
        std::shared_ptr<MLTexture> texture;
        try {
            // A file that cannot be read fails inside readFile. The handler below sees only what
            // the GPU layer throws for its contents.
            texture = canvas->makeTexture(readFile(path), std::nullopt);
        } catch (const gpu::Error& error) {
            fail(path + ": " + error.what());
        }
        // A missing centre or size is passed on as zeros. The size is read as a pair and turned
        // into width and height in the call below.
        const CGPoint center = spec.contains("center") ? pair(spec["center"], "center") : CGPoint{};
        const CGPoint size = spec.contains("size") ? pair(spec["size"], "size") : CGPoint{};
        const bool grouped = flag(spec, "grouped", false);
        canvas->placeChartlet(center, {size.x, size.y}, texture->id, number(spec, "angle", 0), grouped);
    }

    // Writes the picture the canvas makes of itself, whereas a .png export reads the screen
    // target's texture.
    void snapshot(const json& value) {
        if (!value.is_string()) fail("\"snapshot\" must be a path");
        auto image = canvas->snapshot();
        if (!image) fail("the canvas gave no snapshot");
        writePNG(*image, resolve(value.get<std::string>()));
    }

    // The drawing file of the canvas's record and history.
    void save(const json& value) {
        // Checked before the build switch, so a wrong type gives the same message on the desktop
        // and in the browser.
        if (!value.is_string()) fail("\"save\" must be a path");
#ifdef __EMSCRIPTEN__
        fail("drawing files are not available in the browser build");
#else
        // Recording, encoding and writing all happen inside the try, so a DrawingFileError from
        // any of the three is reported as a ReplayError.
        try {
            writeDrawingFile(resolve(value.get<std::string>()), encodeDrawing(recordDrawing(*canvas)));
        } catch (const DrawingFileError& error) {
            fail(error.what());
        }
#endif
    }

    // Replaces the canvas's record with the file's and redraws.
    void load(const json& value) {
        if (!value.is_string()) fail("\"load\" must be a path");
#ifdef __EMSCRIPTEN__
        fail("drawing files are not available in the browser build");
#else
        // The file is read and decoded before restoreDrawing is called, so one that fails in
        // either stage leaves the canvas as it was.
        try {
            restoreDrawing(canvas, decodeDrawing(readDrawingFile(resolve(value.get<std::string>()))));
        } catch (const DrawingFileError& error) {
            fail(error.what());
        }
#endif
    }

    // The composite as a PNG, or the layers as OpenRaster, by the path's extension.
    void exportTo(const json& value) {
        if (!value.is_string()) fail("\"export\" must be a path");
        const std::string path = resolve(value.get<std::string>());
        // Tested in lower case, so OUT.PNG is accepted, and tested before any pixels are read
        // back.
        const std::string extension = lowercaseExtension(path);
        if (extension != ".png" && extension != ".ora") fail("\"export\" must name a .png or .ora file");
        auto composite = makeImage(canvas->screenTarget() ? canvas->screenTarget()->texture().get() : nullptr);
        if (!composite) fail("the screen target has no texture");
        // Returns before the build switch below, so PNG export works in the browser build as well.
        if (extension == ".png") {
            writePNG(*composite, path);
            return;
        }
#ifdef __EMSCRIPTEN__
        fail("OpenRaster files are not available in the browser build");
#else
        // Every layer at the screen target's size and viewport, as OUT.png shows them, top first.
        const LayerStack stack = canvas->layers();
        OpenRasterImage image;
        image.width = composite->width;
        image.height = composite->height;
        LayeredRenderer& renderer = canvas->layeredRenderer();
        // The stack runs from the bottom up and the file from the top down, so it is walked
        // backwards: layers paper, ink are written as ink, paper.
        for (auto layer = stack.layers.rbegin(); layer != stack.layers.rend(); ++layer) {
            const LayerProperties& properties = layer->properties;
            OpenRasterLayer out;
            out.name = properties.name;
            out.opacity = properties.opacity;
            out.visible = properties.visible;
            out.compositeOp = std::string(compositeOp(properties.blend));
            out.pixels = {image.width, image.height, renderer.layerPixels(properties.id)};
            // A layer must come back whole: at 100 by 50 pixels that is 20000 bytes. Widening each
            // side to size_t before multiplying keeps the product from overflowing int.
            if (out.pixels.rgba.size() != size_t(image.width) * size_t(image.height) * 4) fail("the layer \"" + properties.name + "\" could not be read back");
            // The layers are stored as PNG images, whose colours are not multiplied by alpha.
            unpremultiply(out.pixels.rgba);
            image.layers.push_back(std::move(out));
        }
        // A drawing of one plain layer is drawn without the renderer: what it made for this goes.
        if (stack.plain) renderer.releaseAll();
        try {
            // The composite's pixels are moved out here, so it must not be used after this call.
            writeOpenRaster(path, image, {composite->width, composite->height, std::move(composite->rgba)});
        } catch (const OpenRasterError& error) {
            fail(error.what());
        }
#endif
    }

    // An OpenRaster file's layers, added above the current one as one undo step: each holds
    // its image as a stamp at its x and y, one file pixel to one canvas pixel.
    void importFrom(const json& value) {
        if (!value.is_string()) fail("\"import\" must be a path");
        const std::string path = resolve(value.get<std::string>());
        if (lowercaseExtension(path) != ".ora") fail("\"import\" must name a .ora file");
#ifdef __EMSCRIPTEN__
        fail("OpenRaster files are not available in the browser build");
#else
        OpenRasterImage image;
        try {
            image = readOpenRaster(path);
        } catch (const OpenRasterError& error) {
            fail(error.what());
        }
        // A file without layers is not an error; the canvas is left untouched.
        if (image.layers.empty()) return;
        // Counted before any texture is made, so a file with too many layers is refused before
        // that work starts.
        const size_t have = canvas->layers().layers.size();
        if (have + image.layers.size() > kMostLayers)
            fail("the file's " + std::to_string(image.layers.size()) + " layers and the drawing's " + std::to_string(have) +
                 " are more than the " + std::to_string(kMostLayers) + " a drawing holds");
        // Pixels per content point, used below to turn the file's pixel positions and sizes into
        // points.
        const double scale = canvas->contentScaleFactor();
        std::vector<Canvas::NewLayer> layers;
        for (OpenRasterLayer& layer : image.layers) {
            Canvas::NewLayer made;
            made.properties.name = layer.name;
            made.properties.opacity = layer.opacity;
            made.properties.visible = layer.visible;
            made.properties.blend = blendOf(layer.compositeOp);
            std::shared_ptr<MLTexture> texture;
            try {
                // makeTexture takes the bytes of an image file, so the raw pixels are packed as a
                // PNG first. The move empties only the pixel buffer; the width and height are
                // still read below.
                texture = canvas->makeTexture(gpu::encodePNG(gpu::DecodedImage{layer.pixels.width, layer.pixels.height,
                                                                               std::move(layer.pixels.rgba)}),
                                              std::nullopt);
            } catch (const gpu::Error& error) {
                fail(path + ": " + error.what());
            }
            // Made at the origin and placed in content points: the file's pixels are the canvas's.
            auto stamp = std::make_shared<Chartlet>(texture->id, CGPoint{}, CGSize{}, std::nullopt, canvas);
            // For x = 100, width 50 and scale 2 the centre is (100 + 25) / 2 = 62.5 points and the
            // width 25 points, which is again 50 pixels around pixel 125. Dividing by 2.0 keeps
            // the half pixel of an odd width.
            stamp->center = {(layer.x + layer.pixels.width / 2.0) / scale, (layer.y + layer.pixels.height / 2.0) / scale};
            stamp->size = {layer.pixels.width / scale, layer.pixels.height / scale};
            made.content.push_back(std::move(stamp));
            layers.push_back(std::move(made));
        }
        // The canvas's layers change only here, so a failure in the loop above adds none of them.
        if (!canvas->addLayers(std::move(layers))) fail("the layers of " + path + " cannot be added here");
#endif
    }

    // The result includes the dot, as in ".png" for "a/OUT.PNG", and is empty for a path without
    // an extension.
    static std::string lowercaseExtension(const std::string& path) {
        std::string extension = std::filesystem::path(path).extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return extension;
    }

#ifndef __EMSCRIPTEN__
    static std::string_view compositeOp(BlendMode mode) {
        switch (mode) {
            case BlendMode::normal: return kOpenRasterSrcOver;
            case BlendMode::multiply: return kOpenRasterMultiply;
            case BlendMode::screen: return kOpenRasterScreen;
            case BlendMode::overlay: return kOpenRasterOverlay;
        }
        // Reached only for a value outside the four named modes. Leaving default out of the switch
        // lets the compiler warn when a mode is added.
        return kOpenRasterSrcOver;
    }

    // An operation Penmark has no mode for blends as normal.
    static BlendMode blendOf(const std::string& op) {
        if (op == kOpenRasterMultiply) return BlendMode::multiply;
        if (op == kOpenRasterScreen) return BlendMode::screen;
        if (op == kOpenRasterOverlay) return BlendMode::overlay;
        return BlendMode::normal;
    }

    // Premultiplied RGBA8 to straight, as the screen's picture is read back.
    static void unpremultiply(std::vector<uint8_t>& rgba) {
        // Goes four bytes at a time; the bound i + 3 keeps a last incomplete pixel from being read
        // past the end.
        for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
            const unsigned alpha = rgba[i + 3];
            if (alpha == 0) {
                // With alpha 0 there is nothing to divide by, so the colour becomes black.
                rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
                continue;
            }
            if (alpha == 255) continue;
            // Adding half of alpha rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 =
            // 128. A colour above its alpha, such as 130 at 128, gives 259, which the minimum
            // holds at 255; without it the byte would wrap to 3.
            for (size_t c = 0; c < 3; ++c) rgba[i + c] = uint8_t(std::min(255u, (rgba[i + c] * 255u + alpha / 2) / alpha));
        }
    }
#endif

    std::shared_ptr<Canvas> canvas;
    uint64_t lastRedrawDots_ = 0;
    // Kept apart from the count because a redraw may draw 0 dots and must still be told from no
    // redraw at all.
    bool redrawn_ = false;

private:
    std::string base_;
};

}  // namespace

// The canvas is made outside the try, so its errors carry no step number. The first failing step
// ends the replay, and no result is returned.
ReplayResult runReplay(const json& script, const std::string& baseDirectory) {
    if (!script.is_object() || !script.contains("canvas")) fail("the script needs a \"canvas\"");
    // A missing list means no steps, which gives the picture of the untouched canvas. value()
    // returns a copy, and binding it to a const reference keeps that copy alive for the whole
    // function.
    const json& steps = script.value("steps", json::array());
    if (!steps.is_array()) fail("\"steps\" must be a list");

    Runner runner(baseDirectory);
    runner.makeCanvas(script["canvas"]);
    // Taken after the canvas is made, so neither the dots nor the time include setting it up.
    const uint64_t startDots = dotCounter::total();
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < steps.size(); ++i) {
        const std::string kind = Runner::kindOf(steps[i]);
        // Steps are counted from 1 in messages, as in: step 2 (brush): "pointSize" must not be
        // negative.
        const std::string where = "step " + std::to_string(i + 1) + (kind.empty() ? "" : " (" + kind + ")") + ": ";
        try {
            runner.step(steps[i]);
            runner.canvas->takeDuePictures();  // a script has no pauses: each step ends idle
        } catch (const ReplayError& error) {
            // Throwing from a handler leaves the whole try statement, so the handlers below do not
            // catch it and the prefix is added only once.
            fail(where + error.what());
        } catch (const std::bad_alloc&) {
            fail(where + "out of memory");
        } catch (const gpu::Error& error) {
            fail(where + error.what());
        }
    }
    ReplayResult result;
    result.canvas = runner.canvas;
    // Read before the clock is stopped, so the time includes fetching the picture as well as the
    // steps.
    auto screen = makeImage(runner.canvas->screenTarget()->texture().get());
    const auto end = std::chrono::steady_clock::now();
    if (!screen) fail("the screen target has no texture");
    result.screen = std::move(*screen);
    result.elements = runner.canvas->data().elements.size();
    result.layers = runner.canvas->layers().layers.size();
    // If strokes drew 500 dots and a later undo redrew 300, this reports 300; without any redraw
    // it reports the 500 drawn since the start.
    result.dots = runner.redrawn_ ? runner.lastRedrawDots_ : dotCounter::total() - startDots;
    result.milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
    return result;
}

ReplayResult runReplayFile(const std::string& scriptPath) {
    // The size limit applies while reading, before the parser sees any of the text.
    const std::vector<uint8_t> bytes = readFile(scriptPath, kMaxScriptBytes);
    json script;
    try {
        script = json::parse(bytes.begin(), bytes.end());
    } catch (const json::exception& error) {
        fail("malformed script: " + std::string(error.what()));
    }
    // A bare file name such as "demo.json" has an empty parent path, so relative paths are then
    // taken from the current directory.
    auto base = std::filesystem::path(scriptPath).parent_path().string();
    return runReplay(script, base.empty() ? "." : base);
}

// Encoding and writing throw different error types, hence the two try blocks. Encoding finishes
// first, so a picture that cannot be encoded leaves a file already at the path alone.
void writePNG(const Image& image, const std::string& path) {
    std::vector<uint8_t> png;
    try {
        png = image.pngData();
    } catch (const gpu::Error& error) {
        fail(error.what());
    }
    try {
        platform::writeFileAtomically(path, png);
    } catch (const platform::FileError& error) {
        fail(error.what());
    }
}
