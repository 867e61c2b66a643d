#pragma once
// The overlay's simple brush: colour, width, opacity and blend mode of one drawn item.
#include "core/Color.h"
#include "core/Touch.h"

#include <optional>
#include <string_view>

// A colour's extended-sRGB components.
struct VectorColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // The components of a colour; a colour without RGB components reads as clear black.
    static VectorColor from(const platform::Color& color);
    platform::Color color() const { return {red, green, blue, alpha}; }
    friend bool operator==(const VectorColor&, const VectorColor&) = default;
};

// normal paints over what the overlay shows; clear erases it (within the overlay only).
enum class VectorColorBlendMode { normal, clear };
std::string_view rawValue(VectorColorBlendMode mode);  // "normal", "clear"
std::optional<VectorColorBlendMode> vectorColorBlendModeFromRawValue(std::string_view raw);

class VectorBrush {
public:
    static constexpr double kDefaultAdjustedWidthFactor = 1;

    VectorBrush(const platform::Color& color, double width, double opacity,
                double adjustedWidthFactor = kDefaultAdjustedWidthFactor,
                VectorColorBlendMode blendMode = VectorColorBlendMode::normal)
        : color(VectorColor::from(color)), width(width), opacity(opacity), adjustedWidthFactor(adjustedWidthFactor),
          blendMode(blendMode), originalWidth_(width) {}

    VectorColor color;
    double width;                 // line width used for drawing
    double opacity;               // alpha of the whole item
    double adjustedWidthFactor;   // strength of the stylus tilt adjustment
    VectorColorBlendMode blendMode;

    // The width the brush was made with.
    double _originalWidth() const { return originalWidth_; }

    // Widens the line for a tilted stylus: width = factor ÷ altitude + original × (1 − factor ÷ 5).
    // Any other touch draws with the original width. `altitudeAngle` is in radians,
    // π/2 for an upright pen; a pen lying flat counts as barely raised, so the width stays finite.
    void adjustWidth(platform::TouchType type, double altitudeAngle);

private:
    double originalWidth_;
};
