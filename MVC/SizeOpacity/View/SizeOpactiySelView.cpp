/*
 * Builds the size and opacity picker from the shared section plus a stabiliser row. setup() must
 * run before setSize(), which uses the outlets that takeSection() fills.
 */
#include "SizeOpactiySelView.h"

#include "core/Log.h"

#include <QVBoxLayout>

void SizeOpactiySelView::setup() {
    View::setup();
    setObjectName("SizeOpactiySelView");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    takeSection(new SizeOpacitySection(this));
    section->addStabiliser();
    column->addWidget(section);
}

void SizeOpactiySelView::setSize(double size) {
    platform::log("Size: " + decimalText(size));
    // A size of 50 puts the fader at 0.5.
    sliderSize->setValue(size / 100);
    section->sliderSizeValueDidChange();
}
