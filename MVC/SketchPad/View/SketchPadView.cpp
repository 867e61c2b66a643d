#include "SketchPadView.h"

#include <QVBoxLayout>

void SketchPadView::setup() {
    View::setup();
    setObjectName("SketchPadView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    drawingArea = new DrawingArea(this);
    layout->addWidget(drawingArea);
    viewDrawingHolder = drawingArea->holder();
}
