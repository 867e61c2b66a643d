// Inkvale: the process entry.
#include "AppDelegate.h"
#include "QuitGuard.h"
#include "Keeping/DrawingKeeper.h"
#include "Keeping/DrawingLibrary.h"
#include "Keeping/DrawingSwitch.h"
#include "ui/Fonts.h"
#include "ui/Shell.h"
#include "TextSelection/View/TextStampFonts.h"

#include "core/Bundle.h"
#include "qt/QtContextProvider.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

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

    // Something the person should know about their drawings, told in an alert.
    auto tell = [&app](const QString& message) {
        auto* alert = new QMessageBox(QMessageBox::Warning, "Inkvale", message, QMessageBox::Ok, QApplication::activeWindow());
        alert->setObjectName("keepingAlert");
        alert->setAccessibleName("Drawing not kept");
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
    };
    // Told once the drawing screen is up, so the alert sits over it.
    QStringList early;
    auto tellLater = [&early](const QString& message) { early << message; };

    // Every drawing is kept in the library; the open one is autosaved by the keeper.
    DrawingLibrary library;
    try {
        library.load();
    } catch (const DrawingLibraryError& error) {
        tellLater(error.message());
    }
    DrawingLibrary::install(&library);
    // `inkvale FILE.inkvale` adds a copy of the file to the gallery and opens it.
    const QStringList arguments = app.arguments().mid(1);
    for (const QString& argument : arguments) {
        if (argument.startsWith('-')) continue;
        try {
            library.setOpenID(library.importFile(QFileInfo(argument).absoluteFilePath()).id);
        } catch (const DrawingLibraryError& error) {
            tellLater(error.message());
        }
    }
    DrawingKeeper keeper;
    attachKeeper(library, keeper);
    DrawingKeeper::install(&keeper);
    keeper.preload();  // the kept drawing is read while the splash shows
    QObject::connect(&keeper, &DrawingKeeper::problem, &app, tell);
    QTimer::singleShot(1500, &app, [&early, tell] {
        for (const QString& message : std::as_const(early)) tell(message);
    });

    inkvale::AppDelegate delegate;
    delegate.launch();
    // Closing the window writes the open drawing first; it stays open while that fails.
    inkvale::QuitGuard quitGuard(keeper);
    quitGuard.watch(delegate.window.get(), [&delegate] { return delegate.window->rootViewController(); });
    app.exec();
    return 0;
}
