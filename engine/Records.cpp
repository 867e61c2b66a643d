/*
 * Fills the colour and matrix values meant for GPU buffers, and works out texture sizes in screen
 * units.
 */
#include "Records.h"

#include "core/Screen.h"
#include "gpu/Gpu.h"

MLColor mlColor(const platform::Color& color, double opacity) {
    double r = 0, g = 0, b = 0, a = 0;
    color.getRed(r, g, b, a);
    return {float(r), float(g), float(b), float(a * opacity)};
}

Matrix& Matrix::shared() {
    static Matrix matrix;
    return matrix;
}

Matrix& Matrix::projection(double width, double height, double k) {
    const float w = float(width), h = float(height), kf = float(k);
    // Maps x to 2·k·x/w − 1 and y to 1 − 2·k·y/h: with w 200 and k 1, x 50 lands at −0.5. Neither
    // side may be zero.
    m[0] = 2 * kf / w;
    m[5] = -2 * kf / h;
    m[10] = 1;
    m[12] = -1;
    m[13] = 1;
    m[14] = 0;
    return *this;
}

std::shared_ptr<gpu::Buffer> Matrix::makeBuffer(gpu::Device* device) const {
    if (!device) return nullptr;
    return device->newBuffer(m.data(), sizeof(float) * 16, gpu::ResourceCPUCacheModeDefaultCache);
}

MLError::MLError(Code code) : std::runtime_error("The GPU is not available to the painting engine"), code_(code) {}

CGSize MLTexture::size() const {
    // The first call fixes the result; a later change of screen scale is not seen.
    if (!size_) {
        const double scale = platform::Screen::main().nativeScale();
        size_ = CGSize{texture->width() / scale, texture->height() / scale};
    }
    return *size_;
}
