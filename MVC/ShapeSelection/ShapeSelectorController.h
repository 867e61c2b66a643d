#pragma once
// The shape panel: picking the line or the rectangle closes the panel and reports the mode.
#include "View/ShapeSelectionView.h"
#include "ui/ViewController.h"

class ShapeSelectorController : public inkvale::ViewController<ShapeSelectionView>, public ShapeSelectionDelegate {
    Q_OBJECT
public:
    static constexpr double kPadWidthShare = 0.25;
    static constexpr double kPhoneWidthShare = 0.6;
    static constexpr double kHeightShare = 0.15;

    inkvale::WeakDelegate<ShapeSelectionDelegate> delegate;

    // Closes the panel, then reports the mode.
    void didSelect(VectorDrawView::DrawMode drawMode) override;

protected:
    void viewDidLoad() override;
};
