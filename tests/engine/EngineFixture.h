/*
 * Drives a canvas without a window and reads its pixels back, so tests can send touches and check
 * what was painted. SetUp points the bundle at the source resources and requires a device before
 * makeCanvas builds anything. Strokes go in as touches; rawPixels copies the screen target out,
 * and texel and coverage read that copy.
 */
#pragma once
// A headless canvas on EGL with the source tree's bundle, and pixel helpers.
#include "Brush.h"
#include "Canvas.h"
#include "RenderTarget.h"
#include "SharedDevice.h"
#include "core/Bundle.h"
#include "core/Screen.h"

#include <gtest/gtest.h>

#include <array>

inline void useSourceBundle() { platform::Bundle::main().setDirectory(INKVALE_SOURCE_RESOURCES); }

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        useSourceBundle();
        // makeCanvas leaves its scale on the shared screen, so the next test has to start again
        // from 1.
        platform::Screen::main().setNativeScale(1);
        ASSERT_TRUE(sharedDevice()) << "no EGL device";
    }

    std::shared_ptr<Canvas> makeCanvas(double width = 100, double height = 80, double scale = 1) {
        platform::Screen::main().setNativeScale(scale);
        auto canvas = Canvas::make<Canvas>({{0, 0}, {width, height}}, scale);
        canvas->layoutSubviews();
        return canvas;
    }

    // The screen target's texels as stored: premultiplied RGBA8.
    static std::vector<uint8_t> rawPixels(Canvas& canvas) { return canvas.screenTarget()->texture()->getBytes(); }

    static std::array<int, 4> texel(const std::vector<uint8_t>& pixels, int width, int x, int y) {
        // Rows are packed without padding: with width 100, pixel (3, 2) starts at byte 812.
        const uint8_t* p = pixels.data() + (size_t(y) * width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    static platform::Touch finger(double x, double y, double force = 0) {
        return {{x, y}, force, platform::TouchType::direct};
    }

    // A stroke through the points, as touches would deliver it.
    static void stroke(Canvas& canvas, std::initializer_list<CGPoint> points) {
        // The last point is sent twice, as a move and as the lift; a single point gives no move.
        // The list must not be empty.
        auto it = points.begin();
        canvas.touchesBegan({finger(it->x, it->y)});
        for (++it; it != points.end(); ++it) canvas.touchesMoved({finger(it->x, it->y)});
        canvas.touchesEnded({finger((points.end() - 1)->x, (points.end() - 1)->y)});
    }

    // Pixels whose alpha is above the threshold: count and bounding box.
    struct Coverage {
        // With nothing covered, the maximums stay -1 and the minimums stay 1 << 30.
        int count = 0, minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    };
    static Coverage coverage(const std::vector<uint8_t>& pixels, int width, int threshold = 0) {
        Coverage c;
        const int height = int(pixels.size() / 4 / size_t(width));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (pixels[(size_t(y) * width + x) * 4 + 3] > threshold) {
                    ++c.count;
                    c.minX = std::min(c.minX, x), c.maxX = std::max(c.maxX, x);
                    c.minY = std::min(c.minY, y), c.maxY = std::max(c.maxY, y);
                }
        return c;
    }
};
