#pragma once
// The floor for replaying a drawing: its own EGL context and raw GL, the dots of each stroke
// already in one vertex buffer, one instanced draw per stroke into a cleared texture.
#include "Records.h"

#include <vector>

class BareFloor {
public:
    BareFloor(int width, int height, const std::vector<std::vector<Point>>& strokes);
    ~BareFloor();
    bool ready() const { return ready_; }
    // Clears, draws every stroke and waits for the GPU (a one-pixel read-back).
    void drawAndWait();
    size_t dotCount() const { return total_; }

private:
    bool ready_ = false;
    void* display_ = nullptr;
    void* context_ = nullptr;
    unsigned program_ = 0, vertexArray_ = 0, buffer_ = 0, texture_ = 0, framebuffer_ = 0;
    int width_, height_;
    std::vector<std::pair<size_t, int>> ranges_;  // first dot, count
    size_t total_ = 0;
};
