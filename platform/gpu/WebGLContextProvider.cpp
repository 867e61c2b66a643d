// The browser's context: WebGL2 on the page's one canvas element. The engine and the page's
// compositor share it, since WebGL contexts share no objects.
#include "GLContext.h"
#include "Gpu.h"

#include <emscripten/html5.h>

namespace gpu {
namespace {

class WebGLContextProvider final : public ContextProvider {
public:
    explicit WebGLContextProvider(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context) : context_(context) {}

    bool makeCurrent() override {
        if (emscripten_webgl_get_current_context() == context_) return true;
        return emscripten_webgl_make_context_current(context_) == EMSCRIPTEN_RESULT_SUCCESS;
    }

    // The page renders on this context too: it stays current.
    void done() override {}

private:
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_;
};

}  // namespace

std::unique_ptr<ContextProvider> makeWebGLContextProvider() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = false;
    attributes.depth = false;
    attributes.stencil = false;
    attributes.antialias = false;
    attributes.premultipliedAlpha = true;
    // Every frame that draws draws the whole canvas, and one that does not leaves the shown
    // picture as it was; a read-back of the page's canvas draws a frame first. Not keeping
    // the buffer saves the browser a copy of the canvas per frame.
    attributes.preserveDrawingBuffer = false;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context("#canvas", &attributes);
    if (context <= 0) return nullptr;
    if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) return nullptr;
    return std::make_unique<WebGLContextProvider>(context);
}

}  // namespace gpu
