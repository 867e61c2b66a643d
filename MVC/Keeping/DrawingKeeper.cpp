#include "DrawingKeeper.h"

#include "Canvas.h"
#include "Chartlet.h"
#include "LineStrip.h"
#include "Observers.h"
#include "Paper.h"
#include "core/Log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent>

#include <chrono>
#include <functional>
#include <unordered_set>
#include <utility>

namespace {

DrawingKeeper* installedKeeper = nullptr;

// The history behind a picture the screen showed at opening is made in slices of at most
// this much GUI-thread time, this often while the app is idle, so that painting stays live.
constexpr auto kHistorySlice = std::chrono::milliseconds(4);
constexpr int kHistoryIntervalMs = 12;

QString cannotSave(const QString& why) {
    return QStringLiteral("Inkvale cannot save your drawing (%1). It stays open and Inkvale keeps trying; make room or fix the "
                          "folder before you quit.")
        .arg(why);
}

}  // namespace

// Encodes the record and replaces the file with it (QSaveFile: a complete new file or the
// old one). Any thread.
DrawingKeeper::Written DrawingKeeper::writeRecord(const DrawingRecord& record, const QString& path) {
    std::vector<uint8_t> bytes;
    try {
        bytes = encodeDrawing(record);
    } catch (const std::exception& error) {
        return {QString::fromStdString(error.what()), {}, {}, 0};
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {file.errorString(), {}, {}, 0};
    if (file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size())) {
        const QString why = file.errorString();
        file.cancelWriting();
        return {why, {}, {}, 0};
    }
    if (!file.commit()) return {file.errorString(), {}, {}, 0};
    return {{}, drawingFileHash(bytes), {}, 0};
}

DrawingKeeper::DrawingKeeper(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {
    if (folder_.isEmpty()) folder_ = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    filePath_ = QDir(folder_).filePath(kFileName);
    timer_.setSingleShot(true);
    timer_.setInterval(kSaveDelayMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &DrawingKeeper::save);
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMilliseconds);
    connect(&retry_, &QTimer::timeout, this, &DrawingKeeper::save);
    connect(&writer_, &QFutureWatcher<Written>::finished, this, &DrawingKeeper::collect);
    historyTimer_.setInterval(kHistoryIntervalMs);
    connect(&historyTimer_, &QTimer::timeout, this, &DrawingKeeper::makeHistoryAhead);
    if (auto* app = QCoreApplication::instance()) connect(app, &QCoreApplication::aboutToQuit, this, &DrawingKeeper::quit);
}

DrawingKeeper::~DrawingKeeper() {
    stopHistory();
    writer_.waitForFinished();
    if (installedKeeper == this) installedKeeper = nullptr;
}

DrawingKeeper* DrawingKeeper::installed() { return installedKeeper; }
void DrawingKeeper::install(DrawingKeeper* keeper) { installedKeeper = keeper; }

QSizeF DrawingKeeper::canvasSize() const {
    auto canvas = canvas_.lock();
    if (!canvas) return {};
    const CGSize size = canvas->size();
    return {size.width, size.height};
}

QString DrawingKeeper::switchTo(const QString& path, const DrawingRecord& record, const QByteArray& fileHash) {
    if (auto canvas = canvas_.lock()) canvas->data().closeCurrentElement();
    if (auto why = flush(); !why.isEmpty()) return why;
    auto canvas = canvas_.lock();
    bool migrated = false;
    if (canvas) {
        // The brushes the drawing left brought with it: nothing paints with them once it is gone.
        std::vector<std::shared_ptr<Brush>> leftBrushes;
        for (const auto& brush : canvas->registeredBrushes())
            if (brush->fromDrawing) leftBrushes.push_back(brush);
        switching_ = true;
        try {
            std::optional<ScreenPicture> picture;
            std::optional<PaperSize> keptScreen;
            if (!fileHash.isEmpty() || !record.paper)
                if (auto kept = readScreenPicture(screenPicturePath(path))) {
                    keptScreen = PaperSize{kept->key.width, kept->key.height};
                    if (!fileHash.isEmpty() && kept->recordHash == fileHash) picture = std::move(kept);
                }
            migrated = restoreInto(*canvas, record, picture, keptScreen);
        } catch (const std::exception& error) {
            switching_ = false;
            emit opening(1);
            if (dynamic_cast<const DrawingFileError*>(&error)) throw;
            throw DrawingFileError(error.what());
        }
        switching_ = false;
        releaseLeft(*canvas, leftBrushes);
    }
    // The drawing left is written whole: a picture of it would only go stale.
    if (!disabled_) QFile::remove(screenPicturePath(filePath_));
    filePath_ = path;
    fileHash_ = fileHash;
    cache_ = DrawingRecordCache{};
    cache_.remember(record);
    savedChanges_ = changes_;
    retry_.stop();
    reported_ = false;
    disabled_ = false;
    if (migrated) changed();  // kept from now on with its paper
    return {};
}

namespace {

// The ids of the textures the elements name: their stamps', and their strokes' brushes'.
void collectTextures(const std::vector<CanvasData::Element>& elements, std::unordered_set<std::string>& ids) {
    for (const auto& element : elements) {
        if (auto* stamp = dynamic_cast<const Chartlet*>(element.get())) {
            ids.insert(stamp->textureID);
        } else if (auto* group = dynamic_cast<const ElementGroup<Chartlet>*>(element.get())) {
            for (const auto& member : group->elements) ids.insert(member->textureID);
        } else if (auto* strip = dynamic_cast<const LineStrip*>(element.get())) {
            if (auto brush = strip->brush.lock(); brush && brush->textureID()) ids.insert(*brush->textureID());
        } else if (auto* steps = dynamic_cast<const LayerSteps*>(element.get())) {
            collectTextures(steps->steps, ids);  // layers brought in whole, with their pictures
        }
    }
}

}  // namespace

void DrawingKeeper::releaseLeft(Canvas& canvas, const std::vector<std::shared_ptr<Brush>>& leftBrushes) {
    for (const auto& brush : leftBrushes) canvas.unregisterBrush(brush);
    std::unordered_set<std::string> used;
    for (const auto& brush : canvas.registeredBrushes())
        if (brush->textureID()) used.insert(*brush->textureID());
    for (const auto* brush : {canvas.currentBrush().get(), canvas.defaultBrush().get()})
        if (brush && brush->textureID()) used.insert(*brush->textureID());
    const CanvasData& data = canvas.data();
    collectTextures(data.elements, used);
    collectTextures(data.undoArray, used);
    for (const auto& cleared : data.clearedElements) collectTextures(cleared, used);
    if (data.currentElement) collectTextures({data.currentElement}, used);
    std::vector<std::string> unused;
    for (const auto& texture : canvas.textures())
        if (!used.count(texture->id)) unused.push_back(texture->id);
    for (const auto& id : unused) canvas.unregisterTexture(id);
}

bool DrawingKeeper::isIdle() const {
    return !timer_.isActive() && !writer_.isRunning() && !collecting_ && (!hasUnsavedChanges() || retry_.isActive());
}

void DrawingKeeper::keep(const std::shared_ptr<Canvas>& canvas) {
    if (!canvas || canvas_.lock() == canvas) return;
    const bool first = canvas_.expired() && !observer_;
    canvas_ = canvas;
    if (first) restore(*canvas);
    observer_ = std::make_shared<RecordChangeObserver>([this] { changed(); });
    canvas->data().addDataObserver(observer_);
}

DrawingKeeper::Opened DrawingKeeper::open(const QString& path) {
    Opened opened;
    try {
        const std::vector<uint8_t> bytes = readDrawingFile(path.toStdString());
        opened.record = decodeDrawing(bytes);
        opened.hash = drawingFileHash(bytes);
    } catch (const DrawingFileError& error) {
        opened.error = QString::fromStdString(error.what());
        return opened;
    }
    if (auto picture = readScreenPicture(screenPicturePath(path))) {
        opened.keptScreen = PaperSize{picture->key.width, picture->key.height};
        if (picture->recordHash == opened.hash) opened.picture = std::move(picture);
    }
    return opened;
}

bool DrawingKeeper::restoreInto(Canvas& canvas, const DrawingRecord& record, const std::optional<ScreenPicture>& picture,
                                std::optional<PaperSize> keptScreen) {
    openedFromPicture_ = false;
    stopHistory();
    // The drawing on its paper; a blank one that says nothing of its size stays on the screen's.
    // The record shown now is not drawn again at the new size: the restore draws the new one.
    const auto paper = paperOf(record, keptScreen);
    const CGRect formerFrame = canvas.frame();
    const double formerScale = canvas.contentScaleFactor();
    if (paper) canvas.setPaper(*paper, paperScale(record, formerScale), false);
    std::shared_ptr<gpu::Texture> shown;
    const auto key = canvas.screenPictureKey();
    if (picture && key && picture->key == *key && picture->elements == record.elements.size() && !record.currentElement &&
        canvas.device()) {
        auto descriptor = gpu::TextureDescriptor::texture2D(canvas.colorPixelFormat(), key->width, key->height, false);
        descriptor.usage = gpu::TextureUsageShaderRead | gpu::TextureUsageRenderTarget;
        shown = canvas.device()->newTexture(descriptor);
        if (shown) shown->replaceRegion({0, 0, key->width, key->height}, 0, picture->pixels.data(), size_t(key->width) * 4);
    }
    auto self = std::static_pointer_cast<Canvas>(canvas.shared_from_this());
    try {
        restoreDrawing(self, record, [this](double fraction) { emit opening(fraction); }, shown);
    } catch (...) {
        // The drawing shown stays as it was, on its own paper.
        canvas.setContentScaleFactor(formerScale);
        canvas.setFrame(formerFrame);
        canvas.MetalView::layoutSubviews();
        throw;
    }
    openedFromPicture_ = bool(shown);
    if (openedFromPicture_) startHistory(canvas);
    return paper && !record.paper;
}

void DrawingKeeper::startHistory(Canvas& canvas) {
    historyTimer_.start();
    // Until the history is made, an undo can redraw the whole drawing: that finishes the
    // opening, and is told like it, so a long one shows the opening's progress.
    canvas.setRedrawProgress([this, told = false](size_t drawn, size_t total) mutable {
        if (drawn < total) {
            if (!told) emit opening(0);
            told = true;
            if (drawn > 0) emit opening(double(drawn) / double(total));
        } else if (told) {
            told = false;
            emit opening(1);
        }
    });
}

void DrawingKeeper::stopHistory() {
    historyTimer_.stop();
    if (auto canvas = canvas_.lock()) canvas->setRedrawProgress({});
}

void DrawingKeeper::preload() {
    if (preloading_ || !canvas_.expired() || !QFileInfo::exists(filePath())) return;
    preloadedPath_ = filePath();
    preloading_ = true;
    preloaded_ = QtConcurrent::run([path = preloadedPath_] { return open(path); });
}

void DrawingKeeper::restore(Canvas& canvas) {
    const QString path = filePath();
    const bool preloaded = std::exchange(preloading_, false) && preloadedPath_ == path;
    if (!QFileInfo::exists(path)) return;
    emit opening(0);  // reading and decoding count as the start
    Opened opened = preloaded ? preloaded_.takeResult() : open(path);
    preloaded_ = {};
    if (opened.record) {
        try {
            const bool migrated = restoreInto(canvas, *opened.record, opened.picture, opened.keptScreen);
            cache_.remember(*opened.record);
            fileHash_ = opened.hash;
            if (migrated) changed();  // kept from now on with its paper
        } catch (const DrawingFileError& error) {
            opened.error = QString::fromStdString(error.what());
        }
    }
    if (!opened.error.isEmpty()) {
        emit opening(1);
        const QString aside = setAside();
        QString message;
        if (!title_.isEmpty()) {
            // Told by the title the person gave it; the file set aside stays in its folder.
            message = QStringLiteral("\u201c%1\u201d could not be opened. %2").arg(title_, opened.error);
            if (aside.isEmpty()) {
                disabled_ = true;
                message += QStringLiteral(" Its file could not be moved aside either, so changes to it will not be kept.");
            } else {
                message += QStringLiteral(" Its file was kept as it was, in the drawings folder, and \u201c%1\u201d starts again on blank paper.").arg(title_);
            }
        } else {
            message = QStringLiteral("The drawing from last time could not be opened. %1").arg(opened.error);
            if (aside.isEmpty()) {
                disabled_ = true;
                message += QStringLiteral(" It could not be moved aside either, so this drawing will not be kept.");
            } else {
                message += QStringLiteral(" The file was kept as \"%1\" and a new drawing was started.").arg(aside);
            }
        }
        platform::log(message.toStdString());
        emit problem(message);
    }
}

QString DrawingKeeper::setAside() {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QFileInfo file(filePath());
    for (int n = 1; n < 100; ++n) {
        const QString name = QStringLiteral("%1-unreadable-%2%3.inkvale").arg(file.completeBaseName(), stamp, n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        const QString target = file.dir().filePath(name);
        if (QFileInfo::exists(target)) continue;
        // rename never replaces an existing file.
        if (QFile::rename(filePath(), target)) return target;
        if (!QFileInfo::exists(filePath())) return {};
    }
    return {};
}

void DrawingKeeper::changed() {
    if (switching_) return;
    ++changes_;
    if (!timer_.isActive()) timer_.start();
}

void DrawingKeeper::save() {
    auto canvas = canvas_.lock();
    if (!canvas || disabled_ || !hasUnsavedChanges()) return;
    if (writer_.isRunning() || collecting_) return;  // collect() schedules the next save
    // A stroke under way: its end is a change of its own and schedules the save.
    if (dynamic_cast<LineStrip*>(canvas->data().currentElement.get())) return;
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<const DrawingRecord> record;
    try {
        record = std::make_shared<const DrawingRecord>(recordDrawing(*canvas, &cache_));
    } catch (const DrawingFileError& error) {
        tellFailure(QString::fromStdString(error.what()));
        return;
    }
    retry_.stop();
    collecting_ = true;
    writer_.setFuture(QtConcurrent::run([record, path = filePath(), changes = changes_] {
        Written written = writeRecord(*record, path);
        written.path = path;
        written.changes = changes;
        return written;
    }));
    lastGuiMilliseconds_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void DrawingKeeper::collect() {
    if (!collecting_ || !writer_.isFinished()) return;
    collecting_ = false;
    book(writer_.future().result());
    if (hasUnsavedChanges() && !retry_.isActive() && !timer_.isActive()) timer_.start();
}

void DrawingKeeper::book(const Written& written) {
    // A write of a drawing no longer open only tells the library; the open one's state is
    // not touched.
    const bool open = written.path == filePath_;
    if (!written.error.isEmpty()) {
        if (!open) return;
        tellFailure(QStringLiteral("%1: %2").arg(written.path, written.error));
        return;
    }
    if (open) {
        savedChanges_ = std::max(savedChanges_, written.changes);
        // The file's hash stands for the canvas's record only when nothing changed since.
        fileHash_ = written.changes == changes_ ? written.hash : QByteArray();
        reported_ = false;
        retry_.stop();
    }
    emit saved(written.path);
}

// A write failed: the change stays unsaved and is tried again later; the person hears of it
// once until a write succeeds again.
void DrawingKeeper::tellFailure(const QString& why) {
    fileHash_.clear();
    retry_.start();
    if (reported_) return;
    reported_ = true;
    const QString message = cannotSave(why);
    platform::log(message.toStdString());
    emit problem(message);
}

QString DrawingKeeper::flush() {
    timer_.stop();
    writer_.waitForFinished();
    collect();
    auto canvas = canvas_.lock();
    if (!canvas || disabled_) return {};
    // An open stroke is closed into the record first, so nothing shown is left out.
    canvas->data().closeCurrentElement();
    timer_.stop();
    if (!hasUnsavedChanges()) return {};
    Written written;
    written.path = filePath();
    written.changes = changes_;
    fileHash_.clear();
    try {
        const Written done = writeRecord(recordDrawing(*canvas, &cache_), written.path);
        written.error = done.error;
        written.hash = done.hash;
    } catch (const DrawingFileError& error) {
        written.error = QString::fromStdString(error.what());
    }
    if (written.error.isEmpty()) {
        book(written);
    } else {
        // The caller tells the person; the change is tried again later all the same.
        platform::log(cannotSave(written.error).toStdString());
        retry_.start();
    }
    return written.error;
}

QString DrawingKeeper::quit() {
    if (auto canvas = canvas_.lock()) canvas->data().closeCurrentElement();
    const QString why = flush();
    if (why.isEmpty()) keepPicture();
    return why;
}

void DrawingKeeper::keepPicture() {
    auto canvas = canvas_.lock();
    if (!canvas || disabled_) return;
    const QString path = screenPicturePath(filePath());
    // Only a picture of exactly the file's record is kept; any other one is let go.
    std::shared_ptr<gpu::Texture> shown;
    if (!hasUnsavedChanges() && !writer_.isRunning() && !fileHash_.isEmpty() && !canvas->data().currentElement)
        shown = canvas->recordPicture();
    const auto key = canvas->screenPictureKey();
    if (!shown || !key) {
        QFile::remove(path);
        return;
    }
    ScreenPicture picture;
    picture.key = *key;
    picture.elements = canvas->data().elements.size();
    picture.recordHash = fileHash_;
    picture.pixels = shown->getBytes();
    if (const QString why = writeScreenPicture(path, picture); !why.isEmpty()) {
        // Only a shortcut: the next opening redraws instead.
        platform::log("Inkvale: the picture of the drawing was not kept (" + why.toStdString() + ")");
        QFile::remove(path);
    }
}

void DrawingKeeper::makeHistoryAhead() {
    auto canvas = canvas_.lock();
    if (!canvas || !canvas->makeHistoryPictures(kHistorySlice)) stopHistory();
}
