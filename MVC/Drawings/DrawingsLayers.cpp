// The "Drawings" screen's layered export: "Export layers" writes the drawing's layers as an
// OpenRaster image through the same save flow as "Export picture" (the open drawing saved
// first, progress after half a second, written atomically on a worker).
#include "DrawingsVC.h"

#include "DrawingFile.h"
#include "Keeping/DrawingKeeper.h"
#include "Keeping/LayeredFiles.h"
#include "ui/AlertController.h"
#include "ui/Window.h"
#include "core/Log.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent>

using namespace inkvale;

namespace {

// A Documents folder that is unset or missing on disk gives way to the home folder, so the dialog
// starts somewhere that exists.
QString documentsFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder.isEmpty() || !QFileInfo(folder).isDir() ? QDir::homePath() : folder;
}

// "<title>.ora" with no path separators or characters desktops refuse.
QString layersFileName(const QString& title) {
    QString name = title;
    // Each refused character becomes one dash: "a/b: c" turns into "a-b- c".
    name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]")), QStringLiteral("-"));
    name = name.trimmed();
    // Trimming came first, so a title of spaces counts as empty and gives "Drawing.ora". A leading
    // dot would hide the file on Unix desktops: ".notes" becomes "Drawing.notes.ora".
    if (name.isEmpty() || name.startsWith('.')) name.prepend(QStringLiteral("Drawing"));
    return name + QStringLiteral(".ora");
}

}  // namespace

void DrawingsVC::askExportLayers(const QString& id) {
    const auto entry = library_.drawing(id);
    if (!entry) return;
    openFileDialog(QStringLiteral("Export layers"), documentsFolder(), layersFileName(entry->title),
                   QStringLiteral("OpenRaster images (*.ora)"), true, [this, id](const QStringList& paths) {
                       // The export can outlast this screen, hence the QPointer: a failure is told
                       // here while the screen lives, otherwise over whichever window is key.
                       exportLayers(id, paths.front(), [screen = QPointer<DrawingsVC>(this)](const QString& why) {
                           if (why.isEmpty()) return;
                           if (screen) screen->alert(QStringLiteral("Layers not exported"), why);
                           else tellOverWindow(QStringLiteral("Layers not exported"), why);
                       });
                   });
}

// A start that fails has already arranged its own answer in beginExport; after that, every way out
// goes through finish, which removes the progress dialog and answers done.
void DrawingsVC::exportLayers(const QString& id, const QString& path, std::function<void(const QString&)> done) {
    auto start = beginExport(id, QStringLiteral("Exporting the layers of \u201c%1\u201d\u2026"), std::move(done));
    if (!start) return;
    const DrawingRecord& record = *start->record;
    const DrawingEntry* entry = &start->entry;
    auto& progress = start->progress;
    auto finish = start->finish;
    // Shared with the worker, which still reads the layers after this function has returned.
    auto layered = std::make_shared<LayeredPicture>();
    try {
        *layered = layersOfDrawing(record, entry->size);
    } catch (const std::exception& error) {
        return finish(QString::fromStdString(error.what()));
    }
    progress->setValue(2);

    // Owned by the application, so closing the screen does not cut the write short. The signal is
    // connected before setFuture, so a quick finish is not missed.
    auto* writer = new QFutureWatcher<QString>(qApp);
    connect(writer, &QFutureWatcher<QString>::finished, qApp, [writer, finish, path] {
        const QString why = writer->result();
        writer->deleteLater();
        finish(why.isEmpty() ? QString() : QStringLiteral("“%1” could not be written (%2).").arg(QFileInfo(path).fileName(), why));
    });
    writer->setFuture(QtConcurrent::run([layered, path] {
        // A failure crosses back from the worker as text, and an empty string means the file was
        // written.
        try {
            writeOpenRaster(QFile::encodeName(path).toStdString(), layered->image, layered->merged);
        } catch (const std::exception& error) {
            return QString::fromStdString(error.what());
        }
        return QString();
    }));
}
