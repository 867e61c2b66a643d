#pragma once
// The colour slider's model: its colour value, the gradient of the bar and the
// arithmetic that turns a touch into a colour and a colour into a bar position.

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <vector>

namespace inkvale {

struct HSBColor {
    double hue = 0;
    double saturation = 0;
    double brightness = 0;

    static const HSBColor white; // (1, 0, 1)
    static const HSBColor black; // (0, 1, 0)

    // The platform colour with these components and alpha 1.
    QColor toColor() const;
    friend bool operator==(const HSBColor&, const HSBColor&) = default;
};

enum class Orientation { horizontal = 0, vertical = 1 };

enum class PreviewState { inactive = 0, activeFixed = 1, active = 2 };

// Colour stops kept sorted by location (a stable sort of the given pairs).
class Gradient {
public:
    Gradient() = default;
    // Pairs colours[i] with locations[i]; extra entries of the longer array are dropped.
    Gradient(std::vector<HSBColor> colors, std::vector<double> locations);

    // The bar's gradient: white, eleven hue stops at (saturation, brightness 1), black.
    static Gradient slider(double saturation, double whiteInset, double blackInset);

    const std::vector<HSBColor>& colors() const { return colors_; }
    const std::vector<double>& locations() const { return locations_; }

    // The colour the bar shows at x in [0, 1]. Components interpolate linearly; next
    // to the first and the last stop the hue is held at the inner stop's hue.
    HSBColor colorAt(double x) const;

private:
    std::vector<HSBColor> colors_;
    std::vector<double> locations_;
};

// Bar position (fraction of its length) of a colour: greys sit in the white or
// black band, other colours at their hue between the insets.
double gradientPositionOf(const HSBColor& color, double whiteInset, double blackInset);

// The colour for a touch outside the slider: `relative` is the touch in the
// slider's superview divided by that view's size. The hue stays; the
// superview becomes a saturation/brightness pad (greys stay grey).
HSBColor colorForOutsideTouch(QPointF relative, Orientation orientation, const HSBColor& current);

// The slider's touch area: bounds grown so it is at least 44 points each way and
// reaches at least 10 points past every edge.
QRectF sliderTouchArea(const QRectF& bounds);

// Where the preview bubble's centre goes for a touch at `point` in the slider.
QPointF previewCenterFor(QPointF point, Orientation orientation, const QSizeF& sliderSize);

} // namespace inkvale
