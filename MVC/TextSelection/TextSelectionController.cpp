#include "TextSelectionController.h"

#include <cmath>

TextSelectionController::~TextSelectionController() {
    if (isViewLoaded()) rootView()->delegate = nullptr;
}

QSize TextSelectionController::preferredContentSizeFor(bool pad, QSize rootViewSize) {
    if (pad) return kPadContentSize;
    return {int(std::lround(kPhoneWidthFraction * rootViewSize.width())),
            int(std::lround(kPhoneHeightFraction * rootViewSize.height()))};
}

void TextSelectionController::viewDidLoad() { rootView()->delegate = this; }

void TextSelectionController::didAddTextWithImage(const QImage& image) {
    if (delegate) delegate->didAddTextWithImage(image);
}
