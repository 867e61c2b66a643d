#pragma once
// What the canvas records: strokes, image stamps, stamp groups, layer operations, undone
// clears.
#include <cstdint>

class RenderTarget;

// A layer's number, never reused within one drawing (engine/Layers.h).
using LayerID = uint32_t;

class CanvasElement {
public:
    virtual ~CanvasElement() = default;
    // Draws into the target; nothing without one.
    virtual void draw(RenderTarget* target) = 0;

    int index = 0;      // the element's number, given when it is closed
    LayerID layer = 1;  // the layer it draws on (a layer operation: the layer it acts on)
};
