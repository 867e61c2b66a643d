#pragma once
// The brush picker: a popover with the category tabs, the brush thumbnails and the size and
// opacity section. Picking a brush hands the shared choice to the delegate and closes the
// picker; moving a fader reports at once.
#include "View/BrushSelectionView.h"
#include "ui/ViewController.h"

#include <optional>

class BrushSelectionVC : public inkvale::ViewController<BrushSelectionView>, public BrushSelectionDelegate {
    Q_OBJECT
public:
    static constexpr QSize kPadSize{420, 450};  // wide enough for every category tab
    static constexpr QSize kPhoneSize{360, 450};  // every tab and three whole columns in a phone's width
    static constexpr double kShowChosenTabDelay = 0.05;  // seconds after viewWillAppear

    inkvale::WeakDelegate<BrushSelectionDelegate> delegate;
    // Set by the presenter before the picker appears.
    std::shared_ptr<BrushSelectedModel> brushSelectionModel;  // the drawing screen's choice
    std::optional<double> currentOpacity;
    std::optional<double> currentSize;  // points

    void viewWillAppear(bool animated) override;

    void didSelectWithBrush(std::shared_ptr<BrushSelectedModel> brush) override;
    void didSelectWithSize(double size) override;
    void didSelectWithOpacity(double opacity) override;
    bool respondsToDismisController() const override { return true; }
    void dismisController() override;

protected:
    void viewDidLoad() override;
};
