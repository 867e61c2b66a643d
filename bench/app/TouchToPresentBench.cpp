// Touch-to-present in the drawing screen: from a move event delivered to the drawing area to
// the swapped frame that shows it, finished on the GPU. Each case also measures, in the same
// run and stroke for stroke, the floor of the toolkit's own path: a bare QOpenGLWidget of the
// same size that only copies one full-window texture per frame, timed the same way. One
// benchmark iteration is one long stroke on each; the counters are the median and the 95th
// percentile over the moves, of the whole latency and of the GUI thread's work for the event
// alone, and the ratios of Inkvale's figures to the floor's.
//
//   xvfb-run -a -s "-screen 0 1600x1200x24" ./build/bench/app_bench
#include "Canvas.h"
#include "Observers.h"
#include "SketchPad/View/SketchPadView.h"
#include "core/Bundle.h"
#include "core/Gestures.h"
#include "gpu/Gpu.h"
#include "qt/QtContextProvider.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>
#include <QTest>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kMovesPerStroke = 400;

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(std::lround(p * double(values.size() - 1))));
    return values[index];
}

// The floor: one full-window texture drawn per frame, nothing else. A move asks for a frame.
class FloorWidget : public QOpenGLWidget, protected QOpenGLExtraFunctions {
public:
    FloorWidget() { setAttribute(Qt::WA_OpaquePaintEvent); }
    ~FloorWidget() override {
        makeCurrent();
        glDeleteTextures(1, &texture_);
        glDeleteProgram(program_);
        glDeleteVertexArrays(1, &vao_);
        doneCurrent();
    }

protected:
    void initializeGL() override {
        initializeOpenGLFunctions();
        const char* vertex = "#version 330 core\nout vec2 uv;\nvoid main() {\n"
                             "  vec2 c = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
                             "  uv = c; gl_Position = vec4(c * 2.0 - 1.0, 0.0, 1.0);\n}\n";
        const char* fragment = "#version 330 core\nuniform sampler2D picture;\nin vec2 uv;\nout vec4 color;\n"
                               "void main() { color = texture(picture, uv); }\n";
        program_ = glCreateProgram();
        for (auto [type, source] : {std::pair{GLenum(GL_VERTEX_SHADER), vertex}, std::pair{GLenum(GL_FRAGMENT_SHADER), fragment}}) {
            const GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            glAttachShader(program_, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(program_);
        glGenVertexArrays(1, &vao_);
        glGenTextures(1, &texture_);
    }
    void resizeGL(int w, int h) override {
        const int pw = int(w * devicePixelRatioF()), ph = int(h * devicePixelRatioF());
        std::vector<uint8_t> pixels(size_t(pw) * ph * 4);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13 % 251);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pw, ph, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    void paintGL() override {
        glUseProgram(program_);
        glBindVertexArray(vao_);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindVertexArray(0);
    }
    void mouseMoveEvent(QMouseEvent*) override { update(); }

private:
    GLuint program_ = 0, vao_ = 0, texture_ = 0;
};

struct Case {
    const char* name;
    QSize window;
    bool drawerOpen = false;
    bool turnedAndZoomed = false;
    // The paper shown at this zoom (1: a paper pixel on a screen pixel) and turned this far, as
    // the mouse and keys set it.
    double paperZoom = 0, paperTurn = 0;
    // Painting on layer layers / 2 of this many visible layers, each holding a few strokes.
    int layers = 1;
};

struct Latencies {
    std::vector<double> latency, guiWork;
};

// Counts the paint events that widgets other than the drawing surface get while it is active:
// a stroke should repaint the surface alone.
class PaintCounter : public QObject {
public:
    PaintCounter(QWidget* surface) : surface_(surface) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int others = 0;
    std::map<QString, int> byWidget;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched != surface_ && watched->isWidgetType()) {
            ++others;
            ++byWidget[QString("%1 %2").arg(watched->metaObject()->className(), watched->objectName())];
        }
        return false;
    }

private:
    QWidget* surface_;
};

// A stroke's point: a wide loop across the middle of the window.
QPointF strokePoint(int i, QSize window) {
    const double t = double(i) / kMovesPerStroke * 2 * 3.14159265358979;
    const double w = window.width(), h = window.height();
    return {w / 2 + w * 0.33 * std::cos(t), h * 0.475 + h * 0.275 * std::sin(2 * t)};
}

void showAndSettle(QWidget* window) {
    window->show();
    window->raise();
    if (!QTest::qWaitForWindowExposed(window)) qFatal("touch-to-present: a window never showed");
    QTest::qWait(200);
}

// One stroke of moves into `surface`, each timed from the event to the swapped frame,
// finished on the GPU.
void measureStroke(QOpenGLWidget* surface, QSize window, Latencies& into) {
    bool swapped = false;
    const auto connection = QObject::connect(surface, &QOpenGLWidget::frameSwapped, surface, [&] { swapped = true; });
    QTest::mousePress(surface, Qt::LeftButton, {}, strokePoint(0, window).toPoint());
    QCoreApplication::processEvents();
    for (int i = 1; i <= kMovesPerStroke; ++i) {
        const QPointF at = strokePoint(i, window);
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
        into.latency.push_back(clock.nsecsElapsed() / 1e6);
        into.guiWork.push_back(work);
    }
    QTest::mouseRelease(surface, Qt::LeftButton, {}, strokePoint(kMovesPerStroke, window).toPoint());
    QCoreApplication::processEvents();
    QObject::disconnect(connection);
}

SketchPadView* drawingScreen(const Case& c) {
    auto* view = inkvale::View::create<SketchPadView>();
    view->resize(c.window);
    showAndSettle(view);
    if (!QTest::qWaitFor([&] { return view->canvas() != nullptr; }, 5000))
        qFatal("touch-to-present: the drawing screen never showed its canvas");
    QTest::qWait(1500);  // the bars have arrived and settled
    if (c.drawerOpen) {
        view->openOptionsDrawer();
        QTest::qWait(1000);
    }
    return view;
}

// The case's view of the paper, from the paper fitted upright (a drawing replaced is fitted
// anew, so this follows every resetData): turned 0.5 and pinched 1.5 about the centre with two
// fingers, or zoomed and turned by the mouse and keys. Then the zoom label has gone.
void showView(SketchPadView& view, const Case& c) {
    auto* holder = view.viewDrawingHolder;
    auto* navigation = view.drawingArea->navigation();
    if (!c.turnedAndZoomed && !(c.paperZoom > 0)) return;
    holder->setAngle(0);
    navigation->fit();
    if (c.turnedAndZoomed) {
        GestureRecognizer turn;
        turn.state = GestureState::changed;
        turn.rotation = 0.5;
        holder->handleRotation(turn);
        GestureRecognizer pinch;
        pinch.state = GestureState::changed;
        pinch.scale = 1.5;
        holder->handlePinch(pinch);
    }
    if (c.paperZoom > 0) {
        const QPointF centre = QRectF(view.drawingArea->viewport()->rect()).center();
        navigation->zoomTo(c.paperZoom, centre);
        navigation->turnBy(c.paperTurn);
    }
    QTest::qWait(sketchpad::ZoomLabel::kShownMs + 200);
}

// `count` layers, each with five strokes across the canvas, and the one at count / 2 (from 1)
// current: half the layers lie below it, half above.
void paintLayers(Canvas& canvas, int count, QSize window) {
    for (int layer = 0; layer < count; ++layer) {
        if (layer > 0) canvas.addLayer();
        for (int s = 0; s < 5; ++s) {
            const QPointF from = strokePoint(37 * layer + 80 * s, window), to = strokePoint(37 * layer + 80 * s + 40, window);
            std::vector<platform::Touch> at{{{from.x(), from.y()}, 0, platform::TouchType::direct}};
            canvas.touchesBegan(at);
            at[0].preciseLocation = {to.x(), to.y()};
            canvas.touchesMoved(at);
            canvas.touchesEnded(at);
        }
    }
    canvas.selectLayer(count / 2 - 1);
}

void BM_TouchToPresent(benchmark::State& state, Case c) {
    std::unique_ptr<SketchPadView> view(drawingScreen(c));
    auto* surface = qobject_cast<QOpenGLWidget*>(view->drawingArea->viewport());
    if (!surface || !view->canvas()) {
        state.SkipWithError("no drawing area with OpenGL");
        return;
    }
    FloorWidget floor;
    floor.resize(c.window);
    Latencies app, bare;
    int otherPaints = 0;
    for (auto _ : state) {
        // Stroke for stroke, so both see the same load on the machine.
        view->hide();
        showAndSettle(&floor);
        measureStroke(&floor, c.window, bare);
        floor.hide();
        showAndSettle(view.get());
        view->canvas()->resetData(true);
        if (c.layers > 1) paintLayers(*view->canvas(), c.layers, c.window);
        showView(*view, c);
        QCoreApplication::processEvents();
        PaintCounter paints(surface);
        measureStroke(surface, c.window, app);
        otherPaints += paints.others;
        if (qEnvironmentVariableIsSet("INKVALE_BENCH_PAINTS"))
            for (const auto& [widget, count] : paints.byWidget) qInfo("painted %d x %s", count, qPrintable(widget));
    }
    // INKVALE_BENCH_GRAB_DIR keeps a grab of each case's window after its last stroke.
    if (const QString folder = qEnvironmentVariable("INKVALE_BENCH_GRAB_DIR"); !folder.isEmpty()) {
        QTest::qWait(300);
        const QImage grab = view->screen()->grabWindow(view->winId()).toImage();
        grab.save(QDir(folder).filePath(QString("touch-%1.png").arg(c.name)));
    }
    const double median = percentile(app.latency, 0.5), p95 = percentile(app.latency, 0.95);
    const double floorMedian = percentile(bare.latency, 0.5), floorP95 = percentile(bare.latency, 0.95);
    state.counters["median_ms"] = median;
    state.counters["p95_ms"] = p95;
    state.counters["gui_median_ms"] = percentile(app.guiWork, 0.5);
    state.counters["gui_p95_ms"] = percentile(app.guiWork, 0.95);
    state.counters["floor_median_ms"] = floorMedian;
    state.counters["floor_p95_ms"] = floorP95;
    state.counters["x_floor_median"] = median / floorMedian;
    state.counters["x_floor_p95"] = p95 / floorP95;
    state.counters["moves"] = double(app.latency.size());
    state.counters["other_paints_per_move"] = double(otherPaints) / double(std::max<size_t>(1, app.latency.size()));
}
BENCHMARK_CAPTURE(BM_TouchToPresent, tablet, Case{"tablet", {1280, 800}})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_TouchToPresent, tablet_drawer_open, Case{"tablet-drawer-open", {1280, 800}, true})
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_TouchToPresent, tablet_turned_zoomed, Case{"tablet-turned-zoomed", {1280, 800}, false, true})
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_TouchToPresent, tablet_paper_400_turned,
                  Case{"tablet-paper-400-turned", {1280, 800}, false, false, 4.0, 0.5})
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_TouchToPresent, tablet_layer_10_of_20,
                  Case{"tablet-layer-10-of-20", {1280, 800}, false, false, 0, 0, 20})
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_TouchToPresent, phone, Case{"phone", {390, 844}})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_TouchToPresent, phone_drawer_open, Case{"phone-drawer-open", {390, 844}, true})
    ->Unit(benchmark::kMillisecond)->Iterations(3);

// A zoom or a move of the view over a 2048 × 2048 paper holding 10,000 strokes: from the input
// event (Ctrl + wheel a notch, alternately in and out, about the pointer; or the wheel a notch,
// alternately down and up) delivered to the drawing area to the swapped frame that shows it,
// finished on the GPU. The view shows the picture the canvas keeps under a new transform: the
// `redraws` counter (redraws of the screen target during the steps) must stay 0. Against the same
// floor as the strokes: one full-window texture per frame.
class RedrawCount final : public ActionObserver {
public:
    void canvasRedrawn(Canvas& canvas, RenderTarget& target) override {
        if (&target == canvas.screenTarget()) ++count;
    }
    int count = 0;
};

void BM_ViewStep(benchmark::State& state, bool zoom) {
    constexpr int kSteps = 120, kStrokes = 10000;
    const QSize window(1280, 800);
    auto* raw = inkvale::View::create<SketchPadView>();
    std::unique_ptr<SketchPadView> view(raw);
    view->resize(window);
    showAndSettle(view.get());
    if (!QTest::qWaitFor([&] { return view->canvas() != nullptr; }, 5000)) {
        state.SkipWithError("no canvas");
        return;
    }
    QTest::qWait(1500);
    auto canvas = view->canvas();
    canvas->setPaper({2048, 2048}, view->devicePixelRatioF());
    // 10,000 short strokes spread over the paper, as touches make them.
    for (int i = 0; i < kStrokes; ++i) {
        const double x = 20 + (i * 37) % 2000, y = 20 + (i * 53 / 7) % 2000;
        std::vector<platform::Touch> at{{{x, y}, 0, platform::TouchType::direct}};
        canvas->touchesBegan(at);
        for (int k = 1; k <= 3; ++k) {
            at[0].preciseLocation = {x + 6.0 * k, y + 4.0 * k};
            canvas->touchesMoved(at);
        }
        canvas->touchesEnded(at);
    }
    canvas->redraw();
    canvas->takeDuePictures();
    QTest::qWait(500);
    auto* surface = qobject_cast<QOpenGLWidget*>(view->drawingArea->viewport());
    auto counter = std::make_shared<RedrawCount>();
    canvas->addActionObserver(counter);
    FloorWidget floor;
    floor.resize(window);
    Latencies app, bare;
    for (auto _ : state) {
        view->hide();
        showAndSettle(&floor);
        measureStroke(&floor, window, bare);  // the floor's frames, as for strokes
        floor.hide();
        showAndSettle(view.get());
        bool swapped = false;
        const auto connection = QObject::connect(surface, &QOpenGLWidget::frameSwapped, surface, [&] { swapped = true; });
        const QPointF at(window.width() * 0.4, window.height() * 0.45);
        for (int i = 0; i < kSteps; ++i) {
            const int notch = i % 2 ? -120 : 120;
            QWheelEvent wheel(at, surface->mapToGlobal(at), QPoint(), QPoint(0, notch), Qt::NoButton,
                              zoom ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
            swapped = false;
            QElapsedTimer clock;
            clock.start();
            QApplication::sendEvent(surface, &wheel);
            const double work = clock.nsecsElapsed() / 1e6;
            while (!swapped && clock.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            surface->makeCurrent();
            QOpenGLContext::currentContext()->functions()->glFinish();
            surface->doneCurrent();
            app.latency.push_back(clock.nsecsElapsed() / 1e6);
            app.guiWork.push_back(work);
        }
        QObject::disconnect(connection);
    }
    const double median = percentile(app.latency, 0.5), floorMedian = percentile(bare.latency, 0.5);
    state.counters["median_ms"] = median;
    state.counters["p95_ms"] = percentile(app.latency, 0.95);
    state.counters["gui_median_ms"] = percentile(app.guiWork, 0.5);
    state.counters["floor_median_ms"] = floorMedian;
    state.counters["x_floor_median"] = median / floorMedian;
    state.counters["x_frame_median"] = median / (1000.0 / 60);
    state.counters["redraws"] = counter->count;
    state.counters["strokes"] = double(canvas->data().elements.size());
}
BENCHMARK_CAPTURE(BM_ViewStep, zoom_2048_10000, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ViewStep, pan_2048_10000, false)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    platform::qt::prepareOpenGL();
    QApplication app(argc, argv);
    platform::Bundle::main().setDirectory(INKVALE_SOURCE_RESOURCES);
    if (!platform::qt::installQtContextProvider()) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A provider no canvas took (no case ran) must not outlive the application it was made in.
    gpu::setContextProvider(nullptr);
    return 0;
}
