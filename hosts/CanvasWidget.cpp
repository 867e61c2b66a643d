/*
 * Shows one canvas in an OpenGL widget and is driven from two sides: a timer, and the input
 * handlers. Mouse, tablet and single-finger input becomes a batch for deliver, which passes it to
 * the canvas and runs frame; two-finger input goes to the scrolling canvas instead. frame only
 * advances state and asks for a repaint, while paintGL does the drawing. The canvas does not exist
 * until the first resize with a non-empty size, so the code that runs before then checks for null.
 */
#include "CanvasWidget.h"

#include "Canvas.h"
#include "CanvasFrame.h"
#include "IdlePictures.h"
#include "ScrollableCanvas.h"
#include "core/Screen.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTabletEvent>
#include <QTouchEvent>

namespace hosts {

CanvasWidget::CanvasWidget(QWidget* parent, CanvasFactory make) : QOpenGLWidget(parent), make_(std::move(make)) {
    if (!make_)
        make_ = [](double width, double height, double scale) {
            return Canvas::make<Canvas>({{0, 0}, {width, height}}, scale);
        };
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Without tracking Qt sends moves only while a button is held, so a hovering mouse gives the
    // canvas nothing.
    setMouseTracking(false);
    // The engine's frame callback: copy the screen target when something new was drawn.
    frameTimer_.setInterval(16);
    connect(&frameTimer_, &QTimer::timeout, this, &CanvasWidget::frame);
    frameTimer_.start();
}

// The renderer's OpenGL resources can be released only with their context current, so this happens
// here, before the members are destroyed. A widget that was never shown has no context and skips
// it.
CanvasWidget::~CanvasWidget() {
    if (context()) {
        makeCurrent();
        renderer_.release();
        doneCurrent();
    }
}

void CanvasWidget::initializeGL() {}

void CanvasWidget::resizeGL(int, int) { layoutCanvas(); }

// Runs from resizeGL, so the first call makes the canvas and later ones resize it in place,
// keeping its drawing and its observers.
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
    // Back to the field's starting value, so the next frame does not take the picture shown before
    // the resize for the current one.
    shownGeneration_ = ~0ull;
    if (first) emit canvasReady();
}

void CanvasWidget::frame() {
    if (!canvas_) return;
    canvas_->checkHeldStroke();  // a still pen sends nothing: the frame looks at the clock
    if (animateIndicators()) update();
    if (drawNewFrame(*canvas_, shownGeneration_)) update();
    takePicturesWhenIdle(this, canvas_, picturesQueued_);
}

// The ground is cleared to white first because the canvas may be transparent or have nothing
// presented yet. The indicators come last, so they lie over the picture.
void CanvasWidget::paintGL() {
    {
        auto* f = context()->functions();
        f->glClearColor(1, 1, 1, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
    }
    if (!canvas_) return;
    if (auto drawable = canvas_->currentDrawable(); drawable && drawable->presentedCount() > 0)
        renderer_.paint(*drawable, DrawableRenderer::fullViewport());
    paintIndicators();
}

// Moves each bar's shown alpha toward the canvas's value at the pace of its animation.
// Returns true while something changed.
bool CanvasWidget::animateIndicators() {
    auto* scrollable = dynamic_cast<ScrollableCanvas*>(canvas_.get());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Measured by the clock because frame also runs after each input batch, not just every 16 ms.
    // The first call has no earlier time and counts as 0.
    const double elapsed = lastFrame_ ? (now - lastFrame_) / 1000.0 : 0;
    lastFrame_ = now;
    if (!scrollable) return false;
    bool changed = false;
    const std::shared_ptr<ScrollIndicator> bars[2] = {scrollable->horizontalScrollIndicator(),
                                                      scrollable->verticalScrollIndicator()};
    for (int i = 0; i < 2; ++i) {
        if (!bars[i] || shownAlpha_[i] == bars[i]->alpha) continue;
        const double target = bars[i]->alpha, duration = bars[i]->animationDuration;
        // The share of the full 0 to 1 range covered since the last call: 16 ms of a 0.25 s
        // animation gives 0.064. Without a duration the step is 1, which reaches the target at
        // once. A remaining distance within one step lands on the target exactly, so the equality
        // test above ends the animation.
        const double step = duration > 0 ? elapsed / duration : 1;
        shownAlpha_[i] = std::abs(target - shownAlpha_[i]) <= step ? target
                         : shownAlpha_[i] + (target > shownAlpha_[i] ? step : -step);
        changed = true;
    }
    return changed;
}

void CanvasWidget::paintIndicators() {
    auto* scrollable = dynamic_cast<ScrollableCanvas*>(canvas_.get());
    if (!scrollable) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::shared_ptr<ScrollIndicator> bars[2] = {scrollable->horizontalScrollIndicator(),
                                                      scrollable->verticalScrollIndicator()};
    for (int i = 0; i < 2; ++i) {
        const auto& bar = bars[i];
        if (!bar || bar->isHidden || shownAlpha_[i] <= 0) continue;
        const QRectF frame(bar->frame.origin.x, bar->frame.origin.y, bar->frame.size.width, bar->frame.size.height);
        QPainterPath path;
        path.addRoundedRect(frame, bar->cornerRadius, bar->cornerRadius);
        // A fully shown bar is still a quarter transparent: alpha 1 paints at 0.75, alpha 0.5 at
        // 0.375.
        painter.fillPath(path, QColor::fromRgbF(0.11f, 0.11f, 0.12f, float(0.75 * shownAlpha_[i])));
    }
}

void CanvasWidget::deliver(const TouchBatch& batch) {
    if (!canvas_ || batch.touches.empty()) return;
    switch (batch.phase) {
        case TouchPhase::began: canvas_->touchesBegan(batch.touches); break;
        case TouchPhase::moved: canvas_->touchesMoved(batch.touches); break;
        case TouchPhase::ended: canvas_->touchesEnded(batch.touches); break;
        case TouchPhase::cancelled:
        case TouchPhase::none: break;
    }
    // Shows the result of the input now instead of at the next timer tick.
    frame();
}

void CanvasWidget::mousePressEvent(QMouseEvent* event) { deliver(touchesFromMouse(*event)); }
void CanvasWidget::mouseMoveEvent(QMouseEvent* event) { deliver(touchesFromMouse(*event)); }
void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) { deliver(touchesFromMouse(*event)); }

void CanvasWidget::tabletEvent(QTabletEvent* event) {
    deliver(touchesFromTablet(*event));
    // An accepted tablet event is not sent again by Qt as a mouse event, which would draw the
    // stroke twice.
    event->accept();
}

bool CanvasWidget::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            // Qt sends the updates and the end of a touch only to a widget that accepted its
            // beginning.
            event->accept();
            return handleTouch(static_cast<QTouchEvent*>(event));
        default: return QOpenGLWidget::event(event);
    }
}

bool CanvasWidget::handleTouch(QTouchEvent* touch) {
    // Two fingers on a zooming canvas pinch or scroll it.
    if (auto* scrollable = dynamic_cast<ScrollableCanvas*>(canvas_.get())) {
        const auto down = fingersDown(*touch);
        auto events = touch->type() == QEvent::TouchCancel ? gestures_.cancel() : gestures_.update(down);
        if (events.pinch) scrollable->handlePinchGestureRecognizer(*events.pinch);
        if (events.pan) scrollable->handleMoveGestureRecognizer(*events.pan);
        if (events.pinch || events.pan) {
            frame();
            // frame asks for a repaint only after new drawing or a change of the indicators; a
            // pinch or scroll has to show in either case.
            update();
        }
        // Stopping the painting finger keeps the fingers of a pinch or scroll from also drawing.
        // The count covers two fingers that are down before the recognizer tracks them.
        if (gestures_.isTracking() || down.size() >= 2) {
            finger_.stop();
            return true;
        }
    }
    deliver(finger_.follow(*touch));
    return true;
}

}  // namespace hosts
