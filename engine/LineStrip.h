#pragma once
// Stroke segments and the stroke element: the segments of one stroke drawn with one brush,
// turned into evenly spaced dots (one Point record each), kept on the CPU as lines arrive
// and in a cached vertex buffer.
#include "CanvasElement.h"
#include "Records.h"

#include <atomic>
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
// Random dot angles that depend only on a seed and the dot's place in its strip (line and
// dot number), so that every rebuild of a strip's dots, clipped or whole, in this run or
// after a drawing is read back from a file, turns each dot the same way.
struct DotAngles {
    uint64_t seed = 0;
    uint64_t line = 0;  // the line's number in its strip
    float at(double dot) const;
    // A fresh seed from the process-wide sequence.
    static uint64_t nextSeed();
};
// Random angles come from `angles`, or from the process-wide stream when none is given.
size_t generateDots(const MLLine& line, const MLColor& stripColor, double scaleFactor, const Rotation& rotation,
                    const DotRange& range, Point* out, const DotAngles* angles = nullptr);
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
    int vertexCount = 0;  // dots in the last built vertex buffer
    std::shared_ptr<gpu::Buffer> vertex_buffer;
    uint64_t randomSeed = DotAngles::nextSeed();  // of the random dot angles
    // The rotation the cached dots were made with, or will be made with when they have not been
    // made yet (makeDotsLater).
    std::shared_ptr<const Rotation> dotRotation;

    void draw(RenderTarget* target) override;
    // A box for every run of kDotsPerBox dots made for the screen target (false while they
    // are not made), kept until they are made anew.
    bool touchedBoxes(std::vector<ContentBox>& out) const override;
    static constexpr size_t kDotsPerBox = 16;

    // Appends the lines and makes their dots with the brush's rotation for the screen
    // target's window. The dots made before stay as they are while that window stays, so
    // what was painted of an open stroke is what a redraw paints, byte for byte.
    void addLines(const std::vector<MLLine>& more);
    // The strip's dots for the screen target, in drawing order.
    const std::vector<Point>& dots() const { return dots_; }
    // Counts the times the dots were made anew (not appended to, not made the first time); a
    // picture of the strip stays true while it holds.
    uint64_t dotsVersion() const { return dotsVersion_; }
    // Whether the dots were made (a strip read back from a file makes them when first drawn).
    bool dotsMade() const { return dotsMade_; }
    // Leaves the dots unmade until a draw needs them, and then makes them with this rotation
    // (as they were made before the strip was kept), whatever the brush's is by then.
    void makeDotsLater(const Rotation& rotation);
    // Makes the dots left for later now, for the screen target (ahead of the draw that needs
    // them); nothing when they are made.
    void makeDotsNow();
    // Counts, over every strip of the process, the times dots already made were made anew:
    // while it holds, a picture drawn from the strips still shows their dots.
    static uint64_t remakes() { return remakes_.load(std::memory_order_relaxed); }
    // The dots as a buffer for the target (without one, the brush's canvas's screen target):
    // the cached buffer of dots() when they fit its window, made first when absent; the dots
    // made anew when the screen target shows another window or the canvas has another content
    // scale factor; a buffer of its own for any other target whose window they do not fit.
    // Can be nothing (no lines, no device).
    std::shared_ptr<gpu::Buffer> vertexBuffer(const Rotation& rotation, const RenderTarget* target = nullptr);
    // A new buffer of dots() from `first` on, or nothing (none, no device).
    std::shared_ptr<gpu::Buffer> vertexBuffer(size_t first) const;
    // Makes every dot again for the target's window (the screen target's without one) and
    // their buffer.
    void rebuildVertexBuffer(const Rotation& rotation, const RenderTarget* target = nullptr);

private:
    const RenderTarget* defaultTarget() const;
    double scaleFactor() const;
    // The dots of lines [from, lines.size()) cut to the window, appended to `out`; whether
    // every one of them was made (none clipped or thinned).
    bool makeDots(size_t from, const Rotation& rotation, const DotWindow* window, std::vector<Point>& out);
    // Whether dots_ serve a target with this window: made at the canvas's content scale
    // factor now, and cut to that window when they were cut at all.
    bool fits(const std::optional<DotWindow>& window) const {
        return dotsMade_ && builtScaleFactor_ == scaleFactor() && (!cut_ || window == cutTo_);
    }

    std::vector<Point> dots_;
    bool dotsMade_ = false;
    double builtScaleFactor_ = 0;  // the content scale factor dots_ were made at
    uint64_t dotsVersion_ = 0;
    static inline std::atomic<uint64_t> remakes_{0};
    // Whether dots_ were cut (clipped or thinned), and the window they were cut to
    // (nothing: no target was known).
    bool cut_ = false;
    std::optional<DotWindow> cutTo_;
    // The boxes of the whole runs of kDotsPerBox dots, for dots of this version.
    mutable std::vector<ContentBox> boxes_;
    mutable uint64_t boxesVersion_ = 0;
};
