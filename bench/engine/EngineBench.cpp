// The engine's own costs: one touch sample through the stroke pipeline, dot generation,
// replaying a large drawing next to a bare GL program drawing the same quads, and a frame
// while painting on one of many layers.
#include "BareFloor.h"
#include "BenchCanvas.h"
#include "DotCounter.h"
#include "LayeredRenderer.h"
#include "Layers.h"
#include "gpu/Gpu.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// One touch sample: smoothing, spacing, segments, dots, buffer fill, encoding and the GL
// calls the commit issues. CPU time is this thread's: the rasterizer's threads are not in it.
void BM_StrokeSample(benchmark::State& state) {
    auto canvas = benchCanvas(1024, 768, 2);
    auto pen = canvas->defaultBrush();
    pen->pointSize = 10;
    int stroke = 0, i = 0;
    canvas->touchesBegan({benchFinger(20, 40)});
    for (auto _ : state) {
        const CGPoint p = wander(stroke, ++i, 1024, 768);
        canvas->touchesMoved({benchFinger(p.x, p.y)});
        if (i == 300) {  // strokes of ordinary length; the record stays small
            canvas->touchesEnded({benchFinger(p.x, p.y)});
            if (++stroke % 50 == 0) canvas->resetData(false);
            i = 0;
            const CGPoint start = wander(stroke, 0, 1024, 768);
            canvas->touchesBegan({benchFinger(start.x, start.y)});
        }
    }
    finish(*canvas);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StrokeSample)->Repetitions(5)->ReportAggregatesOnly(true);

// Dots into a vertex buffer: 100 lines of 1,000 dots each, rebuilt on every iteration.
void BM_DotsIntoVertexBuffer(benchmark::State& state) {
    auto canvas = benchCanvas(256, 256, 1);
    auto pen = canvas->defaultBrush();
    const Rotation rotations[] = {Rotation::fixedAngle(0.3), Rotation::aheadAngle(), Rotation::randomAngle()};
    const Rotation rotation = rotations[state.range(0)];
    std::vector<MLLine> lines;
    for (int i = 0; i < 100; ++i) {
        MLLine line;
        line.begin = {0, double(i)};
        line.end = {1000 * std::cos(i * 0.1), i + 1000 * std::sin(i * 0.1)};
        line.pointSize = 8;
        line.pointStep = 1;
        lines.push_back(line);
    }
    LineStrip strip(lines, pen);
    for (auto _ : state) {
        strip.rebuildVertexBuffer(rotation);
        benchmark::DoNotOptimize(strip.vertex_buffer);
    }
    state.SetItemsProcessed(state.iterations() * strip.vertexCount);
    state.SetLabel(state.range(0) == 0 ? "fixed" : state.range(0) == 1 ? "ahead" : "random");
}
BENCHMARK(BM_DotsIntoVertexBuffer)->Arg(0)->Arg(1)->Arg(2);

// The same, generation alone (no GPU buffer).
void BM_DotGenerationOnly(benchmark::State& state) {
    MLLine line;
    line.end = {10000, 3000};
    line.pointSize = 8;
    line.pointStep = 1;
    std::vector<Point> dots(dotCount(line));
    const Rotation rotation = state.range(0) == 0 ? Rotation::fixedAngle(0.3) : Rotation::aheadAngle();
    for (auto _ : state) {
        generateDots(line, {0, 0, 0, 1}, 2, rotation, dots.data());
        benchmark::DoNotOptimize(dots.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(dots.size()));
    state.SetLabel(state.range(0) == 0 ? "fixed" : "ahead");
}
BENCHMARK(BM_DotGenerationOnly)->Arg(0)->Arg(1);

constexpr int kStrokes = 1000;
constexpr int kSamples = 40;

// Replaying 1,000 recorded strokes onto a 2048 × 1536 target, waiting for the GPU.
void BM_ReplayDrawing(benchmark::State& state) {
    auto canvas = benchCanvas(1024, 768, 2);
    auto pen = canvas->defaultBrush();
    pen->pointSize = 8;
    pen->pointStep = 2;
    paintStrokes(*canvas, kStrokes, kSamples);
    canvas->redraw();
    finish(*canvas);
    int64_t dots = 0;
    for (auto& element : canvas->data().elements) dots += static_cast<LineStrip&>(*element).vertexCount;
    canvas->setRedrawSnapshotsEnabled(false);  // the whole record, every time
    for (auto _ : state) {
        canvas->redraw();
        finish(*canvas);
    }
    state.counters["dots"] = double(dots);
    state.counters["elements"] = double(canvas->data().elements.size());
}
BENCHMARK(BM_ReplayDrawing)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The same drawing with 200 image stamps among the strokes (every fifth placed in a group).
void BM_ReplayStrokesAndStamps(benchmark::State& state) {
    auto canvas = benchCanvas(1024, 768, 2);
    auto pen = canvas->defaultBrush();
    pen->pointSize = 8;
    pen->pointStep = 2;
    std::vector<uint8_t> image;
    {
        gpu::DecodedImage picture{128, 128, std::vector<uint8_t>(128 * 128 * 4)};
        for (size_t i = 0; i < picture.rgba.size(); i += 4) {
            const size_t p = i / 4;
            picture.rgba[i] = uint8_t(p % 128 * 2), picture.rgba[i + 1] = uint8_t(p / 128 * 2);
            picture.rgba[i + 2] = 160, picture.rgba[i + 3] = 220;
        }
        image = gpu::encodePNG(picture);
    }
    auto texture = canvas->makeTexture(image, std::nullopt);
    for (int s = 0; s < kStrokes; ++s) {
        paintStrokes(*canvas, 1, kSamples, s);
        if (s % 5 == 0) {
            const CGPoint at = wander(s, 7, 1024, 768);
            canvas->placeChartlet(at, {90, 60}, texture->id, s * 0.1, s % 25 == 0);
        }
    }
    canvas->setRedrawSnapshotsEnabled(false);
    canvas->redraw();
    finish(*canvas);
    for (auto _ : state) {
        canvas->redraw();
        finish(*canvas);
    }
    state.counters["elements"] = double(canvas->data().elements.size());
}
BENCHMARK(BM_ReplayStrokesAndStamps)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The drawing of the replay benchmarks (1,000 strokes, or `strokes`), painted as touches
// would, with or without the redraw snapshots. The canvas is idle after each of the last
// strokes, as between a person's strokes, so it holds the pictures it would (only the
// newest few are kept; idling after each of 10,000 strokes would only slow the set-up).
std::shared_ptr<Canvas> paintedDrawing(bool snapshots, int strokes = kStrokes) {
    auto canvas = benchCanvas(1024, 768, 2);
    canvas->setRedrawSnapshotsEnabled(snapshots);
    auto pen = canvas->defaultBrush();
    pen->pointSize = 8;
    pen->pointStep = 2;
    const int spacing = int(RedrawSnapshots::kElementsBetween);
    const int idleFrom = std::max(0, (strokes - int(RedrawSnapshots::kMaxSnapshots) * spacing) / spacing * spacing);
    paintStrokes(*canvas, idleFrom, kSamples);
    canvas->takeDuePictures();
    for (int s = idleFrom; s < strokes; ++s) {
        paintStrokes(*canvas, 1, kSamples, s);
        canvas->takeDuePictures();
    }
    finish(*canvas);
    return canvas;
}

// Undo and redo on 2048 × 1536, waiting for the GPU after each: `depth` undos in a row, then
// as many redos, at 1,000 or 10,000 strokes. Snapshots off: every redraw replays the whole
// record (the cost before snapshots), in the same run.
void BM_UndoRedo(benchmark::State& state) {
    const int depth = int(state.range(0));
    auto canvas = paintedDrawing(state.range(1) != 0, int(state.range(2)));
    const uint64_t dotsBefore = dotCounter::total();
    for (auto _ : state) {
        for (int i = 0; i < depth; ++i) {
            canvas->undo();
            finish(*canvas);
        }
        for (int i = 0; i < depth; ++i) {
            canvas->redo();
            finish(*canvas);
        }
    }
    state.counters["ms_per_op"] = benchmark::Counter(double(state.iterations()) * 2 * depth * 1e-3,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["dots_per_op"] = double(dotCounter::total() - dotsBefore) / double(2 * depth * state.iterations());
    state.counters["snapshot_MB"] = double(canvas->redrawSnapshots().bytes()) / 1e6;
    state.counters["strokes"] = double(state.range(2));
    state.SetLabel(state.range(1) ? "snapshots" : "full replay");
}
BENCHMARK(BM_UndoRedo)
    ->Args({1, 1, kStrokes})->Args({10, 1, kStrokes})->Args({40, 1, kStrokes})->Args({1, 0, kStrokes})
    ->Args({1, 1, 10 * kStrokes})->Args({10, 1, 10 * kStrokes})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Clearing the drawing of 1,000 or 10,000 strokes and undoing the clear, waiting for the GPU
// after each.
void BM_ClearAndUndoClear(benchmark::State& state) {
    auto canvas = paintedDrawing(state.range(0) != 0, int(state.range(1)));
    const uint64_t dotsBefore = dotCounter::total();
    for (auto _ : state) {
        canvas->clear(true);
        finish(*canvas);
        canvas->undo();
        finish(*canvas);
    }
    state.counters["dots_per_op"] = double(dotCounter::total() - dotsBefore) / double(2 * state.iterations());
    state.counters["ms_per_op"] = benchmark::Counter(double(state.iterations()) * 2 * 1e-3,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["strokes"] = double(state.range(1));
    state.SetLabel(state.range(0) ? "snapshots" : "full replay");
}
BENCHMARK(BM_ClearAndUndoClear)
    ->Args({1, kStrokes})->Args({0, kStrokes})->Args({1, 10 * kStrokes})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Undoing a stroke just painted, at 1,000 or 10,000 strokes: per iteration one more stroke is
// painted (not timed) and undone (timed, waiting for the GPU), so each undo is the first one
// after painting, not a step back and forth. The canvas is idle (takes its due pictures, not
// timed) before the stroke and between the stroke and the undo, as in the app.
void BM_UndoNewStroke(benchmark::State& state) {
    auto canvas = paintedDrawing(true, int(state.range(0)));
    uint64_t dots = 0;
    int stroke = 0;
    for (auto _ : state) {
        state.PauseTiming();
        canvas->takeDuePictures();
        paintStrokes(*canvas, 1, kSamples, int(state.range(0)) + stroke++ % 64);
        canvas->takeDuePictures();
        finish(*canvas);
        const uint64_t before = dotCounter::total();
        state.ResumeTiming();
        canvas->undo();
        finish(*canvas);
        dots += dotCounter::total() - before;
    }
    state.counters["dots_per_op"] = double(dots) / double(state.iterations());
    state.counters["snapshot_MB"] = double(canvas->redrawSnapshots().bytes()) / 1e6;
    state.counters["strokes"] = double(state.range(0));
}
BENCHMARK(BM_UndoNewStroke)->Arg(kStrokes)->Arg(10 * kStrokes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// A frame while painting on 2048 × 1536: one touch sample, the frame that shows it
// (presentScreenTarget draws the dots waiting for it) and the GPU's work on it, on one layer
// or on layer 10 of 20 visible layers (each holding strokes), whose layers above are all
// normal (composited once into one texture) or include a multiply layer (composited again
// over the new dots' rectangle every frame). Strokes are 300 samples; the frame that ends one
// and the first of the next are not timed.
void BM_LayerFrame(benchmark::State& state) {
    const int layers = int(state.range(0)), current = int(state.range(1));
    auto canvas = benchCanvas(1024, 768, 2);
    auto pen = canvas->defaultBrush();
    pen->pointSize = 10;
    pen->pointStep = 2;
    for (int layer = 0; layer < layers; ++layer) {
        if (layer > 0) canvas->addLayer();
        if (state.range(2) && layer == current + 2) canvas->setLayerBlendMode(BlendMode::multiply);
        paintStrokes(*canvas, 10, kSamples, 10 * layer);
    }
    canvas->selectLayer(current);
    finish(*canvas);
    int stroke = 0, i = 0;
    auto begin = [&] {
        const CGPoint start = wander(stroke, 0, 1024, 768);
        canvas->touchesBegan({benchFinger(start.x, start.y)});
        canvas->presentScreenTarget();
        finish(*canvas);
    };
    begin();
    for (auto _ : state) {
        const CGPoint p = wander(stroke, ++i, 1024, 768);
        canvas->touchesMoved({benchFinger(p.x, p.y)});
        canvas->presentScreenTarget();
        finish(*canvas);
        if (i == 300) {
            state.PauseTiming();
            canvas->touchesEnded({benchFinger(p.x, p.y)});
            ++stroke, i = 0;
            begin();
            state.ResumeTiming();
        }
    }
    state.counters["layers"] = layers;
    state.counters["cached_layers"] = double(canvas->layeredRenderer().cachedLayers());
    state.SetLabel(layers == 1 ? "one layer" : state.range(2) ? "layer 10 of 20, a multiply layer above" : "layer 10 of 20");
}
BENCHMARK(BM_LayerFrame)
    ->Args({1, 0, 0})->Args({20, 9, 0})->Args({20, 9, 1})
    ->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3.0);

// The floor: a bare GL program drawing the very same dot quads into a texture of the same
// size, one instanced draw per stroke, with nothing else.
void BM_ReplayBareGLFloor(benchmark::State& state) {
    auto canvas = benchCanvas(1024, 768, 2);
    auto pen = canvas->defaultBrush();
    pen->pointSize = 8;
    pen->pointStep = 2;
    paintStrokes(*canvas, kStrokes, kSamples);
    std::vector<std::vector<Point>> strokes;
    for (auto& element : canvas->data().elements) {
        auto& strip = static_cast<LineStrip&>(*element);
        std::vector<Point> dots;
        for (const MLLine& line : strip.lines) {
            const size_t at = dots.size();
            dots.resize(at + dotCount(line));
            generateDots(line, strip.color, 2, Rotation{}, dots.data() + at);
        }
        strokes.push_back(std::move(dots));
    }
    BareFloor floor(2048, 1536, strokes);
    if (!floor.ready()) {
        state.SkipWithError("no bare EGL context");
        return;
    }
    floor.drawAndWait();
    for (auto _ : state) floor.drawAndWait();
    state.counters["dots"] = double(floor.dotCount());
}
BENCHMARK(BM_ReplayBareGLFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
