/*
 * Stores one screen picture as a binary file and reads it back. Writing checks the pixels against
 * the key, then streams magic, versions, key fields, element count, record hash and the compressed
 * pixels. Reading takes the same fields in the same order, so a change to one function needs the
 * same change in the other and a new kVersion. The reader gives up at the first value that does
 * not fit, before later ones are used. It does not compare the key, element count or hash with a
 * current drawing: that is left to the caller.
 */
#include "ScreenPicture.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr char kMagic[8] = {'I', 'N', 'K', 'S', 'C', 'R', 'N', '\n'};
constexpr quint32 kVersion = 2;  // of this file's layout
constexpr int kMaxSide = 16384;  // larger than any texture the screen target can have

}  // namespace

QString screenPicturePath(const QString& drawingPath) {
    // completeBaseName drops the last suffix alone, so "a.b.ink" gets "a.b.screen".
    const QFileInfo file(drawingPath);
    return file.dir().filePath(file.completeBaseName() + QStringLiteral(".screen"));
}

QByteArray drawingFileHash(const std::vector<uint8_t>& fileBytes) {
    return QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(fileBytes.data()), qsizetype(fileBytes.size())),
        QCryptographicHash::Sha256);
}

QString writeScreenPicture(const QString& path, const ScreenPicture& picture) {
    const auto& key = picture.key;
    // A 100 × 50 picture must bring 100 × 50 × 4 = 20000 bytes. The reader derives the byte count
    // from the sides, so a mismatch written here would be refused there.
    if (key.width <= 0 || key.height <= 0 || picture.pixels.size() != size_t(key.width) * size_t(key.height) * 4)
        return QStringLiteral("the picture does not have the size it says");
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed write
    // leaves an earlier picture as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    QDataStream out(&file);
    // The reader sets the same stream version, which keeps the encoding of numbers and byte arrays
    // alike across Qt releases.
    out.setVersion(QDataStream::Qt_6_0);
    out.writeRawData(kMagic, sizeof kMagic);
    out << kVersion << quint32(picture.renderVersion) << qint32(key.width) << qint32(key.height) << key.scale << key.zoom
        << key.contentScaleFactor << key.nativeScale << key.contentOffset.x << key.contentOffset.y << quint64(picture.elements)
        << picture.recordHash;
    // Fast compression: a drawing is mostly paper, and this runs while the app quits.
    out << qCompress(QByteArray::fromRawData(reinterpret_cast<const char*>(picture.pixels.data()),
                                             qsizetype(picture.pixels.size())),
                     1);
    // A stream keeps its first error, so this one check covers all the writes above.
    if (out.status() != QDataStream::Ok) {
        file.cancelWriting();
        return QStringLiteral("the picture could not be written");
    }
    if (!file.commit()) return file.errorString();
    return {};
}

std::optional<ScreenPicture> readScreenPicture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    char magic[sizeof kMagic];
    if (in.readRawData(magic, sizeof magic) != int(sizeof magic) || !std::equal(magic, magic + sizeof magic, kMagic))
        return std::nullopt;
    quint32 version = 0;
    qint32 width = 0, height = 0;
    quint64 elements = 0;
    ScreenPicture picture;
    auto& key = picture.key;
    quint32 renderVersion = 0;
    in >> version >> renderVersion;
    // Both versions are checked before the rest is read, because the meaning of what follows
    // depends on them.
    if (in.status() != QDataStream::Ok || version != kVersion || renderVersion != kRenderVersion) return std::nullopt;
    picture.renderVersion = renderVersion;
    in >> width >> height >> key.scale >> key.zoom >> key.contentScaleFactor >> key.nativeScale >> key.contentOffset.x >>
        key.contentOffset.y >> elements >> picture.recordHash;
    // The sides are bounded before they are multiplied: at most 16384 × 16384 × 4 = 1073741824
    // bytes, which still fits the 32-bit size checked below.
    if (in.status() != QDataStream::Ok || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return std::nullopt;
    key.width = width;
    key.height = height;
    picture.elements = elements;
    QByteArray compressed;
    in >> compressed;
    // Bytes left over after the pixels mean a file of another shape, so it is refused too.
    if (in.status() != QDataStream::Ok || !in.atEnd()) return std::nullopt;
    // qUncompress trusts the size its first four bytes announce: it is checked first.
    const qsizetype expected = qsizetype(width) * qsizetype(height) * 4;
    if (compressed.size() < 4 || qFromBigEndian<quint32>(compressed.constData()) != quint64(expected)) return std::nullopt;
    const QByteArray pixels = qUncompress(compressed);
    // Damaged data makes qUncompress return an empty array, which fails here since at least 4
    // bytes are expected.
    if (pixels.size() != expected) return std::nullopt;
    picture.pixels.assign(pixels.begin(), pixels.end());
    return picture;
}
