#pragma once
// The records the CPU writes into GPU buffers, byte for byte as the shader library reads
// them (little-endian 32-bit floats; a float4 is 16-byte aligned, a float2 8-byte aligned),
// and the small CPU-side value types that travel with them.
#include "core/Color.h"
#include "core/Geometry.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace gpu { class Buffer; class Device; class Texture; }

struct alignas(16) float4 { float x = 0, y = 0, z = 0, w = 0; };
struct alignas(8) float2 { float x = 0, y = 0; };

// An RGBA colour as the shaders receive it; straight (not premultiplied) alpha.
struct MLColor {
    float red = 0, green = 0, blue = 0, alpha = 0;
    friend bool operator==(const MLColor&, const MLColor&) = default;
};

// The colour's components narrowed to float, alpha times the opacity; no clamping.
// A colour that cannot report its components gives zeros.
MLColor mlColor(const platform::Color& color, double opacity);

// One point sprite (dot) of a stroke. Stride 48.
struct Point {
    float4 position;  // content pixels; z 0, w 1
    float4 color;     // red, green, blue, alpha
    float angle = 0;  // radians
    float size = 0;   // diameter in content pixels
};

// One corner of a textured quad. Stride 32.
struct Vertex {
    float4 position;  // pixels; z 0, w 1
    float2 textCoord; // (0, 0) is the texture's top-left texel
};

// A render target's scroll offset (pixels) and magnification. 16 bytes.
struct ViewportTransform {
    float2 offset;
    float scale = 1;
    float padding = 0;
};

static_assert(sizeof(MLColor) == 16 && offsetof(MLColor, alpha) == 12);
static_assert(sizeof(Point) == 48 && offsetof(Point, color) == 16 && offsetof(Point, angle) == 32 &&
              offsetof(Point, size) == 36);
static_assert(sizeof(Vertex) == 32 && offsetof(Vertex, textCoord) == 16);
static_assert(sizeof(ViewportTransform) == 16 && offsetof(ViewportTransform, scale) == 8);

// A 4 × 4 float matrix, column-major (index = column × 4 + row).
class Matrix {
public:
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // The engine's one shared matrix; projections are written into it and then copied.
    static Matrix& shared();

    // Writes the projection for a w × h pixel surface with magnification k, replacing
    // exactly six elements: pixel (0, 0) is the top-left corner, y grows downward.
    Matrix& projection(double width, double height, double k);

    // A new 64-byte buffer holding the matrix; nothing without a device.
    std::shared_ptr<gpu::Buffer> makeBuffer(gpu::Device* device) const;
};

// One touch sample: location in the canvas view (points) and force.
struct Pan {
    CGPoint point;
    double force = 1;
};

// The engine's recoverable errors.
class MLError : public std::runtime_error {
public:
    enum class Code { simulatorUnsupported };
    explicit MLError(Code code);
    Code code() const { return code_; }

private:
    Code code_;
};

// A GPU texture registered under a string id.
class MLTexture {
public:
    MLTexture(std::string id, std::shared_ptr<gpu::Texture> texture) : id(std::move(id)), texture(std::move(texture)) {}

    const std::string id;
    const std::shared_ptr<gpu::Texture> texture;

    // Width and height in pixels divided by the main screen's native scale; computed once.
    CGSize size() const;

    friend bool operator==(const MLTexture& a, const MLTexture& b) { return a.id == b.id; }

private:
    mutable std::optional<CGSize> size_;
};

template <>
struct std::hash<MLTexture> {
    size_t operator()(const MLTexture& texture) const { return std::hash<std::string>{}(texture.id); }
};
