/*
 * Moves the keeper and the library from one open drawing to another and keeps the two in step. A
 * switch looks the entry up, reads and decodes its file, hands the record to the keeper and only
 * then tells the library which drawing is open, so a failure on the way leaves the remembered id
 * alone. makeDrawing ends in that same switch, while attachKeeper sets up the first drawing and
 * passes later saves on to the library.
 */
#include "DrawingSwitch.h"

#include "DrawingFile.h"
#include "ScreenPicture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString switchToDrawing(DrawingLibrary& library, DrawingKeeper& keeper, const QString& id) {
    const auto entry = library.drawing(id);
    if (!entry) return QStringLiteral("That drawing is no longer there.");
    if (entry->filePath == keeper.filePath()) {
        library.setOpenID(id);
        return {};
    }
    DrawingRecord record;
    std::vector<uint8_t> bytes;
    // The file is read and decoded in full before the keeper is touched, so a damaged one cannot
    // disturb the open drawing.
    try {
        bytes = readDrawingFile(entry->filePath.toStdString());
        record = decodeDrawing(bytes);
    } catch (const std::exception& error) {  // a damaged file, or one too large to hold
        library.markUnreadable(id);
        return QStringLiteral("\u201c%1\u201d could not be opened. %2").arg(entry->title, QString::fromStdString(error.what()));
    }
    try {
        // A failure here does not mark the drawing unreadable, because its file has already
        // decoded.
        if (QString why = keeper.switchTo(entry->filePath, record, drawingFileHash(bytes)); !why.isEmpty())
            return QStringLiteral("The open drawing could not be saved, so it stays open (%1).").arg(why);
    } catch (const std::exception& error) {
        return QStringLiteral("\u201c%1\u201d could not be opened. %2").arg(entry->title, QString::fromStdString(error.what()));
    }
    keeper.setTitle(entry->title);
    library.setOpenID(id);
    return {};
}

QString makeDrawing(DrawingLibrary& library, DrawingKeeper* keeper, PaperSize paper, double contentScale) {
    // The open drawing is saved first: when it cannot be, nothing is made.
    if (keeper)
        if (const QString why = keeper->flush(); !why.isEmpty())
            return QStringLiteral("The open drawing could not be saved, so it stays open (%1).").arg(why);
    try {
        const QString id = library.create({}, paper, contentScale).id;
        if (keeper) return switchToDrawing(library, *keeper, id);
        library.setOpenID(id);
        return {};
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    }
}

void attachKeeper(DrawingLibrary& library, DrawingKeeper& keeper) {
    const auto open = library.drawing(library.openID());
    if (open) {
        keeper.setFilePath(open->filePath);
        keeper.setTitle(open->title);
    }
    // Only the open drawing keeps a picture of its screen.
    const QDir folder(library.folder());
    // Without an open drawing, all the screen pictures in the folder go.
    for (const QString& name : folder.entryList({QStringLiteral("*.screen")}, QDir::Files))
        if (!open || QFileInfo(folder.filePath(name)).absoluteFilePath() != QFileInfo(screenPicturePath(open->filePath)).absoluteFilePath())
            QFile::remove(folder.filePath(name));
    // Booked to the drawing that was written, which may no longer be the open one.
    QObject::connect(&keeper, &DrawingKeeper::saved, &library, [&library, &keeper](const QString& path) {
        for (const auto& entry : library.drawings())
            if (entry.filePath == path) {
                // The keeper's canvas size belongs to the drawing it holds now; for a save of one
                // already left, an empty size is passed instead of the wrong one.
                library.noteSaved(entry.id, path == keeper.filePath() ? keeper.canvasSize() : QSizeF());
                return;
            }
    });
}
