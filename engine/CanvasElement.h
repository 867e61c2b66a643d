#pragma once
// What the canvas records: strokes, image stamps, stamp groups, layer operations, undone
// clears.
#include <cmath>
#include <cstdint>
#include <vector>

class RenderTarget;

// A box of content pixels (x right, y down).
struct ContentBox {
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    bool empty() const { return !(minX <= maxX && minY <= maxY); }
    // Grows to hold the square of half-side `reach` around the point.
    void add(double x, double y, double reach) {
        minX = std::fmin(minX, x - reach), maxX = std::fmax(maxX, x + reach);
        minY = std::fmin(minY, y - reach), maxY = std::fmax(maxY, y + reach);
    }
};

// A layer's number, never reused within one drawing (engine/Layers.h).
using LayerID = uint32_t;

class CanvasElement {
public:
    virtual ~CanvasElement() = default;
    // Draws into the target; nothing without one.
    virtual void draw(RenderTarget* target) = 0;
    // Appends boxes that together hold every content pixel a draw into the canvas's screen
    // target, as its dots or quads stand now, can change; none when it draws nothing. False
    // when the element cannot tell (then it may change any pixel). A picture of the drawing
    // before it and one after differ only inside them.
    virtual bool touchedBoxes(std::vector<ContentBox>& out) const {
        (void)out;
        return false;
    }

    int index = 0;      // the element's number, given when it is closed
    LayerID layer = 1;  // the layer it draws on (a layer operation: the layer it acts on)
};
