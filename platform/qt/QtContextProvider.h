#pragma once
// The app's GPU context: our own QOpenGLContext on an offscreen surface, in the same share
// group as every window's context (Qt::AA_ShareOpenGLContexts), so windows can show the
// textures the engine renders.
#include "gpu/Gpu.h"

namespace platform::qt {

// Call after the QGuiApplication exists and before the engine makes its device.
// Returns false when Qt cannot make an OpenGL 3.3 core context.
bool installQtContextProvider();

// The surface format every window and our own context use: OpenGL 3.3 core. Call before
// the application object is made, together with Qt::AA_ShareOpenGLContexts.
void prepareOpenGL();

}  // namespace platform::qt
