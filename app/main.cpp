// Inkvale: the process entry.
#include "AppDelegate.h"
#include "Keeping/DrawingKeeper.h"
#include "ui/Fonts.h"
#include "ui/Shell.h"
#include "TextSelection/View/TextStampFonts.h"

#include "core/Bundle.h"
#include "qt/QtContextProvider.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
    platform::qt::prepareOpenGL();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Inkvale");
    auto& bundle = platform::Bundle::main();
    if (!bundle.pathForResource("default", "metallib")) bundle.setDirectory(INKVALE_SOURCE_RESOURCES);
    if (!platform::qt::installQtContextProvider()) {
        QMessageBox::critical(nullptr, "Inkvale", "Inkvale needs OpenGL 3.3, which this display does not offer.");
        return 1;
    }
    inkvale::registerBundleFonts(inkvale::interfaceFonts());
    inkvale::registerBundleFonts(inkvale::textStampFonts());
    inkvale::adoptPrimaryScreenScale();
    inkvale::isPad();
    inkvale::installButtonAlphaRule(app);
    inkvale::defineStoryboards();

    // The drawing is kept between launches; a problem with it is told in an alert.
    DrawingKeeper keeper;
    DrawingKeeper::install(&keeper);
    QObject::connect(&keeper, &DrawingKeeper::problem, &app, [](const QString& message) {
        auto* alert = new QMessageBox(QMessageBox::Warning, "Inkvale", message, QMessageBox::Ok, QApplication::activeWindow());
        alert->setObjectName("keepingAlert");
        alert->setAccessibleName("Drawing not kept");
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
    });

    inkvale::AppDelegate delegate;
    delegate.launch();
    app.exec();
    return 0;
}
