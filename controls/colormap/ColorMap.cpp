/*
 * Moves colours between HSV values, 8-bit RGB and QColor, maps points of a square to hue and
 * saturation and back, and renders the disc those mappings describe. An extendedSRGB colour passes
 * through a Display P3 conversion on its way in and out, while an sRGB one skips it.
 * hueSaturationAt(), pointFor() and generateDiscBitmap() have to share one angle and radius
 * convention, or the painted disc and the picked colours drift apart.
 */
#include "ColorMap.h"

#include "color/HsvConversion.h"

#include <QColorSpace>
#include <QColorTransform>
#include <qrgbafloat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace inkvale {

namespace {

// The range is checked before the cast because converting a double that does not fit a byte is
// undefined. Products between -1 and 256 pass, so a rounding error such as -1e-17 becomes 0
// instead of stopping the program; 0.5 gives 127.5 and is cut to 127.
std::uint8_t truncatedByte(double component)
{
    const double product = component * 255;
    if (!std::isfinite(product) || product <= -1 || product >= 256) {
        std::fprintf(stderr, "Colour component %f is outside the 8-bit range\n", component);
        std::abort();
    }
    return static_cast<std::uint8_t>(std::trunc(product));
}

QColor convert(const QColor& color, QColorSpace::NamedColorSpace from, QColorSpace::NamedColorSpace to)
{
    const QColorTransform transform = QColorSpace(from).transformationToColorSpace(QColorSpace(to));
    const QRgbaFloat32 mapped = transform.map(QRgbaFloat32{color.redF(), color.greenF(), color.blueF(), 1.0f});
    return QColor::fromRgbF(mapped.r, mapped.g, mapped.b, 1.0f);
}

} // namespace

std::array<std::uint8_t, 3> toRGB8(const HSVColor& color)
{
    const RgbComponents rgb = hsvToRgb(color.hue, color.saturation, color.brightness);
    return {truncatedByte(rgb.red), truncatedByte(rgb.green), truncatedByte(rgb.blue)};
}

QColor toColor(const HSVColor& color)
{
    if (color.colorSpace == ColorMapSpace::sRGB) {
        const RgbComponents rgb = hsvToRgb(color.hue, color.saturation, color.brightness);
        return QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue), 1.0f);
    }
    // This branch is quantised to bytes, unlike the sRGB one: a component of 0.5 becomes 127/255,
    // about 0.498.
    const auto rgb8 = toRGB8(color);
    return displayP3Color(rgb8[0] / 255.0, rgb8[1] / 255.0, rgb8[2] / 255.0);
}

QColor displayP3Color(double red, double green, double blue)
{
    return convert(QColor::fromRgbF(float(red), float(green), float(blue)), QColorSpace::DisplayP3, QColorSpace::SRgb);
}

HSVColor hsvColorFrom(const QColor& color, ColorMapSpace space)
{
    QColor matched = color.toExtendedRgb();
    if (space == ColorMapSpace::extendedSRGB)
        matched = convert(matched, QColorSpace::SRgb, QColorSpace::DisplayP3);
    // A colour outside the target gamut can have components below 0 or above 1. Unclipped, (1,
    // -0.2, 0) would give a saturation of 1.2.
    auto clip = [](double c) { return std::clamp(c, 0.0, 1.0); };
    const HsvComponents hsv = rgbToHsv(clip(matched.redF()), clip(matched.greenF()), clip(matched.blueF()));
    return {space, hsv.hue, hsv.saturation, hsv.brightness};
}

HueSaturation hueSaturationAt(QPointF point, const QRectF& square)
{
    const double x = (point.x() - square.left()) / square.width() - 0.5;
    const double y = (point.y() - square.top()) / square.height() - 0.5;
    const double r = std::hypot(x, y);
    const double theta = std::atan2(y, x);
    const double turn = 2 * std::numbers::pi;
    // Screen y grows downwards, so atan2 turns clockwise and its sign is flipped to get a
    // counter-clockwise hue. In a 100-point square at the origin, (50, 0) gives theta = -π/2, hue
    // 0.25 and saturation 1. Points in the corners are held at saturation 1.
    return {(theta > 0 ? turn - theta : -theta) / turn, 2 * std::min(r, 0.5)};
}

// Inverse of hueSaturationAt() within the disc: hue 0.25 and saturation 1 lead back to (50, 0) in
// that 100-point square. A corner point comes back on the rim at the same angle.
QPointF pointFor(double hue, double saturation, const QRectF& square)
{
    const double phi = -2 * std::numbers::pi * hue;
    return {square.left() + square.width() * (saturation * 0.5 * std::cos(phi) + 0.5),
            square.top() + square.height() * (saturation * 0.5 * std::sin(phi) + 0.5)};
}

QRectF colorMapSquare(QSizeF viewSize, double borderWidth)
{
    // A 300 × 200 view with a border of 10 gets a side of 180 at (60, 10). The side turns negative
    // when the border takes up more than the view, and the bitmap generator then treats it as
    // empty.
    const double side = std::min(viewSize.width(), viewSize.height()) - 2 * borderWidth;
    return QRectF((viewSize.width() - side) / 2, (viewSize.height() - side) / 2, side, side);
}

double cursorRingWhite(const HSVColor& color)
{
    return color.saturation < 0.4 && color.brightness > 0.7 ? 0.1 : 1.0;
}

DiscBitmap generateDiscBitmap(double w, double h)
{
    DiscBitmap bitmap;
    bitmap.width = w > 0 ? int(std::floor(w)) : 0;
    bitmap.height = h > 0 ? int(std::floor(h)) : 0;
    bitmap.bytes.resize(size_t(bitmap.width) * size_t(bitmap.height) * 3);
    // This runs on every layout pass, so the per-pixel work is kept to one atan2 and
    // one square root; the colour is the full-brightness case of the HSV conversion.
    const double turn = 2 * std::numbers::pi;
    std::uint8_t* out = bitmap.bytes.data();
    for (int j = 0; j < bitmap.height; ++j) {
        // Divides by the unrounded size, so a fractional square keeps the same scale as
        // hueSaturationAt(). Pixels outside the circle are filled too, at full saturation, which
        // leaves colour under the edge of a round mask.
        const double y = j / h - 0.5;
        const double yy = y * y;
        for (int i = 0; i < bitmap.width; ++i) {
            const double x = i / w - 0.5;
            const double theta = std::atan2(y, x);
            const double hue = (theta > 0 ? turn - theta : -theta) / turn;
            const double saturation = 2 * std::min(std::sqrt(x * x + yy), 0.5);
            // Brightness 1: one component is 1, one is 1 − s, one moves between them.
            const double h6 = hue * 6;
            // Hue can come out as exactly 1 for a tiny positive angle, hence the cap.
            const int sector = std::min(int(h6), 5);
            const double f = h6 - sector;
            const double p = 1 - saturation;
            const double q = 1 - saturation * f;
            const double t = 1 - saturation * (1 - f);
            double r, g, b;
            switch (sector) {
            case 0: r = 1, g = t, b = p; break;
            case 1: r = q, g = 1, b = p; break;
            case 2: r = p, g = 1, b = t; break;
            case 3: r = p, g = q, b = 1; break;
            case 4: r = t, g = p, b = 1; break;
            default: r = 1, g = p, b = q; break;
            }
            *out++ = static_cast<std::uint8_t>(r * 255);
            *out++ = static_cast<std::uint8_t>(g * 255);
            *out++ = static_cast<std::uint8_t>(b * 255);
        }
    }
    return bitmap;
}

ColorMapSpace ColorMapModel::colorSpace() const
{
    if (!colorSpace_) {
        std::fprintf(stderr, "ColorMapModel: the colour space is read before it was assigned\n");
        std::abort();
    }
    return *colorSpace_;
}

QImage ColorMapModel::discImage(double w, double h) const
{
    DiscBitmap bitmap = generateDiscBitmap(w, h);
    // Returns before the colour space is read, so an empty size does not stop the program when no
    // space was assigned.
    if (bitmap.width == 0 || bitmap.height == 0)
        return QImage();
    QImage image(bitmap.width, bitmap.height, QImage::Format_RGB888);
    // Copied row by row because QImage pads its lines to 4 bytes while the bitmap is packed: a row
    // 5 pixels wide holds 15 bytes but takes 16 in the image.
    for (int row = 0; row < bitmap.height; ++row)
        std::copy_n(bitmap.bytes.data() + size_t(row) * size_t(bitmap.width) * 3, size_t(bitmap.width) * 3,
                    image.scanLine(row));
    // This only labels the pixels and changes no values; whoever draws the image has to convert
    // it.
    image.setColorSpace(QColorSpace(colorSpace() == ColorMapSpace::sRGB ? QColorSpace::SRgb
                                                                       : QColorSpace::DisplayP3));
    return image;
}

} // namespace inkvale
