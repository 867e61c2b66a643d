// Touch-to-present in the drawing screen at 1280 × 800: from a move event delivered to the
// drawing area to the swapped frame that shows it, finished on the GPU. One benchmark
// iteration is one long stroke; the counters are the median and the 95th percentile over
// its moves, of the whole latency and of the GUI thread's work for the event alone.
//
//   xvfb-run -a -s "-screen 0 1600x1200x24" ./build/bench/app_bench
#include "Canvas.h"
#include "SketchPad/View/SketchPadView.h"
#include "core/Bundle.h"
#include "qt/QtContextProvider.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kMovesPerStroke = 400;
constexpr QSize kWindow(1280, 800);

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(std::lround(p * double(values.size() - 1))));
    return values[index];
}

SketchPadView* screen() {
    static SketchPadView* view = [] {
        auto* v = inkvale::View::create<SketchPadView>();
        v->resize(kWindow);
        v->show();
        if (!QTest::qWaitForWindowExposed(v) || !QTest::qWaitFor([&] { return v->canvas() != nullptr; }, 5000))
            qFatal("touch-to-present: the drawing screen never showed its canvas");
        QTest::qWait(1500);  // the bars have arrived and settled
        return v;
    }();
    return view;
}

// A stroke's point: a wide loop across the middle of the drawing.
QPointF strokePoint(int i) {
    const double t = double(i) / kMovesPerStroke * 2 * 3.14159265358979;
    return {640 + 420 * std::cos(t), 380 + 220 * std::sin(2 * t)};
}

void BM_TouchToPresent(benchmark::State& state) {
    SketchPadView* view = screen();
    auto* surface = qobject_cast<QOpenGLWidget*>(view->drawingArea->viewport());
    if (!surface || !view->canvas()) {
        state.SkipWithError("no drawing area with OpenGL");
        return;
    }
    bool swapped = false;
    QObject::connect(surface, &QOpenGLWidget::frameSwapped, surface, [&] { swapped = true; });
    std::vector<double> latency, guiWork;
    for (auto _ : state) {
        view->canvas()->resetData(true);
        QTest::mousePress(surface, Qt::LeftButton, {}, strokePoint(0).toPoint());
        QCoreApplication::processEvents();
        for (int i = 1; i <= kMovesPerStroke; ++i) {
            const QPointF at = strokePoint(i);
            QMouseEvent move(QEvent::MouseMove, at, surface->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            swapped = false;
            QElapsedTimer clock;
            clock.start();
            QApplication::sendEvent(surface, &move);
            const double work = clock.nsecsElapsed() / 1e6;
            // A move too short for a new dot asks for no frame; the next frame shows it either way.
            surface->update();
            // Until the window has swapped a frame painted after the event...
            while (!swapped && clock.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // ...and the GPU has finished it.
            surface->makeCurrent();
            QOpenGLContext::currentContext()->functions()->glFinish();
            surface->doneCurrent();
            latency.push_back(clock.nsecsElapsed() / 1e6);
            guiWork.push_back(work);
        }
        QTest::mouseRelease(surface, Qt::LeftButton, {}, strokePoint(kMovesPerStroke).toPoint());
        QCoreApplication::processEvents();
    }
    state.counters["median_ms"] = percentile(latency, 0.5);
    state.counters["p95_ms"] = percentile(latency, 0.95);
    state.counters["gui_median_ms"] = percentile(guiWork, 0.5);
    state.counters["gui_p95_ms"] = percentile(guiWork, 0.95);
    state.counters["moves"] = double(latency.size());
}
BENCHMARK(BM_TouchToPresent)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    platform::qt::prepareOpenGL();
    QApplication app(argc, argv);
    platform::Bundle::main().setDirectory(INKVALE_SOURCE_RESOURCES);
    if (!platform::qt::installQtContextProvider()) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
