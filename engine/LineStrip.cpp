#include "LineStrip.h"

// What a redraw paints is versioned: a change to the dots made here bumps kRenderVersion
// (RenderVersion.h), so pictures kept by an earlier version are not shown.

#include "Brush.h"
#include "Canvas.h"
#include "RenderTarget.h"
#include "SharedDevice.h"
#include "gpu/Gpu.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Uniform angles in [−π, π], both ends included; cheap enough to call once per dot.
float randomAngle() {
    static uint64_t state = 0x9E3779B97F4A7C15ull;
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    const uint64_t bits = (state * 0x2545F4914F6CDD1Dull) >> 11;  // 53 random bits
    const double unit = double(bits) / double((1ull << 53) - 1);  // [0, 1]
    return float(-std::numbers::pi + 2 * std::numbers::pi * unit);
}

double realDotCount(const MLLine& line) {
    const double count = std::max(line.length() / line.pointStep, 1.0);
    // A step of 0 (or a broken one) is outside what brushes make: draw one dot at the begin.
    return std::isfinite(count) ? count : 1.0;
}

bool isFinite(CGPoint point) { return std::isfinite(point.x) && std::isfinite(point.y); }

// A strip never holds more dots than this (768 MiB of records): far more than any stroke
// a person draws, and well within what one GPU draw can count.
constexpr size_t kMaxDotsPerStrip = size_t(1) << 24;

}  // namespace

std::optional<DotWindow> dotWindow(const RenderTarget& target) {
    const ViewportTransform& transform = target.viewportTransform();
    const double scale = transform.scale, k = target.projectionMagnification();
    const double width = target.drawableSize().width, height = target.drawableSize().height;
    if (!(scale > 0 && k > 0 && width > 0 && height > 0) || !std::isfinite(scale * k * width * height)) return std::nullopt;
    // A content pixel p lands at (p × scale − offset) × k target pixels.
    DotWindow window;
    window.minX = transform.offset.x / scale;
    window.minY = transform.offset.y / scale;
    window.maxX = (transform.offset.x + width / k) / scale;
    window.maxY = (transform.offset.y + height / k) / scale;
    window.pixelsPerUnit = scale * k;
    // The GPU works in single precision: widen by its rounding and by a target pixel.
    const double margin = 1e-6 * (std::abs(window.minX) + std::abs(window.maxX) + std::abs(window.minY) +
                                  std::abs(window.maxY)) + 1 / window.pixelsPerUnit;
    window.minX -= margin;
    window.minY -= margin;
    window.maxX += margin;
    window.maxY += margin;
    if (!std::isfinite(window.minX + window.maxX + window.minY + window.maxY)) return std::nullopt;
    return window;
}

size_t DotRange::size() const { return end > first ? size_t(std::ceil((end - first) / stride)) : 0; }

DotRange dotRange(const MLLine& line, double scaleFactor, const DotWindow* window) {
    DotRange range;
    if (!isFinite(line.begin) || !isFinite(line.end)) return {0, 0, 1, true};  // nowhere to be seen
    const double count = realDotCount(line);
    range.end = std::trunc(count);
    double most = kMaxDotsPerLine;
    if (window) {
        const double bx = line.begin.x * scaleFactor, by = line.begin.y * scaleFactor;
        const double dx = line.end.x * scaleFactor - bx, dy = line.end.y * scaleFactor - by;
        // A dot is a square of its size, turned: it reaches half its diagonal from its centre.
        double pad = std::abs(line.pointSize * scaleFactor) * 0.7072;
        if (!std::isfinite(pad)) pad = std::numeric_limits<double>::infinity();
        // The part [u0, u1] of the line (begin + d·u) whose dots may touch the window.
        double u0 = 0, u1 = 1;
        auto within = [&](double p, double q) {  // keeps p·u ≤ q
            if (p == 0) return q >= 0;
            const double r = q / p;
            if (p < 0) {
                if (r > u1) return false;
                u0 = std::max(u0, r);
            } else {
                if (r < u0) return false;
                u1 = std::min(u1, r);
            }
            return true;
        };
        const bool seen = within(-dx, bx - (window->minX - pad)) && within(dx, window->maxX + pad - bx) &&
                          within(-dy, by - (window->minY - pad)) && within(dy, window->maxY + pad - by);
        if (!seen) return {0, 0, 1, false};
        // Dot i sits at u = i / count; keep one more on each side.
        range.first = std::max(0.0, std::floor(u0 * count) - 1);
        range.end = std::min(range.end, std::floor(u1 * count) + 2);
        range.complete = range.first == 0 && range.end == std::trunc(count);
        const double visiblePixels = (u1 - u0) * std::hypot(dx, dy) * window->pixelsPerUnit;
        most = std::min(most, kMaxDotsPerPixel * visiblePixels + 16);
    }
    const double wanted = range.end - range.first;
    if (wanted > most) {
        range.stride = std::ceil(wanted / most);
        range.complete = false;
    }
    return range;
}

namespace {

uint64_t mix(uint64_t z) {  // splitmix64's finalizer
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

float DotAngles::at(double dot) const {
    const uint64_t bits = mix(seed ^ mix(line * 0x9E3779B97F4A7C15ull + uint64_t(dot))) >> 11;  // 53 random bits
    const double unit = double(bits) / double((1ull << 53) - 1);                                // [0, 1]
    return float(-std::numbers::pi + 2 * std::numbers::pi * unit);
}

uint64_t DotAngles::nextSeed() {
    static uint64_t counter = 0;
    return mix(counter += 0x9E3779B97F4A7C15ull);
}

size_t generateDots(const MLLine& line, const MLColor& stripColor, double scaleFactor, const Rotation& rotation,
                    const DotRange& range, Point* out, const DotAngles* angles) {
    const size_t n = range.size();
    if (n == 0) return 0;
    const double count = realDotCount(line);
    // Thinned dots stand for the ones left out, as if the step were that much longer.
    const double overlap = std::max(line.pointSize / (line.pointStep * range.stride), 1.0);
    const MLColor c = line.color.value_or(stripColor);
    const float4 color{c.red, c.green, c.blue, c.alpha / float(overlap) * 2.5f};
    const double bx = line.begin.x * scaleFactor, by = line.begin.y * scaleFactor;
    const double dx = line.end.x * scaleFactor - bx, dy = line.end.y * scaleFactor - by;
    const float size = float(line.pointSize * scaleFactor);

    float angle = float(rotation.angle);
    if (rotation.kind == Rotation::Kind::ahead) {
        const float fx = float(dx), fy = float(dy);
        angle = fy == 0 ? (fx >= 0 ? 0.0f : std::numbers::pi_v<float>) : -std::atan2(fy, fx);
    }
    const bool random = rotation.kind == Rotation::Kind::random;
    for (size_t j = 0; j < n; ++j) {
        const double i = range.first + double(j) * range.stride;
        const double t = i / count;
        Point& dot = out[j];
        dot.position = {float(bx + dx * t), float(by + dy * t), 0, 1};
        dot.color = color;
        dot.angle = !random ? angle : angles ? angles->at(i) : randomAngle();
        dot.size = size;
    }
    return n;
}

size_t dotCount(const MLLine& line) { return dotRange(line, 1, nullptr).size(); }

size_t generateDots(const MLLine& line, const MLColor& stripColor, double scaleFactor, const Rotation& rotation, Point* out) {
    return generateDots(line, stripColor, scaleFactor, rotation, dotRange(line, scaleFactor, nullptr), out);
}

LineStrip::LineStrip(std::vector<MLLine> lines, const std::shared_ptr<Brush>& brush)
    : brushName(brush ? std::optional<std::string>(brush->name()) : std::nullopt),
      color(brush ? brush->renderingColor() : MLColor{0, 0, 0, 1}),
      lines(std::move(lines)),
      brush(brush) {
    rebuildVertexBuffer(brush ? brush->rotation() : Rotation{});
}

void LineStrip::draw(RenderTarget* target) {
    if (auto owner = brush.lock()) owner->draw(*this, target);
}

const RenderTarget* LineStrip::defaultTarget() const {
    if (auto owner = brush.lock())
        if (auto canvas = owner->target()) return canvas->screenTarget();
    return nullptr;
}

double LineStrip::scaleFactor() const {
    auto owner = brush.lock();
    return contentScaleFactor(owner ? owner->target().get() : nullptr);
}

bool LineStrip::makeDots(size_t from, const Rotation& rotation, const DotWindow* window, std::vector<Point>& out) {
    const double scale = scaleFactor();
    // Two passes over the ranges (cheap arithmetic) instead of keeping them.
    const size_t start = out.size();
    size_t total = start;
    bool complete = true;
    for (size_t i = from; i < lines.size(); ++i) {
        const DotRange range = dotRange(lines[i], scale, window);
        complete = complete && range.complete;
        total += std::min(range.size(), kMaxDotsPerStrip - std::min(total, kMaxDotsPerStrip));
    }
    out.resize(total);
    size_t written = start;
    for (size_t i = from; i < lines.size(); ++i) {
        DotRange range = dotRange(lines[i], scale, window);
        if (range.size() > total - written) range.end = range.first + double(total - written) * range.stride;
        const DotAngles angles{randomSeed, i};
        written += generateDots(lines[i], color, scale, rotation, range, out.data() + written, &angles);
    }
    out.resize(written);
    if (!dotRotation || !(*dotRotation == rotation)) dotRotation = std::make_shared<const Rotation>(rotation);
    return complete;
}

void LineStrip::addLines(const std::vector<MLLine>& more) {
    if (more.empty()) return;
    const size_t from = lines.size();
    lines.insert(lines.end(), more.begin(), more.end());
    vertex_buffer.reset();
    auto owner = brush.lock();
    const Rotation rotation = owner ? owner->rotation() : Rotation{};
    const RenderTarget* screen = defaultTarget();
    const std::optional<DotWindow> window = screen ? dotWindow(*screen) : std::nullopt;
    if (!dotsMade_ || window != cutTo_ || builtScaleFactor_ != scaleFactor()) {
        // The screen shows another window, or the canvas another scale, than the dots were
        // made for: all of them anew.
        rebuildVertexBuffer(rotation);
        vertex_buffer.reset();
        return;
    }
    cut_ = !makeDots(from, rotation, window ? &*window : nullptr, dots_) || cut_;
}

bool LineStrip::touchedBoxes(std::vector<ContentBox>& out) const {
    if (!dotsMade_) return false;
    auto boxOf = [&](size_t from, size_t to) {
        ContentBox box;
        // A dot is a square of its size turned by its angle: within half its diagonal.
        for (size_t i = from; i < to; ++i) {
            const Point& dot = dots_[i];
            if (std::isfinite(dot.position.x) && std::isfinite(dot.position.y) && std::isfinite(dot.size)) {
                box.add(dot.position.x, dot.position.y, std::fabs(dot.size) * 0.7072);
            } else {  // where it lands is anyone's guess: anywhere
                box.add(0, 0, HUGE_VAL);
            }
        }
        return box;
    };
    if (boxesVersion_ != dotsVersion_ || boxes_.size() * kDotsPerBox > dots_.size()) {
        boxes_.clear();
        boxesVersion_ = dotsVersion_;
    }
    for (size_t from = boxes_.size() * kDotsPerBox; from + kDotsPerBox <= dots_.size(); from += kDotsPerBox)
        boxes_.push_back(boxOf(from, from + kDotsPerBox));
    const size_t whole = boxes_.size() * kDotsPerBox;
    for (const ContentBox& box : boxes_)
        if (!box.empty()) out.push_back(box);
    if (whole < dots_.size())
        if (ContentBox tail = boxOf(whole, dots_.size()); !tail.empty()) out.push_back(tail);
    return true;
}

void LineStrip::makeDotsLater(const Rotation& rotation) {
    if (dotsMade_) {
        // Dots already made and maybe drawn: the next ones count as made anew.
        remakes_.fetch_add(1, std::memory_order_relaxed);
        ++dotsVersion_;
    }
    dots_.clear();
    dotsMade_ = false;
    vertex_buffer.reset();
    vertexCount = 0;
    dotRotation = std::make_shared<const Rotation>(rotation);
}

void LineStrip::makeDotsNow() {
    if (dotsMade_) return;
    auto owner = brush.lock();
    vertexBuffer(owner ? owner->rotation() : Rotation{});
}

std::shared_ptr<gpu::Buffer> LineStrip::vertexBuffer(const Rotation& brushRotation, const RenderTarget* target) {
    // Dots not made yet are made with the rotation they were kept with.
    const Rotation rotation = !dotsMade_ && dotRotation ? *dotRotation : brushRotation;
    const RenderTarget* screen = defaultTarget();
    const RenderTarget* into = target ? target : screen;
    const std::optional<DotWindow> window = into ? dotWindow(*into) : std::nullopt;
    if (!fits(window)) {
        if (into != screen) {
            // Another target (an image of the canvas): dots of its own, the screen's stay.
            std::vector<Point> own;
            makeDots(0, rotation, window ? &*window : nullptr, own);
            auto device = sharedDevice();
            return device && !own.empty()
                       ? device->newBuffer(own.data(), own.size() * sizeof(Point), gpu::ResourceCPUCacheModeWriteCombined)
                       : nullptr;
        }
        rebuildVertexBuffer(rotation, into);
    }
    if (!vertex_buffer) {
        vertexCount = int(dots_.size());
        vertex_buffer = vertexBuffer(size_t(0));
    }
    return vertex_buffer;
}

std::shared_ptr<gpu::Buffer> LineStrip::vertexBuffer(size_t first) const {
    if (first >= dots_.size()) return nullptr;
    auto device = sharedDevice();
    return device ? device->newBuffer(dots_.data() + first, (dots_.size() - first) * sizeof(Point),
                                      gpu::ResourceCPUCacheModeWriteCombined)
                  : nullptr;
}

void LineStrip::rebuildVertexBuffer(const Rotation& rotation, const RenderTarget* target) {
    if (lines.empty()) return;
    const RenderTarget* into = target ? target : defaultTarget();
    const std::optional<DotWindow> window = into ? dotWindow(*into) : std::nullopt;
    if (dotsMade_) {
        remakes_.fetch_add(1, std::memory_order_relaxed);
        ++dotsVersion_;
    }
    dots_.clear();
    builtScaleFactor_ = scaleFactor();
    cut_ = !makeDots(0, rotation, window ? &*window : nullptr, dots_);
    cutTo_ = window;
    dotsMade_ = true;
    vertexCount = int(dots_.size());
    vertex_buffer = vertexBuffer(size_t(0));
}
