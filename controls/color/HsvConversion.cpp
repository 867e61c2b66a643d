/*
 * Converts between HSV and RGB by splitting the hue circle into six sectors; in each, one
 * component is the largest, one the smallest and one moves between them.
 */
#include "HsvConversion.h"

#include <algorithm>
#include <cmath>

namespace inkvale {

RgbComponents hsvToRgb(double hue, double saturation, double brightness)
{
    double h = std::fmod(hue, 1.0);
    if (h < 0)
        h += 1.0;
    h *= 6.0;
    // A tiny negative hue can round to exactly 1 after the addition, giving h = 6, so the sector
    // is capped at 5. Hue 0.25 gives h = 1.5, sector 1 and f = 0.5; at full saturation and
    // brightness that is (0.5, 1, 0).
    const int sector = std::min(static_cast<int>(h), 5);
    const double f = h - sector;
    const double v = brightness;
    const double p = v * (1 - saturation);
    const double q = v * (1 - saturation * f);
    const double t = v * (1 - saturation * (1 - f));
    switch (sector) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
    }
}

HsvComponents rgbToHsv(double red, double green, double blue)
{
    const double maxC = std::max({red, green, blue});
    const double minC = std::min({red, green, blue});
    const double delta = maxC - minC;
    HsvComponents hsv;
    hsv.brightness = maxC;
    hsv.saturation = maxC > 0 ? delta / maxC : 0;
    // Greys leave here, before the divisions by delta.
    if (delta <= 0)
        return hsv;
    double h;
    if (maxC == red)
        h = (green - blue) / delta;
    else if (maxC == green)
        h = 2 + (blue - red) / delta;
    else
        h = 4 + (red - green) / delta;
    h /= 6;
    if (h < 0)
        h += 1;
    hsv.hue = h;
    return hsv;
}

} // namespace inkvale
