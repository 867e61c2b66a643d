#pragma once
// The platform colour: extended sRGB components, readable as red, green, blue and alpha.
#include <optional>

namespace platform {

class Color {
public:
    constexpr Color() = default;
    constexpr Color(double red, double green, double blue, double alpha = 1)
        : components_{Components{red, green, blue, alpha}} {}

    // A colour that cannot report RGB components (a pattern, say).
    static constexpr Color unreportable() { Color c; c.components_.reset(); return c; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }

    // Fills the four components and returns true; leaves them untouched and
    // returns false when the colour has no RGB form.
    bool getRed(double& red, double& green, double& blue, double& alpha) const {
        if (!components_) return false;
        red = components_->r; green = components_->g; blue = components_->b; alpha = components_->a;
        return true;
    }

    friend bool operator==(const Color& a, const Color& b) = default;

private:
    struct Components {
        double r = 0, g = 0, b = 0, a = 1;
        friend bool operator==(const Components&, const Components&) = default;
    };
    std::optional<Components> components_ = Components{};
};

}  // namespace platform
