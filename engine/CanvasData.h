#pragma once
// The record of a drawing: closed elements in drawing order, the open element, the redo
// list and the history of clears. The canvas redraws its picture from this record at any
// time; undo, redo and clear change only the record.
#include "CanvasElement.h"
#include "Layers.h"
#include "Observers.h"

#include <functional>
#include <memory>
#include <vector>

class Brush;
class Chartlet;
struct MLLine;

// Elements placed as one unit, which one undo removes together.
template <class Element>
class ElementGroup final : public CanvasElement {
public:
    std::vector<std::shared_ptr<Element>> elements;

    void draw(RenderTarget* target) override {
        for (auto& element : elements) element->draw(target);
    }
    bool touchedBoxes(std::vector<ContentBox>& out) const override {
        for (auto& element : elements)
            if (!element->touchedBoxes(out)) return false;
        return true;
    }
};

// Stands in the redo list for a clear that was undone.
class ClearAction final : public CanvasElement {
public:
    void draw(RenderTarget* target) override;
};

class CanvasData {
public:
    using Element = std::shared_ptr<CanvasElement>;
    using Handler = std::function<void(CanvasData&)>;

    virtual ~CanvasData() = default;

    std::vector<std::vector<Element>> clearedElements;  // the elements before each clear, newest last
    std::vector<Element> elements;                      // closed elements, in drawing order
    Element currentElement;                             // the open stroke or stamp group
    std::vector<Element> undoArray;                     // the redo list, newest last
    // The layers `elements` start from, and those each cleared list started from.
    LayerBase base;
    std::vector<LayerBase> clearedBases;  // parallel to clearedElements
    // The layer new strokes and stamps go to. Not part of the record: undo and redo of a
    // layer operation set it to what the operation found or left.
    LayerID currentLayer = 1;
    std::shared_ptr<DataObserverPool> observers = std::make_shared<DataObserverPool>();
    Handler h_onElementBegin;
    Handler h_onElementFinish;
    Handler h_onRedo;
    Handler h_onUndo;

    // Extends the open stroke when it was made by this very brush, otherwise starts a new one.
    virtual void addLines(const std::vector<MLLine>& lines, const std::shared_ptr<Brush>& brush);
    // Ungrouped: a closed element at once. Grouped: joins (or opens) the open stamp group.
    virtual void addChartlet(const std::shared_ptr<Chartlet>& chartlet, bool grouped);
    virtual int lastIndex() const;
    // Numbers the open element, appends it to `elements` and empties the redo list.
    virtual void closeCurrentElement();
    // Records a change of the layers as a closed element (whatever was open is closed first)
    // and makes its currentAfter the current layer.
    virtual void addLayerChange(const std::shared_ptr<LayerChange>& change);
    // Moves the drawing into the clear history; nothing for an empty drawing. The layers stay,
    // each emptied.
    virtual void recordClear();
    virtual bool canRedo() const { return !undoArray.empty(); }
    virtual bool canUndo() const { return !elements.empty() || !clearedElements.empty(); }
    // True when something changed; the caller then redraws.
    virtual bool undo();
    virtual bool redo();
    virtual void addDataObserver(const std::shared_ptr<DataObserver>& observer);

    CanvasData& onElementBegin(Handler handler) { h_onElementBegin = std::move(handler); return *this; }
    CanvasData& onElementFinish(Handler handler) { h_onElementFinish = std::move(handler); return *this; }
    CanvasData& onRedo(Handler handler) { h_onRedo = std::move(handler); return *this; }
    CanvasData& onUndo(Handler handler) { h_onUndo = std::move(handler); return *this; }
};
