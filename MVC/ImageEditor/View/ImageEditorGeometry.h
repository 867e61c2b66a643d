#pragma once
// The arithmetic of the image placement screen, free of any view: the picture's first size,
// the pinch limits and the handle's angle rule.
#include "core/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace inkvale::image_editor {

constexpr double kMinimumScale = 0.1;
constexpr double kMaximumScale = 5;
// Photos wider than the screen start inside a square of this fraction of its width.
constexpr double kFitSquareFraction = 0.8;

inline double limitedScale(double scale) { return std::min(std::max(scale, kMinimumScale), kMaximumScale); }

struct InitialSize {
    CGSize shown;         // the image view's size
    double currentScale;  // the editor's scale, not limited
};

// A photo (`isScaleGesture`) wider than the screen width W is fitted by aspect ratio into
// the square of side 0.8 × W and shown at the limited fitting factor; anything else keeps
// its natural size.
inline InitialSize initialSize(CGSize natural, double screenWidth, bool isScaleGesture) {
    if (!isScaleGesture || !(natural.width > screenWidth) || natural.height <= 0) return {natural, 1};
    const double side = kFitSquareFraction * screenWidth;
    const double fittedWidth = natural.width >= natural.height ? side : side * natural.width / natural.height;
    const double k = fittedWidth / natural.width;
    return {natural * limitedScale(k), k};
}

// The handle's angle: θ = −atan2(dy, dx) (0 or π when dy is 0), and the picture's angle is
// θ − π/2, all in single precision, so a handle straight above the centre gives 0 and one to the
// right gives −π/2.
inline double handleAngle(CGPoint handle, CGPoint center) {
    const float dx = float(handle.x - center.x), dy = float(handle.y - center.y);
    float theta;
    if (dy == 0) theta = dx >= 0 ? 0.0f : std::numbers::pi_v<float>;
    else theta = -std::atan2(dy, dx);
    return double(theta - std::numbers::pi_v<float> / 2);
}

}  // namespace inkvale::image_editor
