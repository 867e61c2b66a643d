#pragma once
// The colour slider's bar: a rounded, white-bordered view filled with the slider
// gradient. It ignores input; the slider does the tracking.

#include "base/LayoutView.h"
#include "colorslider/Gradient.h"

namespace inkvale {

class GradientView : public LayoutView {
    Q_OBJECT
public:
    explicit GradientView(Orientation orientation, QWidget* parent = nullptr);
    // Building the bar from a form file is not supported: stops the program.
    explicit GradientView(QWidget* parent);
    explicit GradientView(const QRect& frame) = delete;

    static constexpr double kDefaultSaturation = 1.0;
    static constexpr double kDefaultWhiteInset = 0.15;
    static constexpr double kDefaultBlackInset = 0.15;
    static constexpr double kBorderWidth = 2;

    bool automaticallyAdjustsCornerRadius() const { return autoCornerRadius_; }
    void setAutomaticallyAdjustsCornerRadius(bool adjust);
    double saturation() const { return saturation_; }
    void setSaturation(double saturation);
    double whiteInset() const { return whiteInset_; }
    void setWhiteInset(double inset);
    double blackInset() const { return blackInset_; }
    void setBlackInset(double inset);
    const Gradient& gradient() const { return gradient_; }
    Orientation orientation() const { return orientation_; }
    double cornerRadius() const { return cornerRadius_; }

    // Fraction of the bar's length at which a colour sits.
    double positionOf(const HSBColor& color) const;
    // The colour for a touch at `location` in this view. Inside: the bar colour at the
    // touch. Outside: the slider's superview acts as a saturation/brightness pad.
    // Without a slider superview the current colour is kept.
    HSBColor colorForTouch(QPointF location, bool inside, const HSBColor& current) const;

protected:
    void layoutSubviews() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildGradient();

    bool autoCornerRadius_ = true;
    double saturation_ = kDefaultSaturation;
    double whiteInset_ = kDefaultWhiteInset;
    double blackInset_ = kDefaultBlackInset;
    Gradient gradient_ = Gradient::slider(kDefaultSaturation, kDefaultWhiteInset, kDefaultBlackInset);
    Orientation orientation_;
    double cornerRadius_ = 0;
};

} // namespace inkvale
