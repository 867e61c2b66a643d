#include "PictureFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace inkvale {
namespace {

// The largest picture file read into memory (a camera's largest JPEGs are far smaller).
constexpr qint64 kMaxFileBytes = 256ll * 1024 * 1024;
// Qt's decoders refuse to allocate more than this many megabytes for one image; a
// kMaxTextureSide square of RGBA needs 256.
constexpr int kDecodeAllocationLimitMB = 300;

PictureError fail(const QString& name, const QString& why) {
    return {QStringLiteral("“%1” can’t be used: %2").arg(name, why)};
}

}  // namespace

QSize fittedToTextureLimit(QSize size, int limit) {
    if (size.width() <= limit && size.height() <= limit) return size;
    const double factor = double(limit) / std::max(size.width(), size.height());
    return QSize(qRound(size.width() * factor), qRound(size.height() * factor)).expandedTo({1, 1}).boundedTo({limit, limit});
}

QImage fitToTextureLimit(const QImage& image, int limit) {
    const QSize fitted = fittedToTextureLimit(image.size(), limit);
    if (fitted == image.size()) return image;
    return image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool jpegIsComplete(const QByteArray& data) {
    // Inside a scan, 0xFF is always followed by 0x00 or a restart marker, so the last
    // start-of-scan and the end-of-image after it are real markers.
    const qsizetype scan = data.lastIndexOf(QByteArrayLiteral("\xFF\xDA"));
    return scan >= 0 && data.indexOf(QByteArrayLiteral("\xFF\xD9"), scan + 2) >= 0;
}

PictureResult readPicture(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fail(name, QStringLiteral("the file could not be opened."));
    return readPicture(file, name);
}

PictureResult readPicture(QIODevice& device, const QString& name) {
    if (device.size() > kMaxFileBytes) return fail(name, QStringLiteral("the file is too large."));
    const QByteArray data = device.readAll();
    if (data.isEmpty()) return fail(name, QStringLiteral("the file is empty."));

    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kDecodeAllocationLimitMB);
    const QByteArray format = reader.format();
    if (format.isEmpty() || !reader.canRead()) return fail(name, QStringLiteral("it is not a picture this app can read."));

    const QSize declared = reader.size();
    if (declared.isValid() && (declared.isEmpty() || qint64(declared.width()) * declared.height() > kMaxPicturePixels))
        return fail(name, QStringLiteral("the picture is %1 × %2 pixels, larger than this app can open.")
                              .arg(declared.width())
                              .arg(declared.height()));
    if (format == "jpeg" && !jpegIsComplete(data)) return fail(name, QStringLiteral("the file is damaged or incomplete."));

    // Large pictures are decoded straight to their texture size where the decoder can.
    if (declared.isValid()) {
        const QSize fitted = fittedToTextureLimit(declared);
        if (fitted != declared) reader.setScaledSize(fitted);
    }
    QImage image = reader.read();
    if (image.isNull()) return fail(name, QStringLiteral("the file is damaged or incomplete."));
    return fitToTextureLimit(image);
}

}  // namespace inkvale
