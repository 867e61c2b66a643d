#pragma once
// The drawings a person keeps: one drawing file per drawing in `<data>/drawings/`, named by
// a stable id (`<id>.inkvale`), with its title, creation time and canvas size beside it
// (`<id>.json`) and, once it was open when the app quit, a picture of its screen
// (`<id>.screen`); the changed time is the drawing file's own. Thumbnails live in
// `<data>/drawings-thumbnails/`. The id of the open drawing is kept in
// `drawings/open-drawing`. Every write goes through QSaveFile or an atomic rename.
//
// A file in the folder that is not a drawing file (or whose side file is missing or
// damaged) is still listed: without a side file it gets a title of its own, and one whose
// content cannot be read is marked unreadable, titled "Unreadable: <file name>" and can be
// deleted. GUI thread.
#include "Canvas.h"  // PaperSize

#include <QDateTime>
#include <QObject>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

// Something the library could not do, in words a person can act on.
class DrawingLibraryError : public std::runtime_error {
public:
    explicit DrawingLibraryError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// A drawing that was to go to the trash cannot (there is none for its file); it is still there.
class TrashUnavailable : public DrawingLibraryError {
public:
    using DrawingLibraryError::DrawingLibraryError;
};

struct DrawingEntry {
    QString id;
    QString title;  // as the person named it; see displayTitle()
    QDateTime created;
    QDateTime changed;
    QSizeF size;  // of the canvas it was drawn on, in points; empty when not known
    QString filePath;
    bool unreadable = false;

    QString fileName() const;
    // The title, or "Unreadable: <file name>" for a file that cannot be read.
    QString displayTitle() const;
};

class DrawingLibrary : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kFolderName = "drawings";
    static constexpr const char* kThumbnailFolderName = "drawings-thumbnails";
    static constexpr const char* kOpenDrawingFileName = "open-drawing";
    static constexpr const char* kSuffix = ".inkvale";
    // The single drawing file kept before there were many drawings.
    static constexpr const char* kLegacyFileName = "drawing.inkvale";

    // The library in `dataFolder` (the app's AppDataLocation when empty). Call load().
    explicit DrawingLibrary(QString dataFolder = {}, QObject* parent = nullptr);

    // The library the app installed, or nothing.
    static DrawingLibrary* installed();
    static void install(DrawingLibrary* library);

    QString folder() const;
    QString thumbnailFolder() const;

    // Moves the single drawing of earlier versions in as the first drawing (once; the move
    // is a rename), then reads the folder. Throws DrawingLibraryError, naming the folder and
    // why, when the folder cannot be made or written.
    void load();

    // New drawings get random ids from the system's entropy source; a test may give its own.
    // Empty: the random ones again.
    static void setIDSource(std::function<QString()> source);
    static constexpr int kIDAttempts = 16;  // ids tried before giving up on adding a drawing

    // Why the app keeps no library this run (told once at start), or nothing.
    static QString unavailableReason();
    static void setUnavailableReason(const QString& reason);

    // Every drawing, most recently changed first.
    const std::vector<DrawingEntry>& drawings() const { return drawings_; }
    std::optional<DrawingEntry> drawing(const QString& id) const;

    // The open drawing's id; the most recent drawing when none was kept, a new one when the
    // library is empty.
    QString openID();
    void setOpenID(const QString& id);
    // The open drawing's id as far as it is known, without choosing or making one.
    QString knownOpenID() const { return openID_; }

    // "Drawing N" with N above every number a drawing of this library was ever given (a
    // deleted drawing's number is not given again) and above every "Drawing N" title in use.
    QString nextTitle() const;
    // `wanted` when no drawing has that title, else "wanted (2)", "wanted (3)", … the first free.
    QString freeTitle(const QString& wanted) const;

    // A new, empty drawing (its file written at once, never over another file) on `paper`
    // (pixels) drawn at `contentScale` pixels a point; without a paper the screen it is first
    // opened on decides. Throws DrawingLibraryError.
    DrawingEntry create(QString title = {}, std::optional<PaperSize> paper = std::nullopt, double contentScale = 1);
    // A copy of the drawing's file under a new id, titled "<title> copy" (made free).
    DrawingEntry duplicate(const QString& id);
    // Empty and whitespace-only titles are refused (DrawingLibraryError).
    void rename(const QString& id, const QString& title);
    // Whether the drawing's file can go to the desktop's trash (there is a trash folder for
    // its file system that is there or can be made). remove() checks again.
    bool canMoveToTrash(const QString& id) const;
    enum class Removal { toTrashElseForGood, toTrash, forGood };
    // Moves the drawing to the desktop's trash or removes it for good; its side file, picture
    // and thumbnail go too. With toTrash, a drawing that cannot go to the trash throws
    // TrashUnavailable and stays. Other failures throw DrawingLibraryError.
    void remove(const QString& id, Removal how = Removal::toTrashElseForGood);
    // Adds a copy of the drawing file at `path` after reading it whole, titled after the file's
    // name (made free with freeTitle); a damaged or foreign file is refused with a message
    // naming it, and nothing changes. An OpenRaster image (.ora) or a PNG or JPEG picture
    // becomes a new drawing of its layers (LayeredFiles.h).
    DrawingEntry importFile(const QString& path);
    // Writes a copy of the drawing's file to `path` atomically.
    void exportFile(const QString& id, const QString& path) const;

    // The drawing's file was written: its changed time and canvas size are read again.
    void noteSaved(const QString& id, QSizeF canvasSize);
    // The drawing's content could not be read.
    void markUnreadable(const QString& id);

signals:
    void drawingsChanged();
    // Another drawing is the open one.
    void openDrawingChanged(const QString& id);

private:
    static QStringList trashFolders(const QString& path);
    void migrate();
    void scan();
    void sort();
    DrawingEntry* find(const QString& id);
    DrawingEntry addFile(const QByteArray& bytes, const QString& title, QSizeF size);
    void writeSideFile(const DrawingEntry& entry) const;
    QString sideFilePath(const QString& id) const;
    // Remembers the number of a "Drawing N" title given, so that it is not given again.
    void noteNumberGiven(const QString& title);

    QString dataFolder_;
    int lastNumber_ = 0;  // the highest "Drawing N" ever given (kept in the folder)
    std::vector<DrawingEntry> drawings_;
    QString openID_;
};
