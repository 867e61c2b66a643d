/*
 * Moves a drawing's elements between the open slot, the closed list, the redo list and the clear
 * history. Strokes, stamps and layer changes reach the closed list through closeCurrentElement(),
 * which numbers them and ends any chance of redo. A clear is no element there: it swaps the whole
 * list and its base layers into the history, and a ClearAction stands for it only once undone.
 * Observers and handlers are told after the lists have changed.
 */
#include "CanvasData.h"

#include "Brush.h"
#include "Chartlet.h"
#include "LineStrip.h"
#include "RenderTarget.h"

void ClearAction::draw(RenderTarget* target) {
    if (target) target->clear();
}

void CanvasData::addLines(const std::vector<MLLine>& lines, const std::shared_ptr<Brush>& brush) {
    if (lines.empty()) return;
    // A change of brush or layer ends the stroke, so one strip never spans two layers.
    if (auto* strip = dynamic_cast<LineStrip*>(currentElement.get());
        strip && strip->brush.lock() == brush && strip->layer == currentLayer) {
        strip->addLines(lines);
        return;
    }
    closeCurrentElement();
    auto strip = std::make_shared<LineStrip>(lines, brush);
    strip->layer = currentLayer;
    currentElement = strip;
    // Needed although closing clears it too: with nothing open, closeCurrentElement() returns
    // early and canRedo() would stay true during the stroke.
    undoArray.clear();
    observers->lineStripBegan(*strip, *this);
    if (h_onElementBegin) h_onElementBegin(*this);
}

void CanvasData::addChartlet(const std::shared_ptr<Chartlet>& chartlet, bool grouped) {
    using ChartletGroup = ElementGroup<Chartlet>;
    auto* group = dynamic_cast<ChartletGroup*>(currentElement.get());
    // A group on another layer counts as absent, so it is closed below and a new one opened.
    if (group && group->layer != currentLayer) group = nullptr;
    chartlet->layer = currentLayer;
    // Whatever else is open (a stroke) is closed first, so it is never lost.
    if (currentElement && !(grouped && group)) closeCurrentElement();
    if (!grouped) {
        currentElement = chartlet;
        closeCurrentElement();
        return;
    }
    if (!group) {
        auto fresh = std::make_shared<ChartletGroup>();
        fresh->layer = currentLayer;
        group = fresh.get();
        currentElement = fresh;
    }
    group->elements.push_back(chartlet);
}

int CanvasData::lastIndex() const { return elements.empty() ? 0 : elements.back()->index; }

void CanvasData::closeCurrentElement() {
    if (!currentElement) return;
    // Emptying the slot before the callbacks lets them see nothing open, and a nested close
    // returns at once.
    Element element = std::move(currentElement);
    currentElement.reset();
    // Numbers follow the last closed element: after 1, 2, 3 and one undo, the next is 3 again;
    // after a clear, 1.
    element->index = lastIndex() + 1;
    elements.push_back(element);
    undoArray.clear();
    observers->elementFinished(*element, *this);
    if (h_onElementFinish) h_onElementFinish(*this);
}

void CanvasData::addLayerChange(const std::shared_ptr<LayerChange>& op) {
    closeCurrentElement();
    currentElement = op;
    closeCurrentElement();
    currentLayer = op->currentAfter;
}

namespace {

// The current layer when it is still in the stack, else the top one.
LayerID existingLayer(const CanvasData& data, LayerID wanted) {
    const LayerStack stack = foldLayers(data);
    return stack.indexOf(wanted) >= 0 ? wanted : stack.layers.back().properties.id;
}

}  // namespace

void CanvasData::recordClear() {
    closeCurrentElement();
    if (elements.empty()) return;
    // Folded while the elements are still there, since their layer changes shape the emptied
    // stack.
    LayerBase emptied = foldLayers(*this).base();
    clearedElements.push_back(elements);
    clearedBases.push_back(std::move(base));
    base = std::move(emptied);
    elements.clear();
    undoArray.clear();
    observers->dataCleared(*this);
}

bool CanvasData::undo() {
    closeCurrentElement();
    if (!elements.empty()) {
        undoArray.push_back(elements.back());
        elements.pop_back();
        if (auto* op = dynamic_cast<LayerChange*>(undoArray.back().get())) currentLayer = op->currentBefore;
    } else if (!clearedElements.empty()) {
        // With A and B drawn and cleared, this brings back [A, B] and leaves the marker for redo()
        // to clear them again.
        undoArray.push_back(std::make_shared<ClearAction>());
        elements = std::move(clearedElements.back());
        clearedElements.pop_back();
        if (!clearedBases.empty()) {
            base = std::move(clearedBases.back());
            clearedBases.pop_back();
        }
    } else {
        return false;
    }
    // The restored stack may lack the current layer, as selecting one is not recorded.
    currentLayer = existingLayer(*this, currentLayer);
    observers->dataUndone(*this);
    if (h_onUndo) h_onUndo(*this);
    return true;
}

bool CanvasData::redo() {
    // An open element blocks redo; closing it would empty the redo list.
    if (currentElement || undoArray.empty()) return false;
    Element last = undoArray.back();
    if (dynamic_cast<ClearAction*>(last.get())) {
        LayerBase emptied = foldLayers(*this).base();
        clearedElements.push_back(std::move(elements));
        clearedBases.push_back(std::move(base));
        base = std::move(emptied);
        elements.clear();
    } else {
        elements.push_back(last);
        if (auto* op = dynamic_cast<LayerChange*>(last.get())) currentLayer = op->currentAfter;
    }
    currentLayer = existingLayer(*this, currentLayer);
    undoArray.pop_back();
    observers->dataRedone(*this);
    if (h_onRedo) h_onRedo(*this);
    return true;
}

void CanvasData::addDataObserver(const std::shared_ptr<DataObserver>& observer) {
    observers->compact();
    observers->add(observer);
}
