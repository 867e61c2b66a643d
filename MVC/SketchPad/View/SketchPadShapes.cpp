// Shapes: the overlay a shape is drawn on, the shape mode, and moving each finished shape
// from the overlay onto the canvas as one element of the drawing.
#include "SketchPadView.h"

#include "Canvas.h"
#include "LineStrip.h"
#include "Records.h"

namespace {

class OverlayDelegate final : public VectorDrawViewDelegate {
public:
    // The view is held by a QPointer, so a shape finished after the view is gone is ignored.
    explicit OverlayDelegate(SketchPadView* view) : view_(view) {}
    void vectorDrawDidFinishDrawing(VectorDrawView&, const VectorTouch&) override {
        if (view_) view_->transferShapeToCanvas();
    }

private:
    QPointer<SketchPadView> view_;
};

}  // namespace

void SketchPadView::setupOverlay() {
    // The view keeps a shared reference, so the delegate lives at least as long as the view does.
    overlayDelegate_ = std::make_shared<OverlayDelegate>(this);
    shapesDrawView->setDelegate(overlayDelegate_);
    shapesDrawView->setBrush(std::make_shared<VectorBrush>(platform::Color::black(), 2, 1, 1, VectorColorBlendMode::normal));
    shapesDrawView->drawMode = VectorDrawView::DrawMode::line;
    shapesDrawView->allowedTouchTypes = {VectorDrawView::TouchType::finger, VectorDrawView::TouchType::pencil};
    shapesDrawView->setVisible(false);
}

void SketchPadView::selectShapeMode(VectorDrawView::DrawMode mode) {
    brushSelectionType = BrushSelectionType::shape;
    applyBrush();
    // Index 1 is the shapes button, by the order of the list in buildDrawer().
    highlight(arrOptionsButtons->at(1));
    shapesDrawView->drawMode = mode;
}

// Reads the finished shape from the overlay as a flat list of points, redraws it with the canvas's
// current brush and empties the overlay. Only the first item is read, which suffices because the
// overlay is cleared after each shape.
void SketchPadView::transferShapeToCanvas() {
    auto canvas = this->canvas();
    std::vector<CGPoint> points;
    if (!shapesDrawView->drawItems.empty() && shapesDrawView->drawItems.front().path) {
        for (const auto& element : shapesDrawView->drawItems.front().path->elements())
            for (int i = 0; i < element.pointCount(); ++i) points.push_back(element.points[i]);
    }
    if (canvas && canvas->currentBrush()) {
        const auto& brush = *canvas->currentBrush();
        auto line = [&](CGPoint from, CGPoint to) {
            return MLLine{from, to, brush.pointSize, brush.pointStep, mlColor(brush.color(), 1)};
        };
        std::vector<MLLine> lines;
        switch (shapesDrawView->drawMode) {
            case VectorDrawView::DrawMode::line:
                // Only the two ends count, whatever lies between them.
                if (!points.empty()) lines = {line(points.front(), points.back())};
                break;
            case VectorDrawView::DrawMode::rect:
                // The first four points are the corners, and the fourth line joins the last corner
                // back to the first. Fewer points draw nothing.
                if (points.size() >= 4)
                    lines = {line(points[0], points[1]), line(points[1], points[2]), line(points[2], points[3]),
                             line(points[3], points[0])};
                break;
            default: break;
        }
        if (!lines.empty()) {
            canvas->drawLines(lines);
            // Each shape is one element of the drawing: one undo takes it away.
            canvas->data().closeCurrentElement();
            canvas->setNeedsDisplay();
        }
    }
    // Cleared even when there was no canvas, brush or line, so a leftover shape is not taken for
    // the next one.
    shapesDrawView->drawItems.clear();
    shapesDrawView->setNeedsDisplay();
}
