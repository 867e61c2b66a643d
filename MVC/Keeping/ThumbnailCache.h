#pragma once
// Thumbnails of the library's drawings, kept as PNGs in the library's thumbnail folder with
// the changed time of the drawing file they were made from, and made again when missing or
// of another time. Reading, decoding, scaling and
// writing run on a worker thread; only the replay of the record at the thumbnail's scale
// runs on the GUI thread (the engine's), one drawing per turn of the event loop. The most
// recent request goes first, so the tiles on screen come before the ones scrolled past.
#include "DrawingLibrary.h"

#include <QFutureWatcher>
#include <QImage>
#include <QObject>

#include <deque>
#include <memory>

struct DrawingRecord;

class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kPixelWidth = 320;  // the picture's longer side

    explicit ThumbnailCache(DrawingLibrary& library, QObject* parent = nullptr);
    ~ThumbnailCache() override;

    // Asks for the drawing's thumbnail; thumbnailReady, thumbnailFailed or unreadable follows.
    // A request already waiting moves to the front.
    void request(const QString& id);
    // Forgets every request not yet started.
    void cancelPending();
    bool isIdle() const { return queue_.empty() && !busy_; }

signals:
    void thumbnailReady(const QString& id, const QImage& image);
    // The drawing's file could not be read; the library marks it unreadable too.
    void unreadable(const QString& id);
    // The file was read but no picture of it could be made (the drawing is not unreadable).
    void thumbnailFailed(const QString& id);

private:
    struct Job;
    void next();
    void loaded();
    void rendered();

    DrawingLibrary& library_;
    std::deque<QString> queue_;
    bool busy_ = false;
    std::shared_ptr<Job> job_;
    QFutureWatcher<void> loader_;
    QFutureWatcher<void> writer_;
};
