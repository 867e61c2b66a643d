#pragma once
// The drawing screen's root view. For now: the drawing area, whose holder carries the canvas.
#include "ui/View.h"
#include "DrawingArea.h"

class SketchPadView : public inkvale::View {
    Q_OBJECT
public:
    using View::View;
    void setup() override;

    DrawingArea* drawingArea = nullptr;
    PanRotateZoomImageView* viewDrawingHolder = nullptr;
    // The painting canvas; nothing until the drawing area has its first size.
    std::shared_ptr<Canvas> canvas() const { return drawingArea ? drawingArea->canvas() : nullptr; }
};
