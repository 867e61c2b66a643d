#pragma once
// The app's GPU context: our own QOpenGLContext on an offscreen surface, in the same share
// group as every window's context (Qt::AA_ShareOpenGLContexts), so windows can show the
// textures the engine renders.
#include "gpu/Gpu.h"

class QWidget;

namespace platform::qt {

// Call after the QGuiApplication exists and before the engine makes its device.
// Returns false when Qt cannot make an OpenGL 3.3 core context.
bool installQtContextProvider();

// The surface format every window and our own context use: OpenGL 3.3 core. Call before
// the application object is made, together with Qt::AA_ShareOpenGLContexts.
void prepareOpenGL();

// Makes a top-level widget's native window an OpenGL one from the start, so that OpenGL
// views added after it is shown (the drawing screen after the splash) do not make Qt tear
// the window down and build it again, which shows black for a moment. Call before the
// window is first shown.
void prepareWindowForOpenGL(QWidget& window);

}  // namespace platform::qt
