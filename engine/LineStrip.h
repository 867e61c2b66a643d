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
class RenderTarget;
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

// The part of content-pixel space a target shows, and how many target pixels a content
// pixel spans there. Dots that cannot touch it are not generated.
struct DotWindow {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;  // content pixels
    double pixelsPerUnit = 1;                       // target pixels per content pixel
    friend bool operator==(const DotWindow&, const DotWindow&) = default;
};
// The window of a target with its current transform and projection; nothing when the
// transform is degenerate (then no dot is skipped).
std::optional<DotWindow> dotWindow(const RenderTarget& target);

// Which dots of a line are generated: indices first, first + stride, ... below end (reals,
// so counts beyond any integer type never overflow). A stride above 1 thins dots packed
// closer than a line can show, or more than a line may hold.
struct DotRange {
    double first = 0, end = 0, stride = 1;
    size_t size() const;
    bool complete = true;  // every dot of the line, none clipped or thinned
};
// Dots per line are bounded: at most this many in all, and at most kMaxDotsPerPixel per
// target pixel of visible length (plus a few).
inline constexpr double kMaxDotsPerLine = 1 << 18;
inline constexpr double kMaxDotsPerPixel = 8;
// The dots of a line to generate for the window (all of them, thinned to the bound, when
// there is none). scaleFactor turns content points into content pixels.
DotRange dotRange(const MLLine& line, double scaleFactor, const DotWindow* window);

// Writes the dots of a line in the range to `out`, which must have room for range.size().
// Returns the number written.
size_t generateDots(const MLLine& line, const MLColor& stripColor, double scaleFactor, const Rotation& rotation,
                    const DotRange& range, Point* out);
// The same for every dot of the line (thinned to the bound).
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
    // The cached dots, built first when absent, when they were cut to another target's window
    // or made at another content scale factor than the canvas's now; can still be nothing
    // (no lines, no device). Without a target, the brush's
    // canvas's screen target.
    std::shared_ptr<gpu::Buffer> vertexBuffer(const Rotation& rotation, const RenderTarget* target = nullptr);
    void rebuildVertexBuffer(const Rotation& rotation, const RenderTarget* target = nullptr);

private:
    const RenderTarget* defaultTarget() const;
    double scaleFactor() const;
    double builtScaleFactor_ = 0;  // the content scale factor the cached dots were made at
    // Whether the cached dots were cut (clipped or thinned), and the window they were cut
    // to (nothing: no target was known).
    bool cut_ = false;
    std::optional<DotWindow> cutTo_;
};
