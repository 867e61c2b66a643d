#include "DrawingLibrary.h"

#include "LayeredFiles.h"

#include "DrawingFile.h"
#include "ScreenPicture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QUuid>

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>

namespace {

DrawingLibrary* installedLibrary = nullptr;

constexpr qint64 kMaxSideFileBytes = 64 * 1024;
// The highest number a "Drawing N" title of this library was given, as decimal text.
const QString kLastNumberFileName = QStringLiteral("last-drawing-number");

const QRegularExpression& numberedTitle() {
    static const QRegularExpression numbered(QStringLiteral("^Drawing (\\d{1,9})$"));
    return numbered;
}

// A random version 4 UUID from the system's entropy source (QRandomGenerator::system()).
QString randomID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

std::function<QString()>& idSource() {
    static std::function<QString()> source = randomID;
    return source;
}

// Writes the bytes through QSaveFile: the path holds the old file or the complete new one.
void writeAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw DrawingLibraryError(QStringLiteral("\"%1\" could not be written (%2).").arg(path, file.errorString()));
}

// Writes the bytes, complete and on the disk, to a new file at `path`, which is never replaced:
// false (and nothing written) when a file of that name is there already.
bool writeNewFile(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    QTemporaryFile file(target.dir().filePath(QStringLiteral(".new-XXXXXX")));
    auto fail = [&](const QString& why) {
        throw DrawingLibraryError(QStringLiteral("\"%1\" could not be written (%2).").arg(path, why));
    };
    if (!file.open()) fail(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush()) fail(file.errorString());
    if (::fsync(file.handle()) != 0) fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (target.exists()) return false;
    // A rename that never replaces: it fails when the name was taken meanwhile.
    if (!file.rename(path)) {
        if (QFileInfo::exists(path)) return false;
        fail(file.errorString());
    }
    file.setAutoRemove(false);
    return true;
}

// Why a folder cannot be made, in words a person can act on: the nearest part of its path
// that is there tells.
QString whyNotMade(const QString& folder) {
    QFileInfo part(QDir(folder).absolutePath());
    while (!part.exists() && part.absoluteFilePath() != part.absolutePath()) part = QFileInfo(part.absolutePath());
    if (part.exists() && !part.isDir()) return QStringLiteral("\"%1\" is a file, not a folder").arg(part.absoluteFilePath());
    if (part.exists() && !part.isWritable()) return QStringLiteral("\"%1\" cannot be written").arg(part.absoluteFilePath());
    return QStringLiteral("the system refused to make it");
}

QString& unavailable() {
    static QString reason;
    return reason;
}

QByteArray readSmallFile(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit) return {};
    return file.readAll();
}

// A quick look that needs no decoding: a drawing file is a zip archive.
bool looksLikeDrawingFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("PK\x03\x04", 4);
}

}  // namespace

QString DrawingEntry::fileName() const { return QFileInfo(filePath).fileName(); }

QString DrawingEntry::displayTitle() const {
    return unreadable ? QStringLiteral("Unreadable: %1").arg(fileName()) : title;
}

DrawingLibrary::DrawingLibrary(QString dataFolder, QObject* parent) : QObject(parent), dataFolder_(std::move(dataFolder)) {
    if (dataFolder_.isEmpty()) dataFolder_ = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

DrawingLibrary* DrawingLibrary::installed() { return installedLibrary; }
void DrawingLibrary::install(DrawingLibrary* library) { installedLibrary = library; }

QString DrawingLibrary::folder() const { return QDir(dataFolder_).filePath(kFolderName); }
QString DrawingLibrary::thumbnailFolder() const { return QDir(dataFolder_).filePath(kThumbnailFolderName); }
QString DrawingLibrary::sideFilePath(const QString& id) const { return QDir(folder()).filePath(id + ".json"); }

void DrawingLibrary::setIDSource(std::function<QString()> source) { idSource() = source ? std::move(source) : randomID; }

QString DrawingLibrary::unavailableReason() { return unavailable(); }
void DrawingLibrary::setUnavailableReason(const QString& reason) { unavailable() = reason; }

void DrawingLibrary::load() {
    if (!QDir().mkpath(folder()))
        throw DrawingLibraryError(
            QStringLiteral("The drawings folder \"%1\" could not be made: %2.").arg(folder(), whyNotMade(folder())));
    if (QTemporaryFile probe(QDir(folder()).filePath(QStringLiteral(".probe-XXXXXX"))); !probe.open())
        throw DrawingLibraryError(
            QStringLiteral("The drawings folder \"%1\" cannot be written: %2.").arg(folder(), probe.errorString()));
    // New files cut short by a hard stop never reached their names: they are let go.
    for (const QString& left : QDir(folder()).entryList({QStringLiteral(".new-*"), QStringLiteral(".probe-*")}, QDir::Files | QDir::Hidden))
        QFile::remove(QDir(folder()).filePath(left));
    lastNumber_ = std::max(0, QString::fromUtf8(readSmallFile(QDir(folder()).filePath(kLastNumberFileName), 32)).trimmed().toInt());
    migrate();
    scan();
    emit drawingsChanged();
}

// The earlier single drawing becomes a drawing of the library by one rename, which either
// happens whole or not at all; its side file follows (a drawing without one is listed all
// the same). A second start finds nothing to move.
void DrawingLibrary::migrate() {
    const QString legacy = QDir(dataFolder_).filePath(kLegacyFileName);
    if (!QFileInfo::exists(legacy)) return;
    const QString id = idSource()();
    const QString target = QDir(folder()).filePath(id + kSuffix);
    const QDateTime changed = QFileInfo(legacy).lastModified();
    if (!QFile::rename(legacy, target)) return;  // left in place; tried again next start
    DrawingEntry entry{id, QStringLiteral("Drawing 1"), changed, changed, {}, target};
    noteNumberGiven(entry.title);
    try {
        writeSideFile(entry);
    } catch (const DrawingLibraryError&) {
        // The drawing is in; it is listed under a title of its own.
    }
    setOpenID(id);
}

void DrawingLibrary::scan() {
    drawings_.clear();
    const QDir dir(folder());
    const auto files = dir.entryInfoList({QStringLiteral("*") + kSuffix}, QDir::Files);
    std::vector<DrawingEntry> untitled;
    for (const QFileInfo& info : files) {
        DrawingEntry entry;
        entry.id = info.completeBaseName();
        entry.filePath = info.absoluteFilePath();
        entry.changed = info.lastModified();
        entry.created = entry.changed;
        entry.unreadable = !looksLikeDrawingFile(entry.filePath);
        const QJsonObject side = QJsonDocument::fromJson(readSmallFile(sideFilePath(entry.id), kMaxSideFileBytes)).object();
        entry.title = side.value("title").toString().trimmed();
        const QDateTime created = QDateTime::fromString(side.value("created").toString(), Qt::ISODateWithMs);
        if (created.isValid()) entry.created = created;
        entry.size = QSizeF(side.value("width").toDouble(), side.value("height").toDouble());
        if (entry.title.isEmpty()) untitled.push_back(entry);
        else drawings_.push_back(entry);
    }
    // Files that came without a side file are titled after the others, oldest first.
    std::sort(untitled.begin(), untitled.end(), [](const auto& a, const auto& b) { return a.changed < b.changed; });
    for (auto& entry : untitled) {
        if (entry.unreadable) {
            entry.title = entry.fileName();  // nothing else names it
            drawings_.push_back(entry);
            continue;
        }
        entry.title = nextTitle();
        noteNumberGiven(entry.title);
        try {
            writeSideFile(entry);
        } catch (const DrawingLibraryError&) {
            // Listed under this title for now.
        }
        drawings_.push_back(entry);
    }
    sort();
}

void DrawingLibrary::sort() {
    std::stable_sort(drawings_.begin(), drawings_.end(), [](const auto& a, const auto& b) {
        if (a.changed != b.changed) return a.changed > b.changed;
        return a.created > b.created;
    });
}

std::optional<DrawingEntry> DrawingLibrary::drawing(const QString& id) const {
    for (const auto& entry : drawings_)
        if (entry.id == id) return entry;
    return std::nullopt;
}

DrawingEntry* DrawingLibrary::find(const QString& id) {
    for (auto& entry : drawings_)
        if (entry.id == id) return &entry;
    return nullptr;
}

QString DrawingLibrary::openID() {
    if (openID_.isEmpty())
        openID_ = QString::fromUtf8(readSmallFile(QDir(folder()).filePath(kOpenDrawingFileName), 256)).trimmed();
    const auto open = drawing(openID_);
    if (!open || open->unreadable) {
        const auto readable = std::find_if(drawings_.begin(), drawings_.end(), [](const auto& e) { return !e.unreadable; });
        setOpenID(readable != drawings_.end() ? readable->id : create().id);
    }
    return openID_;
}

void DrawingLibrary::setOpenID(const QString& id) {
    if (id == openID_ && !id.isEmpty()) return;
    openID_ = id;
    try {
        writeAtomically(QDir(folder()).filePath(kOpenDrawingFileName), id.toUtf8());
    } catch (const DrawingLibraryError&) {
        // Next start opens the most recent drawing instead.
    }
    emit openDrawingChanged(id);
}

QString DrawingLibrary::nextTitle() const {
    int highest = lastNumber_;
    for (const auto& entry : drawings_) {
        const auto match = numberedTitle().match(entry.title);
        if (match.hasMatch()) highest = std::max(highest, match.captured(1).toInt());
    }
    return QStringLiteral("Drawing %1").arg(highest + 1);
}

QString DrawingLibrary::freeTitle(const QString& wanted) const {
    auto used = [this](const QString& title) {
        return std::any_of(drawings_.begin(), drawings_.end(), [&](const auto& e) { return e.title == title; });
    };
    if (!used(wanted)) return wanted;
    for (int n = 2;; ++n)
        if (const QString title = QStringLiteral("%1 (%2)").arg(wanted).arg(n); !used(title)) return title;
}

void DrawingLibrary::noteNumberGiven(const QString& title) {
    const auto match = numberedTitle().match(title);
    if (!match.hasMatch() || match.captured(1).toInt() <= lastNumber_) return;
    lastNumber_ = match.captured(1).toInt();
    try {
        writeAtomically(QDir(folder()).filePath(kLastNumberFileName), QByteArray::number(lastNumber_));
    } catch (const DrawingLibraryError&) {
        // Numbers in use are still never given twice; only a deleted one might come back.
    }
}

void DrawingLibrary::writeSideFile(const DrawingEntry& entry) const {
    QJsonObject side{{"title", entry.title}, {"created", entry.created.toString(Qt::ISODateWithMs)}};
    if (!entry.size.isEmpty()) {
        side.insert("width", entry.size.width());
        side.insert("height", entry.size.height());
    }
    writeAtomically(sideFilePath(entry.id), QJsonDocument(side).toJson(QJsonDocument::Compact));
}

DrawingEntry DrawingLibrary::addFile(const QByteArray& bytes, const QString& title, QSizeF size) {
    // A fresh id whose names are all free; an id in use (however unlikely) is passed over, so
    // adding a drawing never replaces a file.
    for (int attempt = 0; attempt < kIDAttempts; ++attempt) {
        const QString id = idSource()();
        DrawingEntry entry{id, title, QDateTime::currentDateTime(), {}, size, QDir(folder()).filePath(id + kSuffix)};
        if (id.isEmpty() || find(id) || QFileInfo::exists(entry.filePath)) continue;
        // The side file first: a drawing file is never listed under a title it was not given.
        QJsonObject side{{"title", entry.title}, {"created", entry.created.toString(Qt::ISODateWithMs)}};
        if (!entry.size.isEmpty()) {
            side.insert("width", entry.size.width());
            side.insert("height", entry.size.height());
        }
        if (!writeNewFile(sideFilePath(id), QJsonDocument(side).toJson(QJsonDocument::Compact))) continue;
        bool added = false;
        try {
            added = writeNewFile(entry.filePath, bytes);
        } catch (const DrawingLibraryError&) {
            QFile::remove(sideFilePath(id));
            throw;
        }
        if (!added) {
            QFile::remove(sideFilePath(id));
            continue;
        }
        entry.changed = QFileInfo(entry.filePath).lastModified();
        noteNumberGiven(entry.title);
        drawings_.push_back(entry);
        sort();
        emit drawingsChanged();
        return entry;
    }
    throw DrawingLibraryError(QStringLiteral("No free name for a new drawing was found in \"%1\".").arg(folder()));
}

DrawingEntry DrawingLibrary::create(QString title, std::optional<PaperSize> paper, double contentScale) {
    if (title.trimmed().isEmpty()) title = nextTitle();
    DrawingRecord blank;
    QSizeF points;
    if (paper) {
        blank.paper = paper;
        blank.contentScaleFactor = contentScale > 0 ? contentScale : 1;
        points = QSizeF(paper->width / blank.contentScaleFactor, paper->height / blank.contentScaleFactor);
    }
    const auto bytes = encodeDrawing(blank);
    return addFile(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())), title, points);
}

DrawingEntry DrawingLibrary::duplicate(const QString& id) {
    const auto source = drawing(id);
    if (!source) throw DrawingLibraryError(QStringLiteral("That drawing is no longer there."));
    QFile file(source->filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw DrawingLibraryError(QStringLiteral("\"%1\" could not be read (%2).").arg(source->title, file.errorString()));
    return addFile(file.readAll(), freeTitle(source->title + QStringLiteral(" copy")), source->size);
}

void DrawingLibrary::rename(const QString& id, const QString& title) {
    DrawingEntry* entry = find(id);
    if (!entry) throw DrawingLibraryError(QStringLiteral("That drawing is no longer there."));
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty()) throw DrawingLibraryError(QStringLiteral("A drawing needs a title."));
    DrawingEntry renamed = *entry;
    renamed.title = trimmed;
    writeSideFile(renamed);
    entry->title = trimmed;
    emit drawingsChanged();
}

// The trash folders a file may go to, as the desktop's trash works: the home trash for a file
// on the home folder's file system, else the trash at the top of its own file system.
QStringList DrawingLibrary::trashFolders(const QString& path) {
    const QString uid = QString::number(::getuid());
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    if (!storage.isValid()) return {};
    if (storage.rootPath() == QStorageInfo(QDir::homePath()).rootPath())
        return {QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Trash"))};
    const QDir top(storage.rootPath());
    return {top.filePath(QStringLiteral(".Trash/") + uid), top.filePath(QStringLiteral(".Trash-") + uid)};
}

bool DrawingLibrary::canMoveToTrash(const QString& id) const {
    const auto entry = drawing(id);
    if (!entry) return false;
    // A trash folder that is there, or can be made where it goes.
    auto usable = [](const QString& folder) {
        const QFileInfo trash(folder);
        if (trash.exists()) {
            if (!trash.isDir() || !trash.isWritable()) return false;
            for (const char* part : {"files", "info"})
                if (const QFileInfo inside(QDir(folder).filePath(part)); inside.exists() && !inside.isDir()) return false;
            return true;
        }
        const QFileInfo parent(trash.absolutePath());
        return parent.isDir() && parent.isWritable();
    };
    const QStringList folders = trashFolders(entry->filePath);
    return std::any_of(folders.begin(), folders.end(), usable);
}

void DrawingLibrary::remove(const QString& id, Removal how) {
    const auto entry = drawing(id);
    if (!entry) return;
    QFile file(entry->filePath);
    if (how == Removal::toTrashElseForGood) how = canMoveToTrash(id) ? Removal::toTrash : Removal::forGood;
    if (file.exists()) {
        if (how == Removal::toTrash) {
            const auto cannot = [&](const QString& why) {
                return TrashUnavailable(QStringLiteral("\"%1\" cannot go to the trash (%2).").arg(entry->displayTitle(), why));
            };
            // Qt's move puts the file in a folder of the working directory when it finds no
            // trash: it is not asked then.
            if (!canMoveToTrash(id)) throw cannot(QStringLiteral("there is no trash for it"));
            if (!file.moveToTrash()) throw cannot(file.errorString());
            // Only a trash folder counts: a move that went anywhere else is undone.
            const QFileInfo moved(file.fileName());
            const QStringList folders = trashFolders(entry->filePath);
            const bool inTrash = std::any_of(folders.begin(), folders.end(), [&](const QString& folder) {
                return moved.absoluteDir().canonicalPath() == QDir(QDir(folder).filePath(QStringLiteral("files"))).canonicalPath();
            });
            if (!inTrash) {
                QFile::remove(QDir(moved.absolutePath()).filePath(QStringLiteral("../info/%1.trashinfo").arg(moved.fileName())));
                QFile::rename(moved.absoluteFilePath(), entry->filePath);
                throw cannot(QStringLiteral("there is no trash for it"));
            }
        } else if (!file.remove()) {
            throw DrawingLibraryError(QStringLiteral("\"%1\" could not be deleted (%2).").arg(entry->displayTitle(), file.errorString()));
        }
    }
    QFile::remove(sideFilePath(id));
    QFile::remove(QDir(thumbnailFolder()).filePath(id + ".png"));
    QFile::remove(screenPicturePath(entry->filePath));
    drawings_.erase(std::remove_if(drawings_.begin(), drawings_.end(), [&](const auto& e) { return e.id == id; }), drawings_.end());
    if (openID_ == id) openID_.clear();
    emit drawingsChanged();
}

DrawingEntry DrawingLibrary::importFile(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    std::vector<uint8_t> bytes;
    try {
        // An OpenRaster image or a picture becomes a drawing of its own.
        bytes = isLayeredImport(path) ? drawingFromLayeredFile(path) : readDrawingFile(path.toStdString());
        decodeDrawing(bytes);
    } catch (const std::exception& error) {  // a damaged file, or one too large to hold
        throw DrawingLibraryError(QStringLiteral("\"%1\" could not be imported. %2").arg(name, QString::fromStdString(error.what())));
    }
    QString title = QFileInfo(path).completeBaseName().trimmed();
    title = title.isEmpty() ? nextTitle() : freeTitle(title);
    return addFile(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())), title, {});
}

void DrawingLibrary::exportFile(const QString& id, const QString& path) const {
    const auto entry = drawing(id);
    if (!entry) throw DrawingLibraryError(QStringLiteral("That drawing is no longer there."));
    QFile file(entry->filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw DrawingLibraryError(QStringLiteral("\"%1\" could not be read (%2).").arg(entry->displayTitle(), file.errorString()));
    writeAtomically(path, file.readAll());
}

void DrawingLibrary::noteSaved(const QString& id, QSizeF canvasSize) {
    DrawingEntry* entry = find(id);
    if (!entry) return;
    entry->changed = QFileInfo(entry->filePath).lastModified();
    entry->unreadable = false;
    if (!canvasSize.isEmpty() && canvasSize != entry->size) {
        entry->size = canvasSize;
        try {
            writeSideFile(*entry);
        } catch (const DrawingLibraryError&) {
            // The size is a hint for exports; the drawing itself is saved.
        }
    }
    sort();
    emit drawingsChanged();
}

void DrawingLibrary::markUnreadable(const QString& id) {
    DrawingEntry* entry = find(id);
    if (!entry || entry->unreadable) return;
    entry->unreadable = true;
    emit drawingsChanged();
}
