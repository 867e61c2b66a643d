/*
 * Hands the presenter's brush, size and opacity to the view each time the picker appears, and
 * relays the view's reports to its own delegate. It is itself the view's delegate, so a pick
 * travels from the view through here to the presenter, and the view then asks this controller to
 * dismiss itself. The presenter's values have to be set before viewWillAppear, which reads them.
 */
#include "BrushSelectionVC.h"

#include "core/Log.h"
#include "ui/Shell.h"

void BrushSelectionVC::viewDidLoad() {
    preferredContentSize = inkvale::isPad() ? kPadSize : kPhoneSize;
    rootView()->setDelegate(this);
}

void BrushSelectionVC::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    BrushSelectionView* view = rootView();
    view->currenSelBrush = brushSelectionModel;
    view->collectionViewBrushes->reloadData();
    inkvale::runAfter(kShowChosenTabDelay, [view] { view->showChosenBrushTab(); }, view);
    // The presenter sets both values; without them the faders keep what they show.
    if (currentSize) {
        // The slider works on a hundredth of the size in points, so 25 points sets it to 0.25.
        view->sliderSize->setValue(*currentSize / 100);
        view->section->sliderSizeValueDidChange();
    } else {
        platform::log("The brush picker appeared without a current size");
    }
    if (currentOpacity) {
        view->sliderOpacity->setValue(*currentOpacity);
        view->section->sliderOpacityValueDidChange();
    } else {
        platform::log("The brush picker appeared without a current opacity");
    }
}

void BrushSelectionVC::didSelectWithBrush(std::shared_ptr<BrushSelectedModel> brush) {
    if (delegate) delegate->didSelectWithBrush(std::move(brush));
}

void BrushSelectionVC::didSelectWithSize(double size) {
    if (delegate) delegate->didSelectWithSize(size);
}

void BrushSelectionVC::didSelectWithOpacity(double opacity) {
    if (delegate) delegate->didSelectWithOpacity(opacity);
}

void BrushSelectionVC::dismisController() { dismiss(true); }
