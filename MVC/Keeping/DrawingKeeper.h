#pragma once
// Keeps the drawing between launches: restores the kept drawing into the canvas once, then
// saves the canvas's record shortly after every change (a finished stroke, a stamp, a
// clear, an undo or redo). The record is taken on the GUI thread (cheap: closed strokes
// are shared, not copied); encoding and writing run on a worker thread, and the file is
// replaced atomically. A drawing that cannot be read back is set aside, never overwritten.
// A change stays unsaved until a write of it reached the disk: a failed write is tried
// again at the next change, every kRetryMilliseconds, and by flush() before a switch, an
// export or quitting, which do not go on while it fails.
// When the app quits, a picture of the screen is kept beside the file (ScreenPicture), so
// that the next opening shows it at once instead of redrawing.
#include "DrawingFile.h"
#include "ScreenPicture.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class Brush;
class Canvas;
class DataObserver;

class DrawingKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr int kSaveDelayMilliseconds = 400;  // after the last change
    static constexpr int kRetryMilliseconds = 5000;     // after a failed write
    static constexpr const char* kFileName = "drawing.inkvale";

    // Keeps the drawing in `folder`; the app's data folder (AppDataLocation) when empty.
    explicit DrawingKeeper(QString folder = {}, QObject* parent = nullptr);
    // Waits for a write in flight.
    ~DrawingKeeper() override;

    // The keeper the drawing screen hands its canvas to; nothing unless the app installed one.
    static DrawingKeeper* installed();
    static void install(DrawingKeeper* keeper);

    QString filePath() const { return filePath_; }
    // Keeps the drawing in this file from now on (before keep(): the file restored then).
    void setFilePath(const QString& path) { filePath_ = path; }
    // The title the person knows the kept drawing by, for messages about it (the file's name
    // stands for it when there is none).
    void setTitle(const QString& title) { title_ = title; }

    // Switches the canvas to another drawing: the open one is written first, at once, then the
    // record (read from `path`, whose bytes hash to `fileHash` when known) replaces the
    // canvas's, and `path` is kept from then on; what only the drawing left used (its
    // textures, brushes and kept screen picture) is let go. Writing the open drawing can fail:
    // then nothing switches and the reason is returned. Throws DrawingFileError when the
    // record cannot be shown (the open drawing, saved, stays).
    QString switchTo(const QString& path, const DrawingRecord& record, const QByteArray& fileHash = {});

    // The kept canvas's size in points; empty without a canvas.
    QSizeF canvasSize() const;

    // Starts reading and decoding the kept drawing on a worker thread, so that it is done
    // while the launch shows the splash; keep() then restores what was read, waiting for the
    // rest if need be.
    void preload();
    // Restores the kept drawing into the canvas (the first time only) and keeps the canvas's
    // drawing from then on. An unreadable file is moved aside; problem() tells why and the
    // canvas stays blank.
    void keep(const std::shared_ptr<Canvas>& canvas);
    // Writes an unsaved change now, on this thread, after any write in flight. Returns why
    // the write failed, or nothing.
    QString flush();
    // For quitting (the app's aboutToQuit): closes an open element, flushes, and keeps a
    // picture of the screen beside the file when it shows exactly the record kept. Returns
    // why the write failed, or nothing.
    QString quit();
    // Whether the last opening showed the picture kept beside the file instead of redrawing.
    bool openedFromPicture() const { return openedFromPicture_; }

    // Nothing being written and no save due soon (a failed write waits for its retry).
    bool isIdle() const;
    // A change that is not in the file yet (not written, or its write failed).
    bool hasUnsavedChanges() const { return changes_ != savedChanges_; }
    // GUI-thread time of the last autosave: taking the record and handing it to the worker.
    double lastGuiMilliseconds() const { return lastGuiMilliseconds_; }

signals:
    // Something the person should know: the kept drawing could not be opened, or the
    // drawing cannot be saved (said once until a save succeeds again).
    void problem(const QString& message);
    // A save of the drawing file at `path` reached the disk (the drawing written, which may
    // no longer be the open one).
    void saved(const QString& path);
    // How far opening a drawing has come, from 0 (it begins) to 1 (it is shown), a few times a
    // second while it runs on this thread: the kept one at start and one switched to.
    void opening(double fraction);

private:
    // A kept drawing as read on a worker: its record, or why it cannot be opened; the hash of
    // its bytes, and the picture kept beside it when that is of these bytes.
    struct Opened {
        std::optional<DrawingRecord> record;
        QString error;
        QByteArray hash;
        std::optional<ScreenPicture> picture;
        std::optional<PaperSize> keptScreen;  // the size of the picture kept beside it, of these bytes or not
    };
    static Opened open(const QString& path);
    // A file write on the worker: why it failed (or nothing) and the hash of the bytes written;
    // the file and the count of changes it holds.
    struct Written {
        QString error;
        QByteArray hash;
        QString path;
        uint64_t changes = 0;
    };
    static Written writeRecord(const DrawingRecord& record, const QString& path);
    // Restores the record into the canvas on its paper (an older drawing's from `keptScreen` and
    // what it holds), showing the picture instead of a redraw when it is of this record and the
    // canvas's screen. True when the drawing had no paper of its own and got one: it is saved
    // with it.
    bool restoreInto(Canvas& canvas, const DrawingRecord& record, const std::optional<ScreenPicture>& picture,
                     std::optional<PaperSize> keptScreen);
    // Keeps a picture of the screen beside the file when nothing is unsaved and the screen
    // shows exactly the record in it; removes a picture that no longer is of the file.
    void keepPicture();
    // Makes, a few milliseconds at a time while the app is idle, the history behind a picture
    // shown at opening (the strokes' dots and the pictures an undo starts from).
    void makeHistoryAhead();
    void startHistory(Canvas& canvas);
    // After a switch: lets go of the brushes the drawing left brought and of every texture
    // that neither the open record nor a brush still registered names.
    void releaseLeft(Canvas& canvas, const std::vector<std::shared_ptr<Brush>>& leftBrushes);
    void stopHistory();

    void changed();
    void save();
    // Books the result of the write in flight, once it is done (to the file it wrote).
    void collect();
    void book(const Written& written);
    void tellFailure(const QString& why);
    void restore(Canvas& canvas);
    // Moves the unreadable file to a name of its own; the new name, or nothing.
    QString setAside();

    QString folder_;
    QString filePath_;
    QString title_;
    std::weak_ptr<Canvas> canvas_;
    std::shared_ptr<DataObserver> observer_;
    DrawingRecordCache cache_;
    QTimer timer_;
    QFutureWatcher<Written> writer_;
    QFuture<Opened> preloaded_;  // of preloadedPath_, while preloading_
    QString preloadedPath_;
    bool preloading_ = false;
    QTimer retry_;
    bool collecting_ = false;   // a write was handed to writer_ and its result not booked
    uint64_t changes_ = 0;      // changes made to the open drawing
    uint64_t savedChanges_ = 0; // of them, those in its file
    bool reported_ = false;  // the current save failure was told
    bool disabled_ = false;  // the unreadable file could not be set aside: never write over it
    bool switching_ = false;  // the record being replaced by another drawing's: not a change
    double lastGuiMilliseconds_ = 0;
    QByteArray fileHash_;  // of the file as last read or written: empty when not known
    bool openedFromPicture_ = false;
    QTimer historyTimer_;
};
