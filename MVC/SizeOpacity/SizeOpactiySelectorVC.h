#pragma once
// The size and opacity picker: a small popover with the size and opacity section and the
// stabiliser. It reports every fader move to its delegate and never closes itself.
#include "View/SizeOpactiySelView.h"
#include "ui/ViewController.h"

#include <optional>

class SizeOpactiySelectorVC : public inkvale::ViewController<SizeOpactiySelView>, public SizeOpacitySelectionDelegate {
    Q_OBJECT
public:
    static constexpr QSize kPadSize{300, 235};
    static constexpr double kPhoneWidthShare = 0.85;
    static constexpr int kPhoneHeight = 235;

    inkvale::WeakDelegate<SizeOpacitySelectionDelegate> delegate;
    // Set by the presenter before the picker appears.
    std::optional<double> currentOpacity;
    std::optional<double> currentSize;  // points
    std::optional<double> currentStabiliser;  // 0…1
    // The preferred size before rounding to whole points (0.85 × 390 = 331.5 on a phone).
    QSizeF exactPreferredContentSize;

    void viewWillAppear(bool animated) override;
    void didSelectWithSize(double size) override;
    void didSelectWithOpacity(double opacity) override;
    void didSelectWithStabiliser(double stabiliser) override;

protected:
    void viewDidLoad() override;
};
