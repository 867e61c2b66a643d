#include "SizeOpactiySelView.h"

#include "core/Log.h"

#include <QVBoxLayout>

void SizeOpactiySelView::setup() {
    View::setup();
    setObjectName("SizeOpactiySelView");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    section = new SizeOpacitySection(this);
    section->addStabiliser();
    column->addWidget(section);
    sliderSize = section->sliderSize;
    lblSize = section->lblSize;
    viewSizeDisplayer = section->viewSizeDisplayer;
    lblOpacity = section->lblOpacity;
    sliderOpacity = section->sliderOpacity;
    viewOpacityDisplayer = section->viewOpacityDisplayer;
}

void SizeOpactiySelView::setSize(double size) {
    platform::log("Size: " + decimalText(size));
    sliderSize->setValue(size / 100);
    section->sliderSizeValueDidChange();
}
