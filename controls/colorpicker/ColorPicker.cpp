/*
 * Keeps one HSV colour and makes the disc, wheel and both markers follow it. Disc gestures replace
 * hue and saturation, wheel scrolling replaces brightness; both then run updateParts() and
 * colorDidChange(). setColor() and layout run only updateParts(), so they notify nobody.
 * setColor() has to come before the first layout or gesture, since hsvColor() aborts without a
 * colour.
 */
#include "ColorPicker.h"

#include "Haptics.h"

#include <cstdio>
#include <cstdlib>

namespace inkvale {

namespace {
[[noreturn]] void stopWithoutColor()
{
    std::fprintf(stderr, "ColorPicker: the colour is read before it was set\n");
    std::abort();
}
} // namespace

ColorPicker::ColorPicker(QWidget* parent) : Control(parent) { setup(); }

ColorPicker::ColorPicker(const QRect& frame, QWidget* parent) : Control(parent)
{
    setGeometry(frame);
    setup();
}

// The wheel is a child widget, destroyed only after this class's own members, so it must let go of
// the delegate first.
ColorPicker::~ColorPicker() { brightnessSlider_->setDelegate(nullptr); }

void ColorPicker::setup()
{
    // Siblings stack in creation order, so the markers are made after the disc and wheel they lie
    // on.
    colorMap_ = new ColorMapView(this);
    brightnessSlider_ = new BrightnessSlider(this);
    brightnessCursor_ = new BrightnessCursor(this);
    colorMapCursor_ = new ColorMapCursor(this);
    auto* tracker = new GestureTracker(colorMap_);
    tracker->setPanDistance(2);
    connect(tracker, &GestureTracker::pan, this, &ColorPicker::handleColorMapPan);
    connect(tracker, &GestureTracker::tap, this, &ColorPicker::handleColorMapTap);
    brightnessSlider_->setDelegate(this);
    feedbackGenerator_ = defaultHaptics();
    feedbackGenerator_->prepare();
}

void ColorPicker::setColor(const QColor& color, ColorMapSpace space)
{
    colorSpace_ = space;
    colorMap_->model().setColorSpace(space);
    colorMap_->setNeedsLayout();
    hsvColor_ = hsvColorFrom(color, space);
    if (parentWidget())
        updateParts(true);
}

QColor ColorPicker::color() const { return toColor(hsvColor()); }

HSVColor ColorPicker::hsvColor() const
{
    if (!hsvColor_)
        stopWithoutColor();
    return *hsvColor_;
}

ColorMapSpace ColorPicker::colorSpace() const
{
    if (!colorSpace_)
        stopWithoutColor();
    return *colorSpace_;
}

void ColorPicker::layoutSubviews()
{
    const double w = width(), h = height();
    // For width 300, s is 192: the disc's view spans x 0 to 216 and the wheel 216 to 288, leaving
    // 12 points free at the right.
    const double s = w - kSideReserve;
    colorMap_->setGeometry(QRectF(0, (h - s) / 2, s + kMapExtra, s).toRect());
    brightnessSlider_->setGeometry(QRectF(s + kMapExtra, (h - s) / 2, kWheelWidth, s).toRect());
    brightnessCursor_->setGeometry(QRectF(s + kMapExtra, (h - kMarkerHeight) / 2, kWheelWidth, kMarkerHeight).toRect());
    // Both children are laid out before updateParts(), which needs the disc's square and the
    // wheel's inset.
    colorMap_->layoutIfNeeded();
    brightnessSlider_->layoutIfNeeded();
    updateParts(true);
}

void ColorPicker::updateParts(bool moveWheel)
{
    const HSVColor color = hsvColor();
    brightnessCursor_->show(color);
    colorMap_->setColorMapOpacity(color.brightness);
    const QPointF inMap = pointFor(color.hue, color.saturation, colorMap_->mapSquare());
    colorMapCursor_->setCenter(colorMap_->mapTo(this, inMap));
    colorMapCursor_->show(color);
    brightnessSlider_->showHueSaturation(color.colorSpace, color.hue, color.saturation);
    // False when the user made the change: brightness comes in steps of 0.01, or 5 content points,
    // and moving the wheel to it would jerk a scroll in progress.
    if (moveWheel)
        brightnessSlider_->setBrightness(color.brightness);
}

void ColorPicker::colorDidChange()
{
    const HSVColor color = *hsvColor_;
    // Scrolling within one brightness step yields an equal colour, which gives no second tick or
    // action.
    if (!prevFeedbackedHSV_ || *prevFeedbackedHSV_ != color) {
        feedbackGenerator_->selectionChanged();
        prevFeedbackedHSV_ = color;
    }
    if (!prevSentActionHSV_ || *prevSentActionHSV_ != color) {
        sendActions(Event::valueChanged);
        prevSentActionHSV_ = color;
    }
}

void ColorPicker::handleColorMapPan(GestureState state, QPointF location)
{
    if (state == GestureState::began)
        colorMapCursor_->setGrown(true);
    else if (state == GestureState::ended || state == GestureState::cancelled || state == GestureState::failed)
        colorMapCursor_->setGrown(false);
    // Every pan state, the last one included, also picks the colour at its location.
    handleColorMapTap(location);
}

void ColorPicker::handleColorMapTap(QPointF location)
{
    HSVColor picked = colorMap_->hueSaturationAt(location);
    // The disc supplies no brightness of its own, so the current one is carried over.
    picked.brightness = hsvColor().brightness;
    hsvColor_ = picked;
    updateParts(false);
    colorDidChange();
}

void ColorPicker::brightnessChanged(double brightness)
{
    HSVColor color = hsvColor();
    color.brightness = brightness;
    hsvColor_ = color;
    updateParts(false);
    colorDidChange();
}

} // namespace inkvale
