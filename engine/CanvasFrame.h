#pragma once
// The engine's frame callback as its hosts (the Qt windows, the browser page) run it: a
// canvas presents its screen target only when something was drawn (or a display was asked
// for) since the last frame, so an idle window costs nothing.
#include "Canvas.h"

// Returns true when a new frame was drawn; `shownGeneration` remembers what is on screen.
// `present` is the frame itself: by default the copy onto the canvas's drawable.
template <class Present>
inline bool drawNewFrame(Canvas& canvas, uint64_t& shownGeneration, Present present) {
    if (!canvas.screenTarget()) return false;
    const uint64_t generation = canvas.screenTarget()->generation();
    if (generation == shownGeneration && !canvas.needsDisplay) return false;
    canvas.needsDisplay = false;
    present();
    // Drawing the frame draws the strokes' samples that were waiting for it, which counts
    // as new work: what is on screen now is the generation after the frame.
    shownGeneration = canvas.screenTarget()->generation();
    return true;
}

inline bool drawNewFrame(Canvas& canvas, uint64_t& shownGeneration) {
    return drawNewFrame(canvas, shownGeneration, [&] { canvas.draw(); });
}
