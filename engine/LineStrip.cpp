#include "LineStrip.h"

#include "Brush.h"
#include "Canvas.h"
#include "SharedDevice.h"
#include "gpu/Gpu.h"

#include <algorithm>
#include <cmath>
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

// Dots are generated into one reusable scratch array before they are copied to the GPU.
Point* scratch(size_t count) {
    static std::unique_ptr<Point[]> storage;
    static size_t capacity = 0;
    if (count > capacity) {
        capacity = std::max(count, capacity * 2);
        storage = std::make_unique_for_overwrite<Point[]>(capacity);
    }
    return storage.get();
}

}  // namespace

size_t dotCount(const MLLine& line) { return size_t(std::trunc(realDotCount(line))); }

size_t generateDots(const MLLine& line, const MLColor& stripColor, double scaleFactor, const Rotation& rotation, Point* out) {
    const double count = realDotCount(line);
    const size_t n = size_t(std::trunc(count));
    const double overlap = std::max(line.pointSize / line.pointStep, 1.0);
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
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / count;
        Point& dot = out[i];
        dot.position = {float(bx + dx * t), float(by + dy * t), 0, 1};
        dot.color = color;
        dot.angle = random ? randomAngle() : angle;
        dot.size = size;
    }
    return n;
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

void LineStrip::addLines(const std::vector<MLLine>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    vertex_buffer.reset();
}

std::shared_ptr<gpu::Buffer> LineStrip::vertexBuffer(const Rotation& rotation) {
    if (!vertex_buffer) rebuildVertexBuffer(rotation);
    return vertex_buffer;
}

void LineStrip::rebuildVertexBuffer(const Rotation& rotation) {
    if (lines.empty()) return;
    auto owner = brush.lock();
    const double scaleFactor = contentScaleFactor(owner ? owner->target().get() : nullptr);

    size_t total = 0;
    for (const MLLine& line : lines) total += dotCount(line);
    Point* dots = scratch(total);
    size_t written = 0;
    for (const MLLine& line : lines) written += generateDots(line, color, scaleFactor, rotation, dots + written);

    vertexCount = int(written);
    auto device = sharedDevice();
    vertex_buffer = device ? device->newBuffer(dots, written * sizeof(Point), gpu::ResourceCPUCacheModeWriteCombined) : nullptr;
}
