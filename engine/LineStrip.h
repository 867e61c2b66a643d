#pragma once
// Stroke segments and the stroke element: the segments of one stroke drawn with one brush,
// turned into evenly spaced dots (one Point record each) in a cached vertex buffer.
#include "CanvasElement.h"
#include "Records.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class Brush;
struct Rotation;
namespace gpu { class Buffer; }

// One straight segment of a stroke, in canvas content points.
struct MLLine {
    CGPoint begin;
    CGPoint end;
    double pointSize = 0;  // dot diameter
    double pointStep = 1;  // spacing between dots; greater than 0
    std::optional<MLColor> color;  // none: the strip's colour

    double length() const { return distance(begin, end); }
};

// Appends the dots of one line to `out`, which must have room for dotCount(line) more.
// scaleFactor turns content points into content pixels. Returns the number written.
size_t dotCount(const MLLine& line);
size_t generateDots(const MLLine& line, const MLColor& stripColor, double scaleFactor, const Rotation& rotation, Point* out);

class LineStrip final : public CanvasElement {
public:
    LineStrip(std::vector<MLLine> lines, const std::shared_ptr<Brush>& brush);

    std::optional<std::string> brushName;
    MLColor color;
    std::vector<MLLine> lines;
    std::weak_ptr<Brush> brush;
    int vertexCount = 0;
    std::shared_ptr<gpu::Buffer> vertex_buffer;

    void draw(RenderTarget* target) override;

    void addLines(const std::vector<MLLine>& more);
    // The cached dots, built first when absent; can still be nothing (no lines, no device).
    std::shared_ptr<gpu::Buffer> vertexBuffer(const Rotation& rotation);
    void rebuildVertexBuffer(const Rotation& rotation);
};
