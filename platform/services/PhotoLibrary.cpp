/*
 * Saves pictures as PNG files in a folder and holds the library the whole process uses. write()
 * does the work in two stages: it claims a free name by creating an empty file, then replaces that
 * file with the finished picture, or removes it on failure. saveImage() calls write() directly and
 * only queues the report.
 */
#include "PhotoLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QSaveFile>
#include <QStandardPaths>

namespace inkvale {
namespace {

// Names tried for one second before giving up: Inkvale-…png, Inkvale-…-2.png, …
constexpr int kMaximumNameTries = 1000;

// Made on first use. The reference lets setDefaultPhotoLibrary() replace the library in place.
std::shared_ptr<PhotoLibrary>& current() {
    static std::shared_ptr<PhotoLibrary> library = std::make_shared<DesktopPhotoLibrary>();
    return library;
}

PhotoLibrarySaveResult failure(QString text) { return {false, {}, std::move(text)}; }

}  // namespace

DesktopPhotoLibrary::DesktopPhotoLibrary() : folder_(defaultFolder()) {}

QString DesktopPhotoLibrary::defaultFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).filePath("Inkvale");
}

PhotoLibrarySaveResult DesktopPhotoLibrary::write(const QImage& image, const QDateTime& now) const {
    if (image.isNull()) return failure("There is no picture to save.");
    if (folder_.isEmpty()) return failure("There is no Pictures folder to save into.");
    if (!QDir().mkpath(folder_)) return failure(QString("Could not create the folder %1.").arg(QDir::toNativeSeparators(folder_)));

    // Reserve a free name by creating the file exclusively, so no other picture is replaced.
    const QString stem = "Inkvale-" + now.toString("yyyyMMdd-HHmmss");
    QString path;
    QFile reserved;
    // The first try has no suffix, so a second picture in the same second finds the name taken and
    // gets "-2" at n = 2.
    for (int n = 1; n <= kMaximumNameTries && path.isEmpty(); ++n) {
        const QString candidate = QDir(folder_).filePath(stem + (n == 1 ? QString() : QString("-%1").arg(n)) + ".png");
        reserved.setFileName(candidate);
        // NewOnly checks and creates in one step, so two processes saving at once cannot claim the
        // same name.
        if (reserved.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            path = candidate;
            reserved.close();
        } else if (!QFile::exists(candidate)) {
            // The open failed though no such file exists, so the name is not the trouble and
            // further names would not help.
            return failure(QString("Could not write into the folder %1: %2.")
                               .arg(QDir::toNativeSeparators(folder_), reserved.errorString()));
        }
    }
    if (path.isEmpty()) return failure(QString("Every name for the picture in %1 is taken.").arg(QDir::toNativeSeparators(folder_)));

    // Written to the side, then renamed over the (empty) reserved file.
    QSaveFile file(path);
    QString problem;
    if (!file.open(QIODevice::WriteOnly)) {
        problem = file.errorString();
    } else {
        QImageWriter writer(&file, "png");
        if (!writer.write(image)) {
            problem = writer.errorString();
            // A cancelled file makes commit() fail as well; problem is already set, so the
            // writer's own message is kept.
            file.cancelWriting();
        }
        if (!file.commit() && problem.isEmpty()) problem = file.errorString();
    }
    if (problem.isEmpty()) return {true, path, {}};
    // Frees the claimed name, which would otherwise stay behind as an empty file.
    QFile::remove(path);
    return failure(QString("Could not save the picture as %1: %2.").arg(QDir::toNativeSeparators(path), problem));
}

void DesktopPhotoLibrary::saveImage(const QImage& image, Completion completion) {
    // The file is written before this call returns; the completion needs a running event loop to
    // arrive.
    auto result = write(image, QDateTime::currentDateTime());
    // Reported after the caller's current work, as a platform library reports.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [completion = std::move(completion), result] { if (completion) completion(result); },
        Qt::QueuedConnection);
}

std::shared_ptr<PhotoLibrary> defaultPhotoLibrary() { return current(); }

std::shared_ptr<PhotoLibrary> setDefaultPhotoLibrary(std::shared_ptr<PhotoLibrary> library) {
    // Copied before the swap, so the old library outlives it and the caller can put it back later.
    auto previous = current();
    current() = library ? std::move(library) : std::make_shared<DesktopPhotoLibrary>();
    return previous;
}

}  // namespace inkvale
