// Inkvale: the process entry.
#include "AppDelegate.h"
#include "QuitGuard.h"
#include "SingleInstance.h"
#include "Keeping/DrawingKeeper.h"
#include "Keeping/DrawingLibrary.h"
#include "Keeping/DrawingSwitch.h"
#include "SketchPad/SketchPadVC.h"
#include "ui/AlertController.h"
#include "ui/Fonts.h"
#include "ui/Shell.h"
#include "TextSelection/View/TextStampFonts.h"

#include "core/Bundle.h"
#include "core/Log.h"
#include "qt/QtContextProvider.h"

#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// How long a message waits before it asks again whether the drawing screen is up.
constexpr int kAlertRetryMs = 300;

// The files named on the command line (`inkvale FILE…`), as absolute paths.
QStringList commandLineFiles(const QStringList& arguments) {
    QStringList files;
    for (const QString& argument : arguments.mid(1))
        if (!argument.startsWith('-')) files << QFileInfo(argument).absoluteFilePath();
    return files;
}

// Says what stops the app before it has a window: in the app's alert, in a window of its own,
// and on the terminal. Returns once the person answered it.
void sayBeforeAnyWindow(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    auto& bundle = platform::Bundle::main();
    if (!bundle.pathForResource("default", "metallib")) bundle.setDirectory(INKVALE_SOURCE_RESOURCES);
    inkvale::registerBundleFonts(inkvale::interfaceFonts());
    auto* alert = inkvale::UIAlertController::make(QStringLiteral("Inkvale cannot start"), message, inkvale::UIAlertControllerStyle::alert);
    alert->addAction({QStringLiteral("OK"), inkvale::UIAlertActionStyle::cancel, {}});
    inkvale::runAlertInOwnWindow(alert);
}

// The drawing screen under the key window's presentations, once it is up.
SketchPadVC* drawingScreen(inkvale::AppDelegate& delegate) {
    if (!delegate.window) return nullptr;
    auto* navigation = qobject_cast<BaseNavigationController*>(delegate.window->rootViewController());
    return navigation ? navigation->rootViewController() : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    platform::qt::prepareOpenGL();
    QApplication app(argc, argv);
    // The terminal stays quiet: the app's own lines and Qt's debug lines are written only when
    // INKVALE_DEBUG is set. Warnings and errors from Qt still reach it.
    const bool debug = qEnvironmentVariableIsSet("INKVALE_DEBUG");
    platform::setLogSink([debug](std::string_view line) {
        if (debug) std::fprintf(stdout, "%.*s\n", int(line.size()), line.data()), std::fflush(stdout);
    });
    static bool debugLines = debug;
    static QtMessageHandler previousHandler = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if ((type == QtDebugMsg || type == QtInfoMsg) && !debugLines) return;
        if (previousHandler) previousHandler(type, context, text);
    });
    QApplication::setApplicationName("Inkvale");
    const QStringList files = commandLineFiles(app.arguments());

    // One app per drawings library: a later launch hands its files to the first and ends.
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    inkvale::SingleInstance single(dataFolder);
    switch (single.start(files)) {
        case inkvale::SingleInstance::Start::first: break;
        case inkvale::SingleInstance::Start::handedOver: return 0;
        case inkvale::SingleInstance::Start::unanswered:
            sayBeforeAnyWindow(QStringLiteral("Inkvale is already open for these drawings but does not answer. Close it, then "
                                              "start Inkvale again."));
            return 1;
    }

    auto& bundle = platform::Bundle::main();
    if (!bundle.pathForResource("default", "metallib")) bundle.setDirectory(INKVALE_SOURCE_RESOURCES);
    if (!platform::qt::installQtContextProvider()) {
        sayBeforeAnyWindow(QStringLiteral("Inkvale needs OpenGL 3.3, which this display does not offer."));
        return 1;
    }
    inkvale::registerBundleFonts(inkvale::interfaceFonts());
    inkvale::registerBundleFonts(inkvale::textStampFonts());
    inkvale::adoptPrimaryScreenScale();
    inkvale::isPad();
    inkvale::installButtonAlphaRule(app);
    inkvale::defineStoryboards();

    inkvale::AppDelegate delegate;
    // Something the person should know about their drawings, told in the drawing screen's
    // alert; until that screen is up, it waits.
    std::function<void(const QString&)> tell = [&delegate, &tell](const QString& message) {
        SketchPadVC* screen = drawingScreen(delegate);
        if (screen && screen->isViewLoaded() && screen->view()->isVisible()) return screen->showAlert(message);
        QTimer::singleShot(kAlertRetryMs, qApp, [&tell, message] { tell(message); });
    };
    // Told once the drawing screen is up, so the alert sits over it.
    QStringList early;
    auto tellLater = [&early](const QString& message) { early << message; };

    // Every drawing is kept in the library; the open one is autosaved by the keeper. A library
    // that cannot be kept (its folder cannot be made or written) leaves the app drawing as
    // ever, with nothing kept; the person is told once.
    DrawingLibrary library;
    std::unique_ptr<DrawingKeeper> keeper;
    try {
        library.load();
        // `inkvale FILE.inkvale` adds a copy of the file to the gallery and opens it.
        for (const QString& file : files) {
            try {
                library.setOpenID(library.importFile(file).id);
            } catch (const DrawingLibraryError& error) {
                tellLater(error.message());
            }
        }
        keeper = std::make_unique<DrawingKeeper>();
        attachKeeper(library, *keeper);
        DrawingLibrary::install(&library);
        DrawingKeeper::install(keeper.get());
        keeper->preload();  // the kept drawing is read while the splash shows
        QObject::connect(keeper.get(), &DrawingKeeper::problem, &app, tell);
    } catch (const std::exception& error) {
        DrawingKeeper::install(nullptr);
        DrawingLibrary::install(nullptr);
        keeper.reset();
        const QString message =
            QStringLiteral("Inkvale cannot keep your drawings. %1 You can draw and save pictures with Save, but the drawing is "
                           "lost when Inkvale quits.")
                .arg(QString::fromStdString(error.what()));
        platform::log(message.toStdString());
        DrawingLibrary::setUnavailableReason(message);
        tellLater(message);
    }
    QTimer::singleShot(1500, &app, [&early, tell] {
        for (const QString& message : std::as_const(early)) tell(message);
    });

    delegate.launch();
    // Closing the window writes the open drawing first; it stays open while that fails.
    std::unique_ptr<inkvale::QuitGuard> quitGuard;
    if (keeper) {
        quitGuard = std::make_unique<inkvale::QuitGuard>(*keeper);
        quitGuard->watch(delegate.window.get(), [&delegate] { return delegate.window->rootViewController(); });
    }
    // A later launch's files are added and opened here, and the window comes to the front.
    QObject::connect(&single, &inkvale::SingleInstance::requested, &app, [&](const QStringList& requested) {
        QString last;
        for (const QString& file : requested) {
            if (!DrawingLibrary::installed()) {
                tell(QStringLiteral("\"%1\" could not be opened: %2").arg(QFileInfo(file).fileName(), DrawingLibrary::unavailableReason()));
                break;
            }
            try {
                last = library.importFile(file).id;
            } catch (const DrawingLibraryError& error) {
                tell(error.message());
            }
        }
        if (QWidget* window = delegate.window.get()) {
            if (window->isMinimized()) window->showNormal();
            window->show();
            window->raise();
            window->activateWindow();
        }
        if (last.isEmpty()) return;
        if (SketchPadVC* screen = drawingScreen(delegate)) screen->openFromOutside(last);
        else if (keeper) {
            // Still starting: it opens as the kept drawing.
            library.setOpenID(last);
            keeper->setFilePath(library.drawing(last)->filePath);
            keeper->setTitle(library.drawing(last)->title);
        }
    });
    app.exec();
    return 0;
}
