#pragma once
// Backend-private: context providers and GL interop for hosts that composite our textures.
#include "Gpu.h"

namespace gpu {

// The headless provider (EGL surfaceless), or nothing when EGL cannot make a context.
std::unique_ptr<ContextProvider> makeEglContextProvider();
// The browser's provider: a WebGL2 context on the page's canvas element "#canvas", or
// nothing when the browser cannot make one.
std::unique_ptr<ContextProvider> makeWebGLContextProvider();

namespace gl {

// The GL texture name behind a texture of this backend (0 for a foreign texture).
unsigned textureName(const Texture& texture);

// Makes the host's current GL context wait (on the GPU, not the CPU) for the work of the
// last commit that presented a drawable, and so for all work committed before it. Call with
// the host's context current; it must share objects with the device's context.
void waitForPresentedWork();

}  // namespace gl
}  // namespace gpu
