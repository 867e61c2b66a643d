// The headless context: EGL on Mesa's surfaceless platform, OpenGL 3.3 core, no display.
#include "Gpu.h"
#include "GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace gpu {
namespace {

class EglContextProvider final : public ContextProvider {
public:
    // Gives null as soon as a required step fails. The new context is not yet current, so
    // makeCurrent() must come before any GL call.
    static std::unique_ptr<EglContextProvider> create() {
        // An extension function has to be looked up at run time.
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) return nullptr;
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return nullptr;
        // eglCreateContext makes a context for the API bound at that moment, which is OpenGL ES by
        // default, so this must come first.
        if (!eglBindAPI(EGL_OPENGL_API)) return nullptr;

        // A surface type of 0 asks for no kind of surface; left out, it would default to configs
        // that support windows.
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // Finding no config is not fatal: context creation is still tried with a null one, which
        // works where EGL allows contexts without a config.
        if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0) config = nullptr;

        const EGLint contextAttributes[] = {
            EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
        if (context == EGL_NO_CONTEXT) return nullptr;
        return std::unique_ptr<EglContextProvider>(new EglContextProvider(display, context));
    }

    bool makeCurrent() override {
        if (eglGetCurrentContext() == context_) return true;
        // With no surfaces there is no default framebuffer to draw into, so rendering must target
        // framebuffer objects.
        return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    }

    // The context stays current: nothing else on this thread renders headless.
    void done() override {}

private:
    EglContextProvider(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
    EGLDisplay display_;
    EGLContext context_;
};

}  // namespace

std::unique_ptr<ContextProvider> makeEglContextProvider() { return EglContextProvider::create(); }

}  // namespace gpu
