// A window with one canvas painted with the default brush: mouse, pen and finger paint.
#include "Canvas.h"
#include "core/Bundle.h"
#include "CanvasWidget.h"
#include "qt/QtContextProvider.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
    platform::qt::prepareOpenGL();
    QApplication app(argc, argv);
    auto& bundle = platform::Bundle::main();
    if (!bundle.pathForResource("default", "metallib")) bundle.setDirectory(INKVALE_SOURCE_RESOURCES);
    if (!platform::qt::installQtContextProvider()) {
        QMessageBox::critical(nullptr, "Penmark", "OpenGL 3.3 is not available on this display.");
        return 1;
    }
    hosts::CanvasWidget window;
    window.setWindowTitle("Penmark");
    window.resize(900, 640);
    window.show();
    return app.exec();
}
