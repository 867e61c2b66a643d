#pragma once
// Saving an image as a file so that a failure is a failure: QImage::save reports success
// when the disk fills, so the PNG goes through a QSaveFile, which writes a temporary file
// beside the destination and renames it only when every byte (and the close) succeeded.
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>

namespace platform {

// Writes the image as `format` to path, replacing any file there only on success. On
// failure returns false with the reason in *error and leaves no partial file.
inline bool saveImageFile(const QImage& image, const QString& path, const char* format = "PNG",
                          QString* error = nullptr) {
    QSaveFile file(path);
    auto fail = [&](const QString& why) {
        file.cancelWriting();
        if (error) *error = why;
        return false;
    };
    // The rename would replace a device or a pipe with a file: refuse anything not a file.
    if (const QFileInfo existing(path); existing.exists() && !existing.isFile())
        return fail(QStringLiteral("not a regular file"));
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    QImageWriter writer(&file, format);
    if (!writer.write(image)) return fail(writer.errorString());
    if (file.error() != QFileDevice::NoError) return fail(file.errorString());
    if (!file.commit()) return fail(file.errorString());
    return true;
}

}  // namespace platform
