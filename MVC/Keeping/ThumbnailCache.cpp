#include "ThumbnailCache.h"

#include "DrawingFile.h"
#include "DrawingPicture.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>
#include <QtConcurrent>

struct ThumbnailCache::Job {
    QString id;
    QString drawingPath;
    QString thumbnailPath;
    QSizeF canvasSize;
    QDateTime drawingTime;                  // of the drawing file, read before its bytes
    QImage image;                           // the thumbnail, once there is one
    std::optional<DrawingRecord> record;    // decoded when the thumbnail must be made
    bool failed = false;                    // the drawing file cannot be read
};

ThumbnailCache::ThumbnailCache(DrawingLibrary& library, QObject* parent) : QObject(parent), library_(library) {
    connect(&loader_, &QFutureWatcher<void>::finished, this, &ThumbnailCache::loaded);
    connect(&writer_, &QFutureWatcher<void>::finished, this, &ThumbnailCache::rendered);
}

ThumbnailCache::~ThumbnailCache() {
    loader_.waitForFinished();
    writer_.waitForFinished();
}

void ThumbnailCache::request(const QString& id) {
    std::erase(queue_, id);
    queue_.push_front(id);
    if (!busy_) QTimer::singleShot(0, this, &ThumbnailCache::next);
}

void ThumbnailCache::cancelPending() { queue_.clear(); }

void ThumbnailCache::next() {
    if (busy_) return;
    while (!queue_.empty()) {
        const QString id = queue_.front();
        queue_.pop_front();
        const auto entry = library_.drawing(id);
        if (!entry) continue;
        if (entry->unreadable) {
            emit unreadable(id);
            continue;
        }
        busy_ = true;
        job_ = std::make_shared<Job>();
        job_->id = id;
        job_->drawingPath = entry->filePath;
        job_->thumbnailPath = QDir(library_.thumbnailFolder()).filePath(id + ".png");
        job_->canvasSize = entry->size;
        // Worker: the cached picture when it carries the drawing's time, else the record. The
        // time is read before the bytes, so a thumbnail never carries a time newer than what
        // it shows.
        loader_.setFuture(QtConcurrent::run([job = job_] {
            job->drawingTime = QFileInfo(job->drawingPath).lastModified();
            const QFileInfo thumbnail(job->thumbnailPath);
            if (thumbnail.exists() && thumbnail.lastModified() == job->drawingTime) {
                job->image.load(job->thumbnailPath, "PNG");
                if (!job->image.isNull()) return;
            }
            try {
                job->record = decodeDrawing(readDrawingFile(job->drawingPath.toStdString()));
            } catch (const std::exception&) {  // a damaged file, or one too large to hold
                job->failed = true;
            }
        }));
        return;
    }
}

void ThumbnailCache::loaded() {
    auto job = job_;
    // No picture and no record: the worker stopped on something other than a refusal.
    if (job->failed || (job->image.isNull() && !job->record)) {
        busy_ = false;
        library_.markUnreadable(job->id);
        emit unreadable(job->id);
        QTimer::singleShot(0, this, &ThumbnailCache::next);
        return;
    }
    if (!job->image.isNull()) {
        busy_ = false;
        emit thumbnailReady(job->id, job->image);
        QTimer::singleShot(0, this, &ThumbnailCache::next);
        return;
    }
    // GUI thread: the record replayed at the thumbnail's scale.
    std::optional<QImage> picture;
    try {
        const QSizeF extent = drawingExtent(*job->record, job->canvasSize);
        picture = renderDrawing(*job->record, extent, kPixelWidth / std::max(extent.width(), extent.height()));
    } catch (const std::exception&) {
        picture.reset();
    }
    job->record.reset();
    if (!picture) {
        // The file reads: only its picture could not be made. The drawing stays as it is.
        busy_ = false;
        emit thumbnailFailed(job->id);
        QTimer::singleShot(0, this, &ThumbnailCache::next);
        return;
    }
    job->image = *picture;
    emit thumbnailReady(job->id, job->image);
    // Worker: the PNG written for next time.
    writer_.setFuture(QtConcurrent::run([job] {
        QDir().mkpath(QFileInfo(job->thumbnailPath).absolutePath());
        QSaveFile file(job->thumbnailPath);
        if (!file.open(QIODevice::WriteOnly) || !job->image.save(&file, "PNG") || !file.commit()) return;
        // The thumbnail carries the time of the drawing it was made from.
        QFile written(job->thumbnailPath);
        if (!written.open(QIODevice::ReadWrite) || !written.setFileTime(job->drawingTime, QFileDevice::FileModificationTime))
            QFile::remove(job->thumbnailPath);
    }));
}

void ThumbnailCache::rendered() {
    busy_ = false;
    next();
}
