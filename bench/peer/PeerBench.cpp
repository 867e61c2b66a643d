// Penmark next to a peer, libmypaint's CPU renderer, on the very same dab stream.
//
// The stream: strokes of touch samples 4.2 points apart on a 1024 × 768 point canvas at scale
// 2 (2048 × 1536 pixels). A pen with a step of 1 point makes about 4 dabs per sample, 2 px
// apart. Penmark gets the touches, exactly as a host delivers them; libmypaint gets the dabs
// Penmark made from them (centre, radius, colour, opacity), one atomic batch per touch
// sample, which is how a host paints with it. The same run prints the time ratios.
//
// Cases: 200,000 dabs of 16 px painted stroke by stroke; the same dabs redrawn from the
// record (Penmark: a redraw into a cleared target; libmypaint: all dabs into a new surface
// in one batch); 20,000 dabs of 128 px painted stroke by stroke. Penmark also paints the 16 px
// stream once more with its undo pictures off, to show what taking them costs the painting.
//
// Penmark takes its undo pictures while idle, not while painting: the painting cases deliver
// the strokes back to back with no idle moment, which is the painting a person waits for.
// `Penmark/idle16` is the work they leave for idle moments, shown apart so that nobody is
// fooled: the 16 px stream painted with the canvas idle after each stroke (as between a
// person's strokes), timing only the idle steps, each waiting for the GPU.
#include "BenchCanvas.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kWidth = 1024, kHeight = 768, kScale = 2;
constexpr double kSampleSpacing = 4.2;  // points between touch samples: two segments of two dabs
constexpr int kSamplesPerStroke = 100;
const platform::Color kColor{0.15, 0.3, 0.75, 1};

// A canvas that keeps the dabs of every drawLines call (one call per touch sample).
class RecordingCanvas : public Canvas {
public:
    std::vector<std::vector<Point>> batches;

    void drawLines(const std::vector<MLLine>& lines) override {
        std::vector<Point> dabs;
        for (const MLLine& line : lines) {
            const size_t at = dabs.size();
            dabs.resize(at + dotCount(line));
            generateDots(line, currentBrush()->renderingColor(), contentScaleFactor(), Rotation{}, dabs.data() + at);
        }
        if (!dabs.empty()) batches.push_back(std::move(dabs));
        Canvas::drawLines(lines);
    }
};

using Stroke = std::vector<CGPoint>;

// Strokes that wander smoothly over the canvas, turning back at its edges.
std::vector<Stroke> makeStrokes(int count) {
    std::vector<Stroke> strokes;
    for (int s = 0; s < count; ++s) {
        CGPoint p{40 + std::fmod(97.0 * s, kWidth - 80), 40 + std::fmod(61.0 * s, kHeight - 80)};
        double heading = s * 0.7;
        Stroke stroke;
        for (int i = 0; i < kSamplesPerStroke; ++i) {
            stroke.push_back(p);
            heading += 0.08 * std::sin(i * 0.13 + s);
            CGPoint next{p.x + kSampleSpacing * std::cos(heading), p.y + kSampleSpacing * std::sin(heading)};
            if (next.x < 20 || next.x > kWidth - 20) heading = std::numbers::pi - heading;
            if (next.y < 20 || next.y > kHeight - 20) heading = -heading;
            p = {p.x + kSampleSpacing * std::cos(heading), p.y + kSampleSpacing * std::sin(heading)};
        }
        strokes.push_back(std::move(stroke));
    }
    return strokes;
}

void setUpPen(Canvas& canvas, double dabPixels) {
    auto pen = canvas.defaultBrush();
    pen->pointSize = dabPixels / kScale;
    pen->pointStep = 1;
    pen->setOpacity(1);
    pen->setColor(kColor);
}

void paint(Canvas& canvas, const std::vector<Stroke>& strokes) {
    for (const Stroke& stroke : strokes) {
        canvas.touchesBegan({benchFinger(stroke.front().x, stroke.front().y)});
        for (size_t i = 1; i < stroke.size(); ++i) canvas.touchesMoved({benchFinger(stroke[i].x, stroke[i].y)});
        canvas.touchesEnded({benchFinger(stroke.back().x, stroke.back().y)});
    }
}

struct Workload {
    double dabPixels = 16;
    std::vector<Stroke> strokes;
    std::vector<std::vector<Point>> batches;  // the dabs of each touch sample
    size_t dabs = 0;
};

// The strokes that make at least `dabs` dabs, and the dabs Penmark makes of them.
Workload makeWorkload(double dabPixels, size_t dabs) {
    Workload work;
    work.dabPixels = dabPixels;
    const int strokes = int(dabs / (kSamplesPerStroke * 4)) + 1;
    work.strokes = makeStrokes(strokes);
    benchCanvas(kWidth, kHeight, kScale);  // the bundle and the screen scale
    auto canvas = MetalView::make<RecordingCanvas>({{0, 0}, {kWidth, kHeight}}, kScale);
    canvas->layoutSubviews();
    setUpPen(*canvas, dabPixels);
    paint(*canvas, work.strokes);
    work.batches = std::move(canvas->batches);
    for (auto& batch : work.batches) work.dabs += batch.size();
    return work;
}

// ---------------------------------------------------------------- Penmark

void penmarkPaintWith(benchmark::State& state, const Workload& work, bool pictures) {
    for (auto _ : state) {
        state.PauseTiming();
        auto canvas = benchCanvas(kWidth, kHeight, kScale);
        canvas->setRedrawSnapshotsEnabled(pictures);
        setUpPen(*canvas, work.dabPixels);
        finish(*canvas);
        state.ResumeTiming();
        paint(*canvas, work.strokes);
        finish(*canvas);
    }
    state.counters["dabs"] = double(work.dabs);
}

void penmarkPaint(benchmark::State& state, const Workload& work) { penmarkPaintWith(state, work, true); }

void penmarkIdle(benchmark::State& state, const Workload& work) {
    using Clock = std::chrono::steady_clock;
    size_t taken = 0;
    uint64_t copied = 0;
    for (auto _ : state) {
        auto canvas = benchCanvas(kWidth, kHeight, kScale);
        setUpPen(*canvas, work.dabPixels);
        finish(*canvas);
        Clock::duration idle{};
        for (const Stroke& stroke : work.strokes) {
            paint(*canvas, {stroke});
            finish(*canvas);
            const auto start = Clock::now();
            taken += canvas->takeDuePictures();
            finish(*canvas);
            idle += Clock::now() - start;
        }
        state.SetIterationTime(std::chrono::duration<double>(idle).count());
        copied += canvas->pictureTexelsCopied();
    }
    state.counters["idle_steps_with_pictures"] = double(taken) / double(state.iterations());
    // Bytes copied into pictures per stroke, against the screen's size.
    state.counters["copied_MB_per_stroke"] =
        double(copied) * 4 / 1e6 / double(state.iterations()) / double(work.strokes.size());
    state.counters["screen_MB"] = kWidth * kHeight * kScale * kScale * 4 / 1e6;
}
void penmarkPaintWithoutPictures(benchmark::State& state, const Workload& work) { penmarkPaintWith(state, work, false); }

void penmarkRedraw(benchmark::State& state, const Workload& work) {
    auto canvas = benchCanvas(kWidth, kHeight, kScale);
    setUpPen(*canvas, work.dabPixels);
    paint(*canvas, work.strokes);
    // A target of its own, so the redraw replays the whole record.
    RenderTarget target(canvas->drawableSize(), canvas->colorPixelFormat(), canvas->device());
    canvas->redraw(&target);
    target.texture()->getBytes({0, 0, 1, 1});
    for (auto _ : state) {
        canvas->redraw(&target);
        target.texture()->getBytes({0, 0, 1, 1});
    }
    state.counters["dabs"] = double(work.dabs);
}

// ---------------------------------------------------------------- libmypaint

void drawDab(MyPaintSurface* surface, const Point& dab) {
    mypaint_surface_draw_dab(surface, dab.position.x, dab.position.y, dab.size / 2, dab.color.x, dab.color.y,
                             dab.color.z, dab.color.w, /*hardness*/ 1, /*alpha_eraser*/ 1, /*aspect_ratio*/ 1,
                             /*angle*/ 0, /*lock_alpha*/ 0, /*colorize*/ 0);
}

MyPaintFixedTiledSurface* newSurface() { return mypaint_fixed_tiled_surface_new(int(kWidth * kScale), int(kHeight * kScale)); }

void mypaintPaint(benchmark::State& state, const Workload& work) {
    for (auto _ : state) {
        state.PauseTiming();
        MyPaintFixedTiledSurface* fixed = newSurface();
        MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
        state.ResumeTiming();
        for (const auto& batch : work.batches) {
            mypaint_surface_begin_atomic(surface);
            for (const Point& dab : batch) drawDab(surface, dab);
            MyPaintRectangle changed;
            mypaint_surface_end_atomic(surface, &changed);
        }
        state.PauseTiming();
        mypaint_surface_unref(surface);
        state.ResumeTiming();
    }
    state.counters["dabs"] = double(work.dabs);
}

void mypaintRedraw(benchmark::State& state, const Workload& work) {
    for (auto _ : state) {
        MyPaintFixedTiledSurface* fixed = newSurface();  // the cleared picture
        MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
        mypaint_surface_begin_atomic(surface);
        for (const auto& batch : work.batches)
            for (const Point& dab : batch) drawDab(surface, dab);
        MyPaintRectangle changed;
        mypaint_surface_end_atomic(surface, &changed);
        state.PauseTiming();
        mypaint_surface_unref(surface);
        state.ResumeTiming();
    }
    state.counters["dabs"] = double(work.dabs);
}

// ---------------------------------------------------------------- ratios

// Keeps each benchmark's least wall time per iteration (repetitions disturbed least by the
// rest of the machine), for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const double time = run.GetAdjustedRealTime() / 1e3;  // reported in ms
            auto [entry, fresh] = seconds.emplace(run.run_name.function_name, time);
            if (!fresh) entry->second = std::min(entry->second, time);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    auto small = makeWorkload(16, 200'000);
    auto large = makeWorkload(128, 20'000);
    std::printf("dab streams: %zu dabs of 16 px, %zu dabs of 128 px\n", small.dabs, large.dabs);

    struct Case {
        const char* name;
        const Workload* work;
        void (*penmark)(benchmark::State&, const Workload&);
        void (*mypaint)(benchmark::State&, const Workload&);
    };
    const Case cases[] = {
        {"paint16", &small, penmarkPaint, mypaintPaint},
        {"redraw16", &small, penmarkRedraw, mypaintRedraw},
        {"paint128", &large, penmarkPaint, mypaintPaint},
        {"paint16-without-pictures", &small, penmarkPaintWithoutPictures, nullptr},
        {"idle16", &small, penmarkIdle, nullptr},
    };
    for (const Case& c : cases) {
        for (int engine = 0; engine < 2; ++engine) {
            auto run = engine == 0 ? c.penmark : c.mypaint;
            if (!run) continue;
            const Workload* work = c.work;
            auto* registered =
                benchmark::RegisterBenchmark((std::string(engine == 0 ? "Penmark/" : "libmypaint/") + c.name).c_str(),
                                             [run, work](benchmark::State& state) { run(state, *work); });
            registered->Unit(benchmark::kMillisecond)->Iterations(3);
            if (run == penmarkIdle) registered->UseManualTime();
            else registered->UseRealTime();
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Case& c : cases) {
        const std::string name = c.name;
        auto penmark = reporter.seconds.find("Penmark/" + name), peer = reporter.seconds.find("libmypaint/" + name);
        if (penmark == reporter.seconds.end() || peer == reporter.seconds.end()) continue;
        std::printf("%-9s Penmark / libmypaint = %.2f\n", c.name, penmark->second / peer->second);
    }
    auto paint = reporter.seconds.find("Penmark/paint16"), redraw = reporter.seconds.find("Penmark/redraw16");
    if (paint != reporter.seconds.end() && redraw != reporter.seconds.end())
        std::printf("Penmark painting / Penmark redraw (16 px) = %.2f\n", paint->second / redraw->second);
    auto bare = reporter.seconds.find("Penmark/paint16-without-pictures");
    if (bare != reporter.seconds.end() && redraw != reporter.seconds.end())
        std::printf("Penmark painting without undo pictures / Penmark redraw (16 px) = %.2f\n",
                    bare->second / redraw->second);
    auto idle = reporter.seconds.find("Penmark/idle16"), peer = reporter.seconds.find("libmypaint/paint16");
    if (idle != reporter.seconds.end() && paint != reporter.seconds.end() && peer != reporter.seconds.end())
        std::printf("Penmark idle work after the strokes of paint16 (undo pictures) = %.0f ms; "
                    "(painting + idle) / libmypaint = %.2f\n",
                    idle->second * 1e3, (paint->second + idle->second) / peer->second);
    benchmark::Shutdown();
    return 0;
}
