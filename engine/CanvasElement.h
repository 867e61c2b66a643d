#pragma once
// What the canvas records: strokes, image stamps, stamp groups, undone clears.
class RenderTarget;

class CanvasElement {
public:
    virtual ~CanvasElement() = default;
    // Draws into the target; nothing without one.
    virtual void draw(RenderTarget* target) = 0;

    int index = 0;  // the element's number, given when it is closed
};
