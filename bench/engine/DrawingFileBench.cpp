// Keeping the drawing: the GUI thread's share of one autosave (taking the record), the
// worker's share (encoding), the file's size per stroke, loading a drawing next to
// redrawing it, and opening it from the picture kept at quitting. A 1,000-stroke drawing of
// 60 samples each, with the textured pencil turning its dots at random and the pen.
#include "BenchCanvas.h"
#include "DrawingFile.h"
#include "Keeping/DrawingKeeper.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

constexpr int kStrokes = 1000;
constexpr int kSamples = 60;
constexpr int kSplashMs = 1000;  // the app's splash

std::shared_ptr<Canvas> paintedCanvas(int strokes = kStrokes) {
    auto canvas = benchCanvas(1024, 768, 2);
    auto pencil = canvas->registerBrushFromFile<Brush>(std::nullopt, std::string(INKVALE_SOURCE_RESOURCES) + "/brushes/pencil.png");
    pencil->pointSize = 8;
    pencil->pointStep = 2;
    pencil->setRotation(Rotation::randomAngle());
    pencil->setOpacity(0.8);
    auto pen = canvas->defaultBrush();
    pen->pointSize = 5;
    for (int s = 0; s < strokes; s += 100) {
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

// The worker's share of reading it back: the zip, drawing.json within its bounds, the lines,
// and the PNGs (their digests and a trial decode).
void BM_DecodeOnWorker(benchmark::State& state) {
    const auto bytes = encodeDrawing(recordDrawing(shared()));
    for (auto _ : state) benchmark::DoNotOptimize(decodeDrawing(bytes));
    state.counters["fileBytes"] = double(bytes.size());
}
BENCHMARK(BM_DecodeOnWorker)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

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

// Start-up with a kept drawing of 1,000 or 10,000 strokes against one full redraw of it, in
// the same run: decoding the file's bytes on a worker during a splash of one second, as the
// app does, then restoring the record into a fresh canvas (the redraw that shows it, making
// the strokes' dots), then a first stroke of 20 samples drawn and finished on the GPU. The
// ratios are what the drawing screen adds to a redraw when it shows a kept drawing: restore
// ÷ redraw, decode + restore ÷ redraw, the whole wait until a stroke shows ÷ redraw, and the
// wait from the splash's end until a stroke shows ÷ redraw (the time a person waits).
void BM_StartUpAgainstRedraw(benchmark::State& state) {
    const int strokes = int(state.range(0));
    auto painted = paintedCanvas(strokes);
    const auto bytes = encodeDrawing(recordDrawing(*painted));
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    double decode = 0, restore = 0, redraw = 0, stroke = 0, afterSplash = 0;
    for (auto _ : state) {
        // The app decodes on a worker started at launch while the splash shows for a second.
        DrawingRecord decoded;
        Clock::duration decoding{};
        std::thread worker([&] {
            const auto begin = Clock::now();
            decoded = decodeDrawing(bytes);
            decoding = Clock::now() - begin;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(kSplashMs));
        const auto t0 = Clock::now();  // the splash ends
        auto canvas = benchCanvas(1024, 768, 2);
        worker.join();
        const auto t1 = Clock::now();
        restoreDrawing(canvas, decoded);
        finish(*canvas);
        const auto t2 = Clock::now();
        paintStrokes(*canvas, 1, 20, strokes);
        finish(*canvas);
        const auto shown = Clock::now();
        painted->setRedrawSnapshotsEnabled(false);  // a whole redraw, not one from a picture
        painted->redraw();
        finish(*painted);
        const auto t3 = Clock::now();
        decode += ms(decoding), restore += ms(t2 - t1), stroke += ms(shown - t2), redraw += ms(t3 - shown);
        afterSplash += ms(shown - t0);
        state.SetIterationTime(std::chrono::duration<double>(shown - t0).count());
    }
    const double n = double(state.iterations());
    state.counters["decode_ms"] = decode / n;
    state.counters["restore_ms"] = restore / n;
    state.counters["redraw_ms"] = redraw / n;
    state.counters["x_redraw_restore"] = restore / redraw;
    state.counters["x_redraw_decode_restore"] = (decode + restore) / redraw;
    state.counters["stroke_ms"] = stroke / n;
    state.counters["x_redraw_until_a_stroke"] = (decode + restore + stroke) / redraw;
    state.counters["after_splash_ms"] = afterSplash / n;
    state.counters["x_redraw_after_splash"] = afterSplash / redraw;
    state.counters["strokes"] = strokes;
}
BENCHMARK(BM_StartUpAgainstRedraw)->Arg(kStrokes)->Arg(10 * kStrokes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Start-up from the picture of the screen kept at quitting (the keeper's own path, files in
// a temporary folder): the keeper reads the file and the picture on a worker during the
// splash, then the drawing screen's canvas shows the picture and a first stroke is taken; one
// full redraw of the drawing beside it. `from_picture` is 1 when the opening showed the
// picture (0: it fell back to a redraw).
void BM_StartUpFromPicture(benchmark::State& state) {
    const int strokes = int(state.range(0));
    auto painted = paintedCanvas(strokes);
    QTemporaryDir folder;
    {
        DrawingKeeper quitting(folder.path());
        quitting.keep(painted);
        paintStrokes(*painted, 1, kSamples, strokes);  // a change, kept at quitting
        quitting.quit();
    }
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    double restore = 0, redraw = 0, stroke = 0, afterSplash = 0, history = 0, undo = 0;
    bool fromPicture = true;
    for (auto _ : state) {
        DrawingKeeper keeper(folder.path());
        keeper.preload();
        std::this_thread::sleep_for(std::chrono::milliseconds(kSplashMs));
        const auto t0 = Clock::now();  // the splash ends
        auto canvas = benchCanvas(1024, 768, 2);
        keeper.keep(canvas);
        finish(*canvas);
        const auto t1 = Clock::now();
        fromPicture = fromPicture && keeper.openedFromPicture();
        paintStrokes(*canvas, 1, 20, strokes + 1);
        finish(*canvas);
        const auto shown = Clock::now();
        // The history behind the picture, which the app makes in idle slices, here at once;
        // then an undo of a stroke the picture showed.
        while (canvas->makeHistoryPictures(std::chrono::milliseconds(4))) {}
        finish(*canvas);
        const auto madeHistory = Clock::now();
        canvas->undo();
        canvas->undo();
        finish(*canvas);
        const auto undone = Clock::now();
        painted->setRedrawSnapshotsEnabled(false);  // a whole redraw, not one from a picture
        painted->redraw();
        finish(*painted);
        const auto t3 = Clock::now();
        restore += ms(t1 - t0), stroke += ms(shown - t1), redraw += ms(t3 - undone), afterSplash += ms(shown - t0);
        history += ms(madeHistory - shown), undo += ms(undone - madeHistory) / 2;
        state.SetIterationTime(std::chrono::duration<double>(shown - t0).count());
    }
    const double n = double(state.iterations());
    state.counters["restore_ms"] = restore / n;
    state.counters["stroke_ms"] = stroke / n;
    state.counters["redraw_ms"] = redraw / n;
    state.counters["after_splash_ms"] = afterSplash / n;
    state.counters["x_redraw_after_splash"] = afterSplash / redraw;
    state.counters["from_picture"] = fromPicture ? 1 : 0;
    state.counters["history_ms"] = history / n;
    state.counters["undo_ms"] = undo / n;
    state.counters["strokes"] = strokes;
}
BENCHMARK(BM_StartUpFromPicture)->Arg(kStrokes)->Arg(10 * kStrokes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // the keeper's timers and workers
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
