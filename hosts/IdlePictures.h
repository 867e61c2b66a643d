#pragma once
// The idle moment the Qt hosts give a canvas for the pictures it keeps for undo.
#include "Canvas.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace hosts {

// Takes the canvas's due undo pictures once the event loop has handled what waits (the frame
// just asked for is painted first), so no stroke pays for them; a stroke begun before then
// leaves them due for the next idle moment. `queued` keeps one request at a time.
inline void takePicturesWhenIdle(QObject* context, const std::shared_ptr<Canvas>& canvas, bool& queued) {
    if (queued || !canvas || !canvas->picturesDue()) return;
    queued = true;
    QTimer::singleShot(0, context, [weak = std::weak_ptr<Canvas>(canvas), &queued] {
        queued = false;
        if (auto canvas = weak.lock()) canvas->takeDuePictures();
    });
}

}  // namespace hosts
