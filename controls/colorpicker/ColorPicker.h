#pragma once
// The HSV colour control: the hue/saturation disc with its cursor, the brightness
// wheel with its marker. Drags and taps on the disc pick hue and saturation, the wheel
// picks brightness. Every distinct new colour gives a selection tick and one
// valueChanged(); a colour set from code gives neither.

#include "base/Control.h"
#include "base/GestureTracker.h"
#include "colormap/ColorMapView.h"
#include "colorpicker/BrightnessSlider.h"

#include <memory>
#include <optional>

namespace inkvale {

class Haptics;

class ColorPicker : public Control, private BrightnessSliderDelegate {
    Q_OBJECT
public:
    explicit ColorPicker(QWidget* parent = nullptr);
    explicit ColorPicker(const QRect& frame, QWidget* parent = nullptr);
    ~ColorPicker() override;

    static constexpr double kSideReserve = 108;
    static constexpr double kMapExtra = 24;
    static constexpr double kWheelWidth = 72;
    static constexpr double kMarkerHeight = 28;

    // Sets the colour (matched into `space`) without notifying; must run before the
    // first layout.
    void setColor(const QColor& color, ColorMapSpace space);
    // The current colour; reading either before setColor() stops the program.
    QColor color() const;
    HSVColor hsvColor() const;
    ColorMapSpace colorSpace() const;

    BrightnessCursor* brightnessCursor() const { return brightnessCursor_; }
    BrightnessSlider* brightnessSlider() const { return brightnessSlider_; }
    ColorMapView* colorMap() const { return colorMap_; }
    ColorMapCursor* colorMapCursor() const { return colorMapCursor_; }

    // Actions of the disc's recognisers (locations in the disc's coordinates).
    void handleColorMapPan(GestureState state, QPointF location);
    void handleColorMapTap(QPointF location);

protected:
    void layoutSubviews() override;

private:
    void setup();
    void updateParts(bool moveWheel);
    void colorDidChange();
    void brightnessChanged(double brightness) override;

    std::optional<ColorMapSpace> colorSpace_;
    BrightnessCursor* brightnessCursor_ = nullptr;
    BrightnessSlider* brightnessSlider_ = nullptr;
    ColorMapView* colorMap_ = nullptr;
    ColorMapCursor* colorMapCursor_ = nullptr;
    std::optional<HSVColor> hsvColor_;
    std::shared_ptr<Haptics> feedbackGenerator_;
    std::optional<HSVColor> prevFeedbackedHSV_;
    std::optional<HSVColor> prevSentActionHSV_;
};

} // namespace inkvale
