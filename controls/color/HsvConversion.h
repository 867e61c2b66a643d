#pragma once
// The standard HSV ↔ RGB conversions in double precision. Hue is in turns
// (0 and 1 are the same hue); every component is in [0, 1].

namespace inkvale {

struct RgbComponents {
    double red = 0;
    double green = 0;
    double blue = 0;
};

struct HsvComponents {
    double hue = 0;
    double saturation = 0;
    double brightness = 0;
};

RgbComponents hsvToRgb(double hue, double saturation, double brightness);
// Greys give hue 0 and saturation 0; black gives brightness 0.
HsvComponents rgbToHsv(double red, double green, double blue);

} // namespace inkvale
