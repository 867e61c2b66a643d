#include "ShapeSelectorController.h"

#include "ui/Shell.h"

#include <cmath>

void ShapeSelectorController::viewDidLoad() {
    rootView()->delegate = this;
    // A share of the root view's size as it is when loaded (the screen's).
    const QSize frame = rootView()->size();
    const double share = inkvale::isPad() ? kPadWidthShare : kPhoneWidthShare;
    preferredContentSize = QSize(int(std::lround(frame.width() * share)), int(std::lround(frame.height() * kHeightShare)));
}

void ShapeSelectorController::didSelect(VectorDrawView::DrawMode drawMode) {
    dismiss(true);
    if (delegate) delegate->didSelect(drawMode);
}
