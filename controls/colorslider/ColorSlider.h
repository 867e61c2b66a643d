#pragma once
// A one-dimensional colour control: a rounded bar from white through the hues to
// black, with an optional preview bubble that follows the finger. Dragging off the
// bar turns the area around it (the slider's parent) into a saturation/brightness
// pad for the current hue.
//
// Events: touchDown then valueChanged on press, valueChanged on every move,
// touchUpInside/touchUpOutside on release, touchCancel on cancel.

#include "base/Control.h"
#include "colorslider/DefaultPreviewView.h"
#include "colorslider/Gradient.h"
#include "colorslider/GradientView.h"

#include <QPointer>

namespace inkvale {

struct PointerSample;

class ColorSlider : public Control {
    Q_OBJECT
public:
    // A slider with a DefaultPreviewView on the given side.
    ColorSlider(Orientation orientation, DefaultPreviewView::Side previewSide, QWidget* parent = nullptr);
    // A slider with the given preview (may be null for none); the slider takes it over.
    ColorSlider(Orientation orientation, ColorSliderPreviewing* previewView, QWidget* parent = nullptr);
    // Building the slider from a form file is not supported: stops the program.
    explicit ColorSlider(QWidget* parent);
    explicit ColorSlider(const QRect& frame) = delete;
    ~ColorSlider() override;

    static constexpr double kMinimumTouchExtent = 44;
    static constexpr double kPreviewThickness = 25;
    static constexpr double kPreviewOverhang = 10;

    GradientView* gradientView() const { return gradientView_; }
    ColorSliderPreviewing* previewView() const { return previewView_; }
    Orientation orientation() const { return orientation_; }
    HSBColor internalColor() const { return internalColor_; }

    // The colour with alpha 1.
    QColor color() const;
    // Takes hue, saturation and brightness of `color` (hue 0, saturation 1, brightness 1
    // for an invalid colour), resets the preview and sends valueChanged.
    void setColor(const QColor& color);

    // The widget that takes a touch at `point` (slider coordinates): in the enlarged
    // touch area the topmost input-taking subview, else the slider; outside it, none.
    QWidget* hitTest(QPointF point) const;
    // Whether a tracked touch at `point` counts as inside the slider.
    bool isTouchInside(QPointF point) const;

    // Whether the slider resizes the preview on layout.
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool resize) { autoresizesSubviews_ = resize; }

protected:
    void layoutSubviews() override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setup();
    void watchParent();
    bool handlePointer(const PointerSample& sample);
    void beginTracking(QPointF location);
    void continueTracking(QPointF location);
    void endTracking(QPointF location);
    void cancelTracking();
    void placePreview(QPointF point);

    GradientView* gradientView_ = nullptr;
    QPointer<ColorSliderPreviewing> previewView_;
    Orientation orientation_ = Orientation::horizontal;
    HSBColor internalColor_;
    bool autoresizesSubviews_ = true;
    bool tracking_ = false;
    bool trackingFromParent_ = false;
    QPointer<QWidget> watchedParent_;
};

} // namespace inkvale
