/*
 * Hosts an engine canvas in a Qt OpenGL widget: mouse, pen and touch events become touch batches
 * for the canvas, and what it draws is painted into the window. The canvas is made at the first
 * layout with a positive size, so other methods must cope with canvas_ being null until then. The
 * timer and each delivered batch lead to frame(), which draws the canvas when something changed
 * and then asks Qt for a paintGL().
 */
#include "CanvasWidget.h"

#include "Canvas.h"
#include "core/Screen.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTabletEvent>
#include <QTouchEvent>

namespace platform::qt {

CanvasWidget::CanvasWidget(QWidget* parent, CanvasFactory make) : QOpenGLWidget(parent), make_(std::move(make)) {
    if (!make_)
        make_ = [](double width, double height, double scale) {
            return Canvas::make<Canvas>({{0, 0}, {width, height}}, scale);
        };
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(false);
    // The engine's frame callback: copy the screen target when something new was drawn.
    frameTimer_.setInterval(16);
    connect(&frameTimer_, &QTimer::timeout, this, &CanvasWidget::frame);
    frameTimer_.start();
}

CanvasWidget::~CanvasWidget() {
    // GL objects must be freed with their context current; context() is null when the widget never
    // made one.
    if (context()) {
        makeCurrent();
        renderer_.release();
        doneCurrent();
    }
}

void CanvasWidget::initializeGL() {}

void CanvasWidget::resizeGL(int, int) { layoutCanvas(); }

void CanvasWidget::layoutCanvas() {
    const double scale = devicePixelRatioF();
    if (width() <= 0 || height() <= 0) return;
    platform::Screen::main().setNativeScale(scale);
    const bool first = !canvas_;
    if (first) {
        canvas_ = make_(width(), height(), scale);
    } else {
        canvas_->setFrame({{0, 0}, {double(width()), double(height())}});
        canvas_->setContentScaleFactor(scale);
    }
    canvas_->layoutSubviews();
    // The largest 64-bit value stands for "nothing shown", so the next frame() draws even if the
    // generation has not moved.
    shownGeneration_ = ~0ull;
    // Sent last, so a listener finds the new canvas already laid out.
    if (first) emit canvasReady();
}

void CanvasWidget::frame() {
    if (!canvas_ || !canvas_->screenTarget()) return;
    const uint64_t generation = canvas_->screenTarget()->generation();
    if (generation == shownGeneration_ && !canvas_->needsDisplay) return;
    shownGeneration_ = generation;
    // Cleared before drawing, so a request made during draw() survives for the next frame.
    canvas_->needsDisplay = false;
    canvas_->draw();
    update();
}

void CanvasWidget::paintGL() {
    {
        auto* f = context()->functions();
        f->glClearColor(1, 1, 1, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
    }
    if (!canvas_) return;
    // Until something has been presented, the window stays the white cleared above.
    if (auto drawable = canvas_->currentDrawable(); drawable && drawable->presentedCount() > 0)
        renderer_.paint(*drawable, DrawableRenderer::fullViewport());
}

void CanvasWidget::deliver(const TouchBatch& batch) {
    // Events that give no touch, such as a right click, end here.
    if (!canvas_ || batch.touches.empty()) return;
    switch (batch.phase) {
        case TouchPhase::began: canvas_->touchesBegan(batch.touches); break;
        case TouchPhase::moved: canvas_->touchesMoved(batch.touches); break;
        case TouchPhase::ended: canvas_->touchesEnded(batch.touches); break;
        case TouchPhase::cancelled:
        case TouchPhase::none: break;
    }
    // Runs at once, so a stroke does not wait up to 16 ms for the timer.
    frame();
}

void CanvasWidget::mousePressEvent(QMouseEvent* event) { deliver(touchesFromMouse(*event)); }
void CanvasWidget::mouseMoveEvent(QMouseEvent* event) { deliver(touchesFromMouse(*event)); }
void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) { deliver(touchesFromMouse(*event)); }

void CanvasWidget::tabletEvent(QTabletEvent* event) {
    deliver(touchesFromTablet(*event));
    // Qt turns an unaccepted pen event into a mouse event, which would paint the stroke a second
    // time.
    event->accept();
}

bool CanvasWidget::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: {
            auto* touch = static_cast<QTouchEvent*>(event);
            if (touch->points().isEmpty()) return true;
            // One finger paints: follow the first finger down until it lifts.
            if (event->type() == QEvent::TouchBegin) primaryTouchId_ = touch->points().first().id();
            const QEventPoint* primary = nullptr;
            for (const auto& point : touch->points())
                if (point.id() == primaryTouchId_) primary = &point;
            // Other fingers are swallowed without painting.
            if (!primary) return true;
            TouchBatch batch;
            batch.touches.push_back(fingerTouch(*primary, primary->position()));
            if (event->type() == QEvent::TouchCancel) {
                batch.phase = TouchPhase::cancelled;
            } else if (event->type() == QEvent::TouchBegin) {
                batch.phase = TouchPhase::began;
            } else if (primary->state() == QEventPoint::State::Released || event->type() == QEvent::TouchEnd) {
                // If two fingers are down and the first lifts, Qt sends a TouchUpdate with that
                // point Released; the stroke must end there, not at the later TouchEnd.
                batch.phase = TouchPhase::ended;
            } else {
                batch.phase = TouchPhase::moved;
            }
            if (batch.phase == TouchPhase::ended || batch.phase == TouchPhase::cancelled) primaryTouchId_ = -1;
            deliver(batch);
            event->accept();
            return true;
        }
        default: return QOpenGLWidget::event(event);
    }
}

}  // namespace platform::qt
