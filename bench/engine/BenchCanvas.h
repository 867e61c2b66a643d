#pragma once
// Shared set-up for the engine benchmarks: a headless canvas and a recorded drawing.
#include "Brush.h"
#include "Canvas.h"
#include "LineStrip.h"
#include "SharedDevice.h"
#include "core/Bundle.h"
#include "core/Screen.h"

#include <cmath>
#include <memory>

inline std::shared_ptr<Canvas> benchCanvas(double width, double height, double scale) {
    platform::Bundle::main().setDirectory(INKVALE_SOURCE_RESOURCES);
    platform::Screen::main().setNativeScale(scale);
    auto canvas = Canvas::make<Canvas>({{0, 0}, {width, height}}, scale);
    canvas->layoutSubviews();
    return canvas;
}

inline platform::Touch benchFinger(double x, double y) { return {{x, y}, 0, platform::TouchType::direct}; }

// The point of sample i of a wavy stroke that wanders over a w × h view.
inline CGPoint wander(int stroke, int i, double w, double h) {
    const double x = std::fmod(37.0 * stroke + 3.0 * i, w - 40) + 20;
    const double y = std::fmod(53.0 * stroke, h - 80) + 40 + 25 * std::sin(i / 6.0 + stroke);
    return {x, y};
}

// Records `strokes` strokes of `samples` touch samples each, as touches would.
inline void paintStrokes(Canvas& canvas, int strokes, int samples, int first = 0) {
    const CGSize size = canvas.bounds().size;
    for (int s = first; s < first + strokes; ++s) {
        CGPoint p = wander(s, 0, size.width, size.height);
        canvas.touchesBegan({benchFinger(p.x, p.y)});
        for (int i = 1; i < samples; ++i) {
            p = wander(s, i, size.width, size.height);
            canvas.touchesMoved({benchFinger(p.x, p.y)});
        }
        canvas.touchesEnded({benchFinger(p.x, p.y)});
    }
}

// Waits for everything committed into the canvas's screen target.
inline void finish(Canvas& canvas) { canvas.screenTarget()->texture()->getBytes({0, 0, 1, 1}); }
