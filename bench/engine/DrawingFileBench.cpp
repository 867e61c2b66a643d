// Keeping the drawing: the GUI thread's share of one autosave (taking the record), the
// worker's share (encoding), the file's size per stroke, and loading a drawing next to
// redrawing it. A 1,000-stroke drawing of 60 samples each, with the textured pencil turning
// its dots at random and the pen.
#include "BenchCanvas.h"
#include "DrawingFile.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kStrokes = 1000;
constexpr int kSamples = 60;

std::shared_ptr<Canvas> paintedCanvas() {
    auto canvas = benchCanvas(1024, 768, 2);
    auto pencil = canvas->registerBrushFromFile<Brush>(std::nullopt, std::string(INKVALE_SOURCE_RESOURCES) + "/brushes/pencil.png");
    pencil->pointSize = 8;
    pencil->pointStep = 2;
    pencil->setRotation(Rotation::randomAngle());
    pencil->setOpacity(0.8);
    auto pen = canvas->defaultBrush();
    pen->pointSize = 5;
    for (int s = 0; s < kStrokes; s += 100) {
        (s / 100 % 2 ? pen : std::static_pointer_cast<Brush>(pencil))->makeCurrent();
        paintStrokes(*canvas, 100, kSamples, s);
    }
    canvas->redraw();
    finish(*canvas);
    return canvas;
}

Canvas& shared() {
    static auto canvas = paintedCanvas();
    return *canvas;
}

// What the autosave does on the GUI thread after a change: the record, with the cache of
// the strokes and textures of earlier saves, and one new stroke since the last one.
void BM_AutosaveGuiThread(benchmark::State& state) {
    Canvas& canvas = shared();
    DrawingRecordCache cache;
    recordDrawing(canvas, &cache);
    for (auto _ : state) {
        state.PauseTiming();
        canvas.undo();  // a change, as a stroke or an undo would make
        state.ResumeTiming();
        benchmark::DoNotOptimize(recordDrawing(canvas, &cache));
        state.PauseTiming();
        canvas.redo();
        state.ResumeTiming();
    }
    state.counters["strokes"] = double(canvas.data().elements.size());
}
BENCHMARK(BM_AutosaveGuiThread)->Unit(benchmark::kMillisecond)->Iterations(20);

// The worker's share: JSON, lines and PNGs into the zip.
void BM_EncodeOnWorker(benchmark::State& state) {
    Canvas& canvas = shared();
    const DrawingRecord record = recordDrawing(canvas);
    size_t bytes = 0;
    for (auto _ : state) bytes = encodeDrawing(record).size();
    state.counters["fileBytes"] = double(bytes);
    state.counters["bytesPerStroke"] = double(bytes) / kStrokes;
}
BENCHMARK(BM_EncodeOnWorker)->Unit(benchmark::kMillisecond)->Iterations(5);

// Redrawing the whole drawing, to the last texel.
void BM_Redraw(benchmark::State& state) {
    Canvas& canvas = shared();
    for (auto _ : state) {
        canvas.redraw();
        finish(canvas);
    }
}
BENCHMARK(BM_Redraw)->Unit(benchmark::kMillisecond)->Iterations(5);

// Loading the same drawing from its bytes into a fresh canvas: decoding, building the
// strokes' dots and the redraw.
void BM_Load(benchmark::State& state) {
    const auto bytes = encodeDrawing(recordDrawing(shared()));
    for (auto _ : state) {
        state.PauseTiming();
        auto canvas = benchCanvas(1024, 768, 2);
        state.ResumeTiming();
        restoreDrawing(canvas, decodeDrawing(bytes));
        finish(*canvas);
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
