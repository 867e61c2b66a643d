#pragma once
// The one QApplication of a GUI test program, made as the app makes it: OpenGL prepared
// before the application object, the source tree's bundle, and (when asked) the engine's
// GL context in the windows' share group.
#include "core/Bundle.h"
#include "qt/QtContextProvider.h"

#include <QApplication>

inline QApplication& qtTestApp(bool engineContext) {
    static int argc = 1;
    static char name[] = "inkvale-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        platform::qt::prepareOpenGL();
        return new QApplication(argc, argv);
    }();
    platform::Bundle::main().setDirectory(INKVALE_SOURCE_RESOURCES);
    static bool installed = false;
    if (engineContext && !installed) installed = platform::qt::installQtContextProvider();
    return *app;
}
