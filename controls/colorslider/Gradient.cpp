/*
 * Builds the slider's colour stops and converts between touches, colours and bar positions.
 * Gradient::slider() lays out the stops, the constructor sorts them and colorAt() interpolates
 * between them. gradientPositionOf() uses the same inset layout in the other direction, so the two
 * must change together. The remaining functions are plain geometry and keep no state.
 */
#include "Gradient.h"

#include "color/HsvConversion.h"

#include <algorithm>
#include <numeric>

namespace inkvale {

const HSBColor HSBColor::white{1, 0, 1};
const HSBColor HSBColor::black{0, 1, 0};

QColor HSBColor::toColor() const
{
    const RgbComponents rgb = hsvToRgb(hue, saturation, brightness);
    return QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue), 1.0f);
}

Gradient::Gradient(std::vector<HSBColor> colors, std::vector<double> locations)
{
    const size_t n = std::min(colors.size(), locations.size());
    // Sorting indices keeps each colour with its location; stops at equal locations stay in the
    // order given.
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return locations[a] < locations[b]; });
    for (size_t i : order) {
        colors_.push_back(colors[i]);
        locations_.push_back(locations[i]);
    }
}

Gradient Gradient::slider(double saturation, double whiteInset, double blackInset)
{
    static constexpr double kHueFractions[] = {0.01, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.99};
    // The hue stops share what the insets leave. With both at 0.15 the range is 0.7, so hue 0.01
    // sits at 0.157 and hue 0.5 at 0.5.
    const double range = 1 - whiteInset - blackInset;
    std::vector<HSBColor> colors{HSBColor::white};
    std::vector<double> locations{0};
    for (double f : kHueFractions) {
        colors.push_back({f, saturation, 1});
        locations.push_back(whiteInset + f * range);
    }
    colors.push_back(HSBColor::black);
    locations.push_back(1);
    return Gradient(std::move(colors), std::move(locations));
}

HSBColor Gradient::colorAt(double x) const
{
    if (locations_.empty() || x <= locations_.front())
        return colors_.empty() ? HSBColor{} : colors_.front();
    if (x > locations_.back())
        return colors_.back();
    // Here x lies past the first stop and not past the last, so the search ends inside the list.
    // It stops with locations_[i - 1] < x <= locations_[i], so the divisor is above zero even with
    // duplicate locations.
    size_t i = 1;
    while (locations_[i] < x)
        ++i;
    const double t = (x - locations_[i - 1]) / (locations_[i] - locations_[i - 1]);
    const HSBColor& a = colors_[i - 1];
    const HSBColor& b = colors_[i];
    auto lerp = [t](double from, double to) { return from + (to - from) * t; };
    const size_t last = colors_.size() - 1;
    double hue = lerp(a.hue, b.hue);
    // White is stored with hue 1, and blending from it would sweep through unrelated hues. With
    // insets of 0.15 and saturation 1, x = 0.0785 gives hue 0.01, saturation 0.5, brightness 1.
    if (colors_.size() > 2 && i - 1 == 0)
        hue = b.hue; // white band: hold the first hue stop's hue
    else if (colors_.size() > 2 && i == last)
        hue = a.hue; // black band: hold the last hue stop's hue
    return {hue, lerp(a.saturation, b.saturation), lerp(a.brightness, b.brightness)};
}

double gradientPositionOf(const HSBColor& color, double whiteInset, double blackInset)
{
    // A colour without saturation has no usable hue, so it goes to the middle of a band: with
    // insets of 0.15, brightness 0.8 gives 0.075 and 0.3 gives 0.925.
    if (color.saturation == 0)
        return color.brightness > 0.5 ? whiteInset / 2 : 1 - blackInset / 2;
    return whiteInset + color.hue * (1 - whiteInset - blackInset);
}

HSBColor colorForOutsideTouch(QPointF relative, Orientation orientation, const HSBColor& current)
{
    const double x = std::clamp(relative.x(), 0.0, 1.0);
    // Flipped so that higher up means more. For a horizontal slider, (0.25, 0.2) gives brightness
    // 0.25 and saturation 0.8.
    const double y = std::clamp(1 - relative.y(), 0.0, 1.0);
    HSBColor color = current;
    if (orientation == Orientation::horizontal) {
        color.saturation = y;
        color.brightness = x;
    } else {
        color.saturation = x;
        color.brightness = y;
    }
    if (current.saturation == 0)
        color.saturation = 0;
    return color;
}

QRectF sliderTouchArea(const QRectF& bounds)
{
    // Bounds of 100 x 10 grow by 10 on the left and right and by 17 above and below, to 120 x 44.
    const double dx = std::max(44 - bounds.width(), 20.0) / 2;
    const double dy = std::max(44 - bounds.height(), 20.0) / 2;
    return bounds.adjusted(-dx, -dy, dx, dy);
}

QPointF previewCenterFor(QPointF point, Orientation orientation, const QSizeF& sliderSize)
{
    if (orientation == Orientation::horizontal)
        return {std::clamp(point.x(), 0.0, sliderSize.width()), sliderSize.height() / 2};
    return {sliderSize.width() / 2, std::clamp(point.y(), 0.0, sliderSize.height())};
}

} // namespace inkvale
