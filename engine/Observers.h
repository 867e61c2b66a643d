#pragma once
// Weakly held listeners: data observers hear about changes of the recorded drawing,
// action observers about drawing actions on the canvas. A listener that goes away simply
// stops being told; nobody unregisters.
#include "Records.h"

#include <functional>
#include <memory>
#include <vector>

class Canvas;
class CanvasData;
class CanvasElement;
class Chartlet;
class LineStrip;
class RenderTarget;

// The common base of every object a pool can hold.
class AnyObject {
public:
    virtual ~AnyObject() = default;
};

class DataObserver : public virtual AnyObject {
public:
    virtual void lineStripBegan(LineStrip&, CanvasData&) {}
    virtual void elementFinished(CanvasElement&, CanvasData&) {}
    virtual void dataCleared(CanvasData&) {}
    virtual void dataUndone(CanvasData&) {}
    virtual void dataRedone(CanvasData&) {}
    virtual void dataReplaced(CanvasData& old, CanvasData& replacement) { (void)old, (void)replacement; }
};

// Calls back on every change of the record that leaves it other than it was: an element
// closed, a clear, an undo, a redo, a record replaced (not the samples of an open stroke).
// For hosts that follow the record: autosave, undo and redo buttons, a list of layers.
class RecordChangeObserver final : public DataObserver {
public:
    explicit RecordChangeObserver(std::function<void()> changed) : changed_(std::move(changed)) {}
    void elementFinished(CanvasElement&, CanvasData&) override { changed_(); }
    void dataCleared(CanvasData&) override { changed_(); }
    void dataUndone(CanvasData&) override { changed_(); }
    void dataRedone(CanvasData&) override { changed_(); }
    void dataReplaced(CanvasData&, CanvasData&) override { changed_(); }

private:
    std::function<void()> changed_;
};

class ActionObserver : public virtual AnyObject {
public:
    virtual void chartletPlaced(Canvas&, Chartlet&) {}
    virtual void lineBegan(Canvas&, const Pan&) {}
    virtual void lineMoved(Canvas&, const Pan&) {}
    virtual void lineEnded(Canvas&, const Pan&) {}
    virtual void canvasRedrawn(Canvas&, RenderTarget&) {}
    virtual void canvasZoomed(Canvas&, double zoom) { (void)zoom; }
    virtual void canvasScrolled(Canvas&) {}
};

struct WeakObjectBox {
    std::weak_ptr<AnyObject> unboxed;
};

class WeakObjectsPool {
public:
    std::vector<WeakObjectBox> boxes;

    void add(const std::shared_ptr<AnyObject>& object) { boxes.push_back({object}); }
    // Keeps only the boxes whose object still exists, in their order.
    void compact();
    // The objects still alive, in order, held strongly for the caller.
    std::vector<std::shared_ptr<AnyObject>> liveObjects() const;

protected:
    // Calls `event` on every live object that implements Observer, in order.
    template <class Observer, class Event>
    void send(Event&& event) const {
        for (auto& object : liveObjects())
            if (auto* observer = dynamic_cast<Observer*>(object.get())) event(*observer);
    }
};

class DataObserverPool : public WeakObjectsPool {
public:
    void lineStripBegan(LineStrip& strip, CanvasData& data);
    void elementFinished(CanvasElement& element, CanvasData& data);
    void dataCleared(CanvasData& data);
    void dataUndone(CanvasData& data);
    void dataRedone(CanvasData& data);
    void dataReplaced(CanvasData& old, CanvasData& replacement);
};

// A pool stands wherever one action observer is expected and passes every event on.
class ActionObserverPool : public WeakObjectsPool, public ActionObserver {
public:
    void chartletPlaced(Canvas& canvas, Chartlet& chartlet) override;
    void lineBegan(Canvas& canvas, const Pan& pan) override;
    void lineMoved(Canvas& canvas, const Pan& pan) override;
    void lineEnded(Canvas& canvas, const Pan& pan) override;
    void canvasRedrawn(Canvas& canvas, RenderTarget& target) override;
    void canvasZoomed(Canvas& canvas, double zoom) override;
    void canvasScrolled(Canvas& canvas) override;
};
