/*
 * Converts colours and blend modes to and from the overlay's own values, and works out a brush's
 * drawing width from the kind of touch and the pen's tilt.
 */
#include "VectorBrush.h"

#include <algorithm>

namespace {
// The lowest altitude the width adjustment divides by (radians).
constexpr double kMinimumAltitude = 0.05;
}  // namespace

VectorColor VectorColor::from(const platform::Color& color) {
    VectorColor components{0, 0, 0, 0};
    color.getRed(components.red, components.green, components.blue, components.alpha);
    return components;
}

std::string_view rawValue(VectorColorBlendMode mode) { return mode == VectorColorBlendMode::clear ? "clear" : "normal"; }

std::optional<VectorColorBlendMode> vectorColorBlendModeFromRawValue(std::string_view raw) {
    if (raw == "normal") return VectorColorBlendMode::normal;
    if (raw == "clear") return VectorColorBlendMode::clear;
    return std::nullopt;
}

void VectorBrush::adjustWidth(platform::TouchType type, double altitudeAngle) {
    if (type != platform::TouchType::stylus) {
        width = originalWidth_;
        return;
    }
    // Starts from the original width, so repeated calls do not add up. With factor 1 and original
    // width 10, an upright pen gives 0.64 + 8 = 8.64, and a flat one, held at 0.05, gives 20 + 8 =
    // 28.
    width = adjustedWidthFactor / std::max(altitudeAngle, kMinimumAltitude) + originalWidth_ * (1 - adjustedWidthFactor / 5);
}
