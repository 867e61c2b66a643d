/*
 * Sizes the panel for the device, passes chosen colours to its own delegate and dismisses itself
 * when asked.
 */
#include "ColorSelectionVC.h"

#include "ui/Shell.h"

void ColorSelectionVC::viewDidLoad() {
    preferredContentSize = inkvale::isPad() ? kPadSize : kPhoneSize;
    rootView()->delegate = this;
}

void ColorSelectionVC::didSelectWithColor(const QColor& color) {
    if (delegate) delegate->didSelectWithColor(color);
}

void ColorSelectionVC::dismisController() { dismiss(true); }
