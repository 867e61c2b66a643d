// The browser host: one canvas element, one WebGL2 context shared by the engine and the
// compositor. The page (page.js) calls these entry points; each returns at once.
#include "PngDigest.h"
#include "Replay.h"

#include "Brush.h"
#include "Canvas.h"
#include "CanvasFrame.h"
#include "Eraser.h"
#include "SharedDevice.h"
#include "core/Bundle.h"
#include "core/Files.h"
#include "core/Screen.h"
#include "core/Touch.h"
#include "gpu/GLContext.h"
#include "gpu/Gpu.h"

#include <GLES3/gl3.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>

namespace {

// Paper white under the canvas's transparent pixels.
constexpr float kPaper[3] = {1, 1, 1};

const char* kVertex = R"(#version 300 es
out vec2 textCoord;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    textCoord = corner;
    // The texture's row 0 is the top of the picture: v = 0 at the top of the viewport.
    gl_Position = vec4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
}
)";

// The canvas (premultiplied) over paper in one opaque pass.
const char* kFragment = R"(#version 300 es
precision highp float;
uniform sampler2D picture;
uniform vec3 paper;
in vec2 textCoord;
out vec4 fragColor;
void main() {
    vec4 colour = texture(picture, textCoord);
    fragColor = vec4(colour.rgb + (1.0 - colour.a) * paper, 1.0);
}
)";

struct Host {
    std::shared_ptr<Canvas> canvas;
    std::shared_ptr<Brush> pen, pencil, eraser;
    platform::Color color{0, 0, 0, 1};
    double size = 4;
    double stabiliser = 0;  // 0…1, every brush's
    GLuint program = 0, vertexArray = 0;
    // What the page's canvas shows: the screen target's generation at its size.
    uint64_t shownGeneration = ~0ull;
    int shownWidth = 0, shownHeight = 0;
    std::string lastError;
    std::vector<uint8_t> output;  // the last PNG made for the page
};

Host& host() {
    static Host* instance = new Host();
    return *instance;
}

GLuint compile(GLenum stage, const char* source) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

void buildCompositor() {
    Host& h = host();
    if (h.program) return;
    GLuint vs = compile(GL_VERTEX_SHADER, kVertex), fs = compile(GL_FRAGMENT_SHADER, kFragment);
    h.program = glCreateProgram();
    glAttachShader(h.program, vs);
    glAttachShader(h.program, fs);
    glLinkProgram(h.program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    glGenVertexArrays(1, &h.vertexArray);
    glUseProgram(h.program);
    glUniform1i(glGetUniformLocation(h.program, "picture"), 0);
    glUniform3f(glGetUniformLocation(h.program, "paper"), kPaper[0], kPaper[1], kPaper[2]);
    glUseProgram(0);
    // The engine never scissors or masks colours; the page's frames draw with neither.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// The brushes of the page's tool bar, set up once per canvas.
void makeBrushes() {
    Host& h = host();
    h.pen = h.canvas->defaultBrush();
    h.pencil = nullptr;
    if (auto path = platform::Bundle::main().pathForResource("brushes/pencil", "png")) {
        try {
            h.pencil = h.canvas->registerBrush<Brush>(std::string("pencil"), platform::readFile(*path));
            h.pencil->pointStep = 1;
            h.pencil->forceSensitive = 0.5;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "penmark: the pencil is unavailable: %s\n", error.what());
        }
    }
    h.eraser = h.canvas->registerBrush<Eraser>(std::string("eraser"), std::optional<std::string>());
}

void applyStyle(const std::shared_ptr<Brush>& brush) {
    Host& h = host();
    if (!brush) return;
    brush->pointSize = h.size;
    brush->stabiliser = h.stabiliser;
    if (brush != h.eraser) brush->setColor(h.color);
}

// The engine's screen target, as it stands, over paper white on the page's canvas,
// pixelWidth × pixelHeight, in one pass (no copy onto a drawable first). Every frame sets
// what the engine's commands change (framebuffer, viewport, program, texture, blending,
// vertex array) and leaves it so: the engine sets what it needs itself.
void composite(const std::shared_ptr<gpu::Drawable>& drawable, int pixelWidth, int pixelHeight) {
    Host& h = host();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, pixelWidth, pixelHeight);
    if (!drawable || drawable->presentedCount() == 0) {
        glClearColor(kPaper[0], kPaper[1], kPaper[2], 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    glUseProgram(h.program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gpu::gl::textureName(*drawable->texture()));
    glDisable(GL_BLEND);
    glBindVertexArray(h.vertexArray);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

}  // namespace

extern "C" {

// Makes the WebGL2 context and a canvas of width × height points at the pixel ratio.
// Returns 0, or 1 when the browser gives no WebGL2 context.
EMSCRIPTEN_KEEPALIVE int penmark_start(double width, double height, double ratio) {
    platform::Bundle::main().setDirectory("/resources");
    platform::Screen::main().setNativeScale(ratio);
    if (!sharedDevice()) return 1;
    Host& h = host();
    h.canvas = Canvas::make<Canvas>({{0, 0}, {width, height}}, ratio);
    h.shownGeneration = ~0ull;
    h.canvas->layoutSubviews();
    makeBrushes();
    h.pen->makeCurrent();
    applyStyle(h.pen);
    buildCompositor();
    return 0;
}

// A new size in points (and pixel ratio): the canvas keeps its strokes and redraws them.
EMSCRIPTEN_KEEPALIVE void penmark_resize(double width, double height, double ratio) {
    Host& h = host();
    if (!h.canvas || width <= 0 || height <= 0 || ratio <= 0) return;
    h.canvas->setFrame({{0, 0}, {width, height}});
    h.canvas->setContentScaleFactor(ratio);
    h.canvas->layoutSubviews();
    h.canvas->redraw();
}

// phase: 0 began, 1 moved, 2 ended. type: 0 direct (mouse, touch), 1 stylus.
EMSCRIPTEN_KEEPALIVE void penmark_touch(int phase, double x, double y, double force, int type) {
    Host& h = host();
    if (!h.canvas) return;
    platform::Touch touch;
    touch.preciseLocation = {x, y};
    touch.force = force;
    touch.type = type == 1 ? platform::TouchType::stylus : platform::TouchType::direct;
    if (phase == 0) h.canvas->touchesBegan({touch});
    else if (phase == 1) h.canvas->touchesMoved({touch});
    else h.canvas->touchesEnded({touch});
}

// tool: 0 pencil, 1 pen, 2 eraser.
EMSCRIPTEN_KEEPALIVE void penmark_tool(int tool) {
    Host& h = host();
    if (!h.canvas) return;
    auto brush = tool == 0 && h.pencil ? h.pencil : tool == 2 ? h.eraser : h.pen;
    applyStyle(brush);
    brush->makeCurrent();
}

// stabiliser: 0 (the line is the pointer's) to 1 (the steadiest), as the replay brush field.
EMSCRIPTEN_KEEPALIVE void penmark_style(double r, double g, double b, double size, double stabiliser) {
    Host& h = host();
    h.color = {r, g, b, 1};
    h.size = std::clamp(size, 1.0, 200.0);
    h.stabiliser = std::isfinite(stabiliser) ? std::clamp(stabiliser, 0.0, 1.0) : 0.0;
    if (h.canvas) applyStyle(h.canvas->currentBrush());
}

// The page calls this once the frame is drawn and the input waiting was handled: the canvas
// takes the pictures it keeps for undo then, never while a stroke paints.
EMSCRIPTEN_KEEPALIVE void penmark_idle() { if (host().canvas) host().canvas->takeDuePictures(); }

EMSCRIPTEN_KEEPALIVE void penmark_undo() { if (host().canvas) host().canvas->undo(); }
EMSCRIPTEN_KEEPALIVE void penmark_redo() { if (host().canvas) host().canvas->redo(); }
EMSCRIPTEN_KEEPALIVE void penmark_clear() { if (host().canvas) host().canvas->clear(true); }

// One animation frame: draws the page's canvas when the drawing changed since the last frame,
// the canvas has another size, or `always` is set (a read-back of the page's canvas follows).
// The browser shows a WebGL canvas nothing drew into this frame as it was, so an unchanged
// frame is no work at all. Returns 1 when it drew.
EMSCRIPTEN_KEEPALIVE int penmark_frame(int pixelWidth, int pixelHeight, int always) {
    Host& h = host();
    if (!h.canvas) return 0;
    const bool resized = pixelWidth != h.shownWidth || pixelHeight != h.shownHeight;
    if (always || resized) h.canvas->needsDisplay = true;
    std::shared_ptr<gpu::Drawable> drawable;
    if (!drawNewFrame(*h.canvas, h.shownGeneration, [&] { drawable = h.canvas->presentScreenTarget(); }))
        return 0;
    h.shownWidth = pixelWidth;
    h.shownHeight = pixelHeight;
    composite(drawable, pixelWidth, pixelHeight);
    return 1;
}

// The PNG the last save or replay made, for the page to copy out of the module's memory.
EMSCRIPTEN_KEEPALIVE const uint8_t* penmark_output_data() { return host().output.data(); }
EMSCRIPTEN_KEEPALIVE int penmark_output_size() { return int(host().output.size()); }

// Encodes the canvas's picture as PNG (penmark_output_data). Returns "" or the error.
EMSCRIPTEN_KEEPALIVE const char* penmark_save() {
    Host& h = host();
    h.lastError.clear();
    h.output.clear();
    try {
        if (!h.canvas) throw std::runtime_error("no canvas");
        auto image = h.canvas->snapshot();
        if (!image) throw std::runtime_error("the canvas gave no picture");
        h.output = image->pngData();
    } catch (const std::exception& error) {
        h.lastError = error.what();
    }
    return h.lastError.c_str();
}

// Plays a replay script from the file system onto a new canvas of the script's size, which
// the page then shows; the screen target is encoded as PNG (penmark_output_data).
// Returns "" or the error, on one line.
EMSCRIPTEN_KEEPALIVE const char* penmark_replay(const char* script) {
    Host& h = host();
    h.lastError.clear();
    h.output.clear();
    try {
        ReplayResult result = runReplayFile(script);
        h.canvas = result.canvas;
        h.shownGeneration = ~0ull;
        makeBrushes();
        buildCompositor();
        h.output = result.screen.pngData();
    } catch (const std::bad_alloc&) {
        h.lastError = "out of memory";
    } catch (const std::exception& error) {
        h.lastError = error.what();
    }
    std::replace(h.lastError.begin(), h.lastError.end(), '\n', ' ');
    return h.lastError.c_str();
}

// The decoder's digest of a PNG file (see PngDigest.h).
EMSCRIPTEN_KEEPALIVE const char* penmark_digest(const char* path) {
    Host& h = host();
    try {
        h.lastError = pngDigest(platform::readFile(path));
    } catch (const std::exception& error) {
        h.lastError = std::string("unreadable: ") + error.what();
    }
    return h.lastError.c_str();
}

}  // extern "C"

int main() { return 0; }
