#pragma once
// A window onto a Canvas: owns the canvas, lays it out with the widget, feeds it mouse,
// tablet and touch input, and shows its drawable every frame over a paper-white ground.
// One finger paints; on a zooming canvas two fingers pinch or scroll it, and its scroll
// indicators are drawn over the picture.
#include "qt/DrawableRenderer.h"
#include "qt/TouchInput.h"
#include "core/TwoFingerGestures.h"

#include <QOpenGLWidget>
#include <QTimer>

#include <functional>
#include <memory>

class Canvas;

namespace hosts {

using platform::qt::DrawableRenderer;
using platform::qt::TouchBatch;
using platform::qt::TouchPhase;
using platform::qt::touchesFromMouse;
using platform::qt::touchesFromTablet;
using platform::qt::touchesFromTouch;
using platform::qt::fingersDown;
using platform::qt::PrimaryFinger;
using platform::qt::fingerTouch;

class CanvasWidget : public QOpenGLWidget {
    Q_OBJECT
public:
    // `make` builds the canvas (a Canvas or a subclass) for a frame and scale factor; the
    // default makes a plain Canvas. The canvas is made at the first non-empty layout.
    using CanvasFactory = std::function<std::shared_ptr<Canvas>(double width, double height, double scale)>;
    explicit CanvasWidget(QWidget* parent = nullptr, CanvasFactory make = {});
    ~CanvasWidget() override;

    // Nothing until the widget has been laid out with a non-empty size.
    const std::shared_ptr<Canvas>& canvas() const { return canvas_; }

signals:
    // The canvas exists (emitted once, after its first layout).
    void canvasReady();

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    bool event(QEvent* event) override;

private:
    void deliver(const TouchBatch& batch);
    void layoutCanvas();
    void frame();
    bool handleTouch(QTouchEvent* event);
    void paintIndicators();
    bool animateIndicators();

    CanvasFactory make_;
    std::shared_ptr<Canvas> canvas_;
    DrawableRenderer renderer_;
    QTimer frameTimer_;
    uint64_t shownGeneration_ = ~0ull;
    bool picturesQueued_ = false;  // undo pictures wait for the event loop to be idle
    PrimaryFinger finger_;
    platform::TwoFingerGestures gestures_;
    double shownAlpha_[2] = {0, 0};
    qint64 lastFrame_ = 0;
};

}  // namespace hosts
