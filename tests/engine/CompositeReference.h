#pragma once
// Compositing on the CPU, written from the W3C Compositing and Blending Level 1 formulas for
// the separable modes and nothing of the engine: the reference the GPU composite is checked
// against. Pixels are premultiplied RGBA8, as render targets hold them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace reference {

enum class Mode { normal, multiply, screen, overlay };

using Texel = std::array<uint8_t, 4>;

inline double blendChannel(Mode mode, double cb, double cs) {
    auto screen = [](double b, double s) { return b + s - b * s; };
    switch (mode) {
        case Mode::normal: return cs;
        case Mode::multiply: return cb * cs;
        case Mode::screen: return screen(cb, cs);
        case Mode::overlay: return cb <= 0.5 ? 2 * cb * cs : screen(cs, 2 * cb - 1);  // hard-light, arguments swapped
    }
    return cs;
}

// The source texel with its layer opacity, composited onto the backdrop texel.
// backdropScale scales the backdrop first (a layer's content kept at that fraction).
inline Texel composite(Texel source, Texel backdrop, double opacity, Mode mode, double backdropScale = 1) {
    const double as = source[3] / 255.0 * opacity, ab = backdrop[3] / 255.0 * backdropScale;
    Texel out{};
    for (int c = 0; c < 3; ++c) {
        const double cs = source[c] / 255.0 * opacity, cb = backdrop[c] / 255.0 * backdropScale;  // premultiplied
        const double Cs = as > 0 ? std::min(cs / as, 1.0) : 0, Cb = ab > 0 ? std::min(cb / ab, 1.0) : 0;
        // Normal: as·ab·Cs = ab·cs, the premultiplied colour as it stands.
        const double co = mode == Mode::normal ? cs + cb * (1 - as)
                                               : cs * (1 - ab) + cb * (1 - as) + as * ab * blendChannel(mode, Cb, Cs);
        out[c] = uint8_t(std::lround(std::clamp(co, 0.0, 1.0) * 255));
    }
    out[3] = uint8_t(std::lround(std::clamp(as + ab * (1 - as), 0.0, 1.0) * 255));
    return out;
}

// A layer of a stack to composite: its pixels (premultiplied RGBA8, row 0 first) and properties.
struct Layer {
    const std::vector<uint8_t>* pixels = nullptr;
    double opacity = 1;
    Mode mode = Mode::normal;
    bool visible = true;
};

// The visible layers composited bottom first over transparent, rounded to 8 bits after each
// layer as a target holding the composite would be.
inline std::vector<uint8_t> compositeStack(const std::vector<Layer>& layers, size_t bytes) {
    std::vector<uint8_t> out(bytes, 0);
    for (const Layer& layer : layers) {
        if (!layer.visible || !layer.pixels) continue;
        for (size_t i = 0; i + 3 < bytes; i += 4) {
            const Texel s{(*layer.pixels)[i], (*layer.pixels)[i + 1], (*layer.pixels)[i + 2], (*layer.pixels)[i + 3]};
            const Texel b{out[i], out[i + 1], out[i + 2], out[i + 3]};
            const Texel o = composite(s, b, layer.opacity, layer.mode);
            std::copy(o.begin(), o.end(), out.begin() + std::ptrdiff_t(i));
        }
    }
    return out;
}

// The largest difference of any channel between two pictures of the same size (256 when the
// sizes differ).
inline int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return 256;
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
}

}  // namespace reference
