#pragma once
// The colour picker's colour value (HSVColor in a ColorMapSpace), its conversions,
// the hue/saturation disc geometry and the disc's bitmap.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace inkvale {

// extendedSRGB reads and writes components as Display P3; sRGB is plain sRGB.
enum class ColorMapSpace { extendedSRGB = 0, sRGB = 1 };

struct HSVColor {
    ColorMapSpace colorSpace = ColorMapSpace::sRGB;
    double hue = 0;        // turns: 0 and 1 are the same hue
    double saturation = 0;
    double brightness = 0;
    friend bool operator==(const HSVColor&, const HSVColor&) = default;
};

// 8-bit RGB of the colour (sRGB conversion of hue, saturation, brightness), truncated.
// Components outside [0, 1] stop the program (they cannot come from valid input).
std::array<std::uint8_t, 3> toRGB8(const HSVColor& color);
// The platform colour: direct in sRGB; in extendedSRGB the 8-bit RGB read as Display P3.
QColor toColor(const HSVColor& color);
// A colour given by Display P3 components, as a platform (sRGB-based) colour.
QColor displayP3Color(double red, double green, double blue);
// The colour matched into `space` as an HSVColor (alpha dropped; components outside
// the space's gamut are clipped to it).
HSVColor hsvColorFrom(const QColor& color, ColorMapSpace space);

// The disc: a point of the map square gives hue (by angle, 0 at three o'clock,
// counter-clockwise on screen) and saturation (twice the distance from the centre in
// units of the side, at most 1).
struct HueSaturation {
    double hue = 0;
    double saturation = 0;
};
HueSaturation hueSaturationAt(QPointF point, const QRectF& square);
QPointF pointFor(double hue, double saturation, const QRectF& square);

// The map square of a view: side min(width, height) − 2 × border, centred.
QRectF colorMapSquare(QSizeF viewSize, double borderWidth);

// Pale colours (saturation < 0.4, brightness > 0.7) get a dark ring (0.1), others white (1).
double cursorRingWhite(const HSVColor& color);

// The disc bitmap: ⌊w⌋ × ⌊h⌋ pixels, 3 bytes each (RGB), rows top first, one pixel per point.
struct DiscBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
};
DiscBitmap generateDiscBitmap(double w, double h);

class ColorMapModel {
public:
    double center = 0.5;

    // Reading before a space was assigned stops the program.
    ColorMapSpace colorSpace() const;
    void setColorSpace(ColorMapSpace space) { colorSpace_ = space; }

    // The disc as an image tagged with the model's colour space (null for an empty size).
    QImage discImage(double w, double h) const;

private:
    std::optional<ColorMapSpace> colorSpace_;
};

} // namespace inkvale
