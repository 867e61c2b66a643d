/*
 * Delivers events to listeners that the pools hold only weakly. Each event method wraps its
 * arguments in a lambda and passes it to send, which locks the live objects, picks those of the
 * matching observer type by dynamic_cast and calls them one after another before returning.
 * Arguments travel by reference, so an observer must not assume they outlive the call.
 */
#include "Observers.h"

#include <algorithm>

void WeakObjectsPool::compact() {
    // An expired box is skipped when sending but stays in boxes until this removes it.
    std::erase_if(boxes, [](const WeakObjectBox& box) { return box.unboxed.expired(); });
}

std::vector<std::shared_ptr<AnyObject>> WeakObjectsPool::liveObjects() const {
    // Sending walks this strong copy, so a listener may add to the pool or release another
    // listener mid-event; one added then hears only later events.
    std::vector<std::shared_ptr<AnyObject>> live;
    live.reserve(boxes.size());
    for (const auto& box : boxes)
        if (auto object = box.unboxed.lock()) live.push_back(std::move(object));
    return live;
}

void DataObserverPool::lineStripBegan(LineStrip& strip, CanvasData& data) {
    send<DataObserver>([&](DataObserver& o) { o.lineStripBegan(strip, data); });
}
void DataObserverPool::elementFinished(CanvasElement& element, CanvasData& data) {
    send<DataObserver>([&](DataObserver& o) { o.elementFinished(element, data); });
}
void DataObserverPool::dataCleared(CanvasData& data) {
    send<DataObserver>([&](DataObserver& o) { o.dataCleared(data); });
}
void DataObserverPool::dataUndone(CanvasData& data) {
    send<DataObserver>([&](DataObserver& o) { o.dataUndone(data); });
}
void DataObserverPool::dataRedone(CanvasData& data) {
    send<DataObserver>([&](DataObserver& o) { o.dataRedone(data); });
}
void DataObserverPool::dataReplaced(CanvasData& old, CanvasData& replacement) {
    send<DataObserver>([&](DataObserver& o) { o.dataReplaced(old, replacement); });
}

// This pool is itself an ActionObserver and can sit in another pool; a cycle of pools would
// recurse without end.
void ActionObserverPool::chartletPlaced(Canvas& canvas, Chartlet& chartlet) {
    send<ActionObserver>([&](ActionObserver& o) { o.chartletPlaced(canvas, chartlet); });
}
void ActionObserverPool::lineBegan(Canvas& canvas, const Pan& pan) {
    send<ActionObserver>([&](ActionObserver& o) { o.lineBegan(canvas, pan); });
}
void ActionObserverPool::lineMoved(Canvas& canvas, const Pan& pan) {
    send<ActionObserver>([&](ActionObserver& o) { o.lineMoved(canvas, pan); });
}
void ActionObserverPool::lineEnded(Canvas& canvas, const Pan& pan) {
    send<ActionObserver>([&](ActionObserver& o) { o.lineEnded(canvas, pan); });
}
void ActionObserverPool::canvasRedrawn(Canvas& canvas, RenderTarget& target) {
    send<ActionObserver>([&](ActionObserver& o) { o.canvasRedrawn(canvas, target); });
}
void ActionObserverPool::canvasZoomed(Canvas& canvas, double zoom) {
    send<ActionObserver>([&](ActionObserver& o) { o.canvasZoomed(canvas, zoom); });
}
void ActionObserverPool::canvasScrolled(Canvas& canvas) {
    send<ActionObserver>([&](ActionObserver& o) { o.canvasScrolled(canvas); });
}
