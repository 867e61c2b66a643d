#pragma once
// Reading a picked picture: any format Qt can read, turned upright by its orientation tag,
// bounded before decoding and scaled down to fit a texture. Bad files give a message that
// says what is wrong; nothing is half-decoded.
#include <QImage>
#include <QString>

#include <variant>

class QIODevice;

namespace inkvale {

// The longest side, in pixels, of a picture that becomes a texture. Every GPU we draw on
// takes 8192 × 8192 textures (llvmpipe and desktop GPUs take 16384), and a square of that
// size is already 256 MB of pixels; larger pictures are scaled down to it.
constexpr int kMaxTextureSide = 8192;
// Pictures declaring more pixels than this are refused before anything is decoded
// (a 108-megapixel phone photo is fine; a 20000 × 20000 decompression bomb is not).
constexpr qint64 kMaxPicturePixels = 150'000'000;

struct PictureError {
    QString message;  // for the person who picked the file
};

using PictureResult = std::variant<QImage, PictureError>;

// The size `size` scaled down (keeping its aspect ratio) so neither side exceeds `limit`;
// unchanged when it already fits.
QSize fittedToTextureLimit(QSize size, int limit = kMaxTextureSide);

// Reads a picture file. `name` is how the message refers to it.
PictureResult readPicture(const QString& path);
PictureResult readPicture(QIODevice& device, const QString& name);

// An image ready to become a texture: at most kMaxTextureSide on its longer side.
QImage fitToTextureLimit(const QImage& image, int limit = kMaxTextureSide);

// True when JPEG data ends its last scan with an end-of-image marker; a file cut short does
// not (the decoder would fill the missing part with grey and report success).
bool jpegIsComplete(const QByteArray& data);

}  // namespace inkvale
