/*
 * Sits between the picker's view and its presenter: it sizes the popover on load, puts the
 * presenter's values into the faders just before appearing, and passes each report from the view
 * on to its own delegate.
 */
#include "SizeOpactiySelectorVC.h"

#include "core/Log.h"
#include "ui/Shell.h"

#include <cmath>

void SizeOpactiySelectorVC::viewDidLoad() {
    rootView()->setDelegate(this);
    exactPreferredContentSize = inkvale::isPad() ? QSizeF(kPadSize) : QSizeF(kPhoneWidthShare * rootView()->width(), kPhoneHeight);
    // toSize rounds to the nearest whole number, so a width of 331.5 becomes 332.
    preferredContentSize = exactPreferredContentSize.toSize();
}

void SizeOpactiySelectorVC::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The presenter sets both values; without them the faders keep what they show.
    if (currentSize) rootView()->setSize(*currentSize);
    else platform::log("The size and opacity picker appeared without a current size");
    if (currentOpacity) {
        rootView()->sliderOpacity->setValue(*currentOpacity);
        // Called by hand so that the preview and label match the new value. It also reports to the
        // section's delegate, as a fader move would.
        rootView()->section->sliderOpacityValueDidChange();
    } else {
        platform::log("The size and opacity picker appeared without a current opacity");
    }
    // The stabiliser fader is null until addStabiliser has run on the section.
    if (currentStabiliser && rootView()->section->sliderStabiliser) {
        rootView()->section->sliderStabiliser->setValue(*currentStabiliser);
        rootView()->section->sliderStabiliserValueDidChange();
    }
}

void SizeOpactiySelectorVC::didSelectWithSize(double size) {
    if (delegate) delegate->didSelectWithSize(size);
}

void SizeOpactiySelectorVC::didSelectWithOpacity(double opacity) {
    if (delegate) delegate->didSelectWithOpacity(opacity);
}

void SizeOpactiySelectorVC::didSelectWithStabiliser(double stabiliser) {
    if (delegate) delegate->didSelectWithStabiliser(stabiliser);
}
