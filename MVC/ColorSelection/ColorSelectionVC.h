#pragma once
// The colour panel: a popover with 131 presets and a picker cell that fades to the HSV
// colour picker. A preset is reported and closes the panel; after the picker cell every
// picker change is reported and the panel stays.
#include "View/ColorSelectionView.h"
#include "ui/ViewController.h"

class ColorSelectionVC : public inkvale::ViewController<ColorSelectionView>, public ColorSelectionDelegate {
    Q_OBJECT
public:
    static constexpr QSize kPadSize{450, 350};
    static constexpr QSize kPhoneSize{250, 200};

    inkvale::WeakDelegate<ColorSelectionDelegate> delegate;

    void didSelectWithColor(const QColor& color) override;
    bool respondsToDismisController() const override { return true; }
    void dismisController() override;

protected:
    void viewDidLoad() override;
};
