#include "DrawingArea.h"

#include "Canvas.h"
#include "RedrawSnapshots.h"
#include "Observers.h"

#include <utility>

#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <QLineF>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTabletEvent>
#include <QTouchEvent>

using platform::qt::TouchBatch;
using platform::qt::TouchPhase;

namespace {

// Hears that the canvas shows another drawing.
class DrawingWatch final : public DataObserver {
public:
    explicit DrawingWatch(std::function<void()> replaced) : replaced_(std::move(replaced)) {}
    void dataReplaced(CanvasData&, CanvasData&) override { replaced_(); }

private:
    std::function<void()> replaced_;
};

}  // namespace

DrawingArea::DrawingArea(QWidget* parent, hosts::CanvasItem::CanvasFactory make) : QGraphicsView(parent) {
    setViewport(new QOpenGLWidget);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    setScene(&scene_);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setBackgroundBrush(QColor(232, 232, 236));
    setRenderHint(QPainter::SmoothPixmapTransform);

    holder_ = new PanRotateZoomImageView;
    scene_.addItem(holder_);
    holder_->setObjectName("viewDrawingHolder");
    canvasItem_ = new hosts::CanvasItem(holder_, std::move(make));
    canvasItem_->setObjectName("canvas");
    // The shape overlay lies above the canvas, as a later child of the holder; shape points
    // are canvas points.
    overlay_ = new VectorDrawView({}, holder_);
    overlay_->setObjectName("shapesDrawView");
    overlay_->attachTabletInput(*this);
    connect(canvasItem_, &hosts::CanvasItem::canvasReady, this, &DrawingArea::canvasReady);
    navigation_ = new sketchpad::PaperNavigation(*this, *holder_);
    connect(navigation_, &sketchpad::PaperNavigation::cursorChanged, this, &DrawingArea::refreshCursor);
    // Another paper, or another drawing on it: the whole of it, fitted.
    connect(canvasItem_, &hosts::CanvasItem::paperChanged, this, &DrawingArea::showPaper);
    connect(canvasItem_, &hosts::CanvasItem::canvasReady, this, [this] {
        drawingWatch_ = std::make_shared<DrawingWatch>([this] { navigation_->fit(); });
        if (auto canvas = this->canvas()) canvas->data().addDataObserver(drawingWatch_);
    });

    ring_ = new sketchpad::EyedropperRing(viewport());
    holdTimer_.setSingleShot(true);
    holdTimer_.setInterval(kPickHoldMs);
    connect(&holdTimer_, &QTimer::timeout, this, [this] {
        if (!heldFinger_) return;
        heldFinger_.reset();
        beginPick(heldAt_);
    });

    frameTimer_.setInterval(16);
    connect(&frameTimer_, &QTimer::timeout, canvasItem_, &hosts::CanvasItem::frame);
    frameTimer_.start();
    spareIdle_.setSingleShot(true);
    spareIdle_.setInterval(kSpareIdleMilliseconds);
    connect(&spareIdle_, &QTimer::timeout, this, [] { RedrawSnapshots::releaseSpares(); });
}

DrawingArea::~DrawingArea() {
    frameTimer_.stop();
    scene_.clear();
    RedrawSnapshots::releaseSpares();  // the canvas's pictures went to the spares with it
}

std::shared_ptr<Canvas> DrawingArea::canvas() const { return canvasItem_->canvas(); }

QPointF DrawingArea::canvasPoint(QPointF viewPoint) const {
    return canvasItem_->mapFromScene(viewportTransform().inverted().map(viewPoint));
}

void DrawingArea::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    const QSizeF size = viewport()->size();
    const QSizeF before = scene_.sceneRect().size();
    scene_.setSceneRect(QRectF(QPointF(0, 0), size));
    if (size.isEmpty()) return;
    if (!canvas()) {
        // The first paper is the area's at the screen's pixel ratio (a drawing kept on
        // another paper brings its own when it is restored).
        canvasItem_->layout(size, devicePixelRatioF());
        showPaper();
        return;
    }
    // The paper is never cut nor changed: the view keeps its zoom and the point at its centre.
    if (!before.isEmpty()) navigation_->areaResized(before, size);
}

void DrawingArea::showPaper() {
    auto canvas = this->canvas();
    if (!canvas) return;
    const QSizeF paper = canvasItem_->size();
    holder_->setSize(paper);
    overlay_->setFrame({{0, 0}, {paper.width(), paper.height()}});
    navigation_->setScales(canvas->contentScaleFactor(), devicePixelRatioF());
    navigation_->fit();
}

void DrawingArea::refreshCursor() {
    // The paper's own moves (a hand while it is dragged) first, then the screen's pointer.
    if (auto shape = navigation_->cursor()) viewport()->setCursor(*shape);
    else if (paperPointer_) viewport()->setCursor(*paperPointer_);
    else if (armed_) viewport()->setCursor(Qt::CrossCursor);
    else viewport()->unsetCursor();
}

void DrawingArea::drawBackground(QPainter* painter, const QRectF& rect) {
    // A paint asked for before the OpenGL viewport can paint (the window being shown) has no
    // engine: nothing to draw then.
    if (!painter->isActive() || !painter->paintEngine()) return;
    // While the paper covers what is shown (the drawing not turned, shrunk or moved) there is
    // no background to see: a frame spares a pass over every pixel.
    QPainterPath paper;
    paper.addPolygon(canvasItem_->mapToScene(canvasItem_->boundingRect()));
    if (paper.contains(rect)) return;
    // On the OpenGL viewport a clear is cheaper than filling a rectangle.
    if (painter->paintEngine()->type() == QPaintEngine::OpenGL2 && QOpenGLContext::currentContext()) {
        const QColor colour = backgroundBrush().color();
        painter->beginNativePainting();
        auto* gl = QOpenGLContext::currentContext()->functions();
        gl->glClearColor(colour.redF(), colour.greenF(), colour.blueF(), 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        painter->endNativePainting();
        return;
    }
    QGraphicsView::drawBackground(painter, rect);
}

void DrawingArea::deliver(TouchBatch batch) {
    auto canvas = this->canvas();
    if (!canvas || batch.touches.empty()) return;
    spareIdle_.start();
    for (auto& touch : batch.touches) {
        const QPointF local = canvasPoint({touch.preciseLocation.x, touch.preciseLocation.y});
        touch.preciseLocation = {local.x(), local.y()};
    }
    switch (batch.phase) {
        case TouchPhase::began:
            holder_->bringToFront();
            canvas->touchesBegan(batch.touches);
            break;
        case TouchPhase::moved: canvas->touchesMoved(batch.touches); break;
        case TouchPhase::ended: canvas->touchesEnded(batch.touches); break;
        case TouchPhase::cancelled:
        case TouchPhase::none: break;
    }
    canvasItem_->frame();
}

// ---------------------------------------------------------------- the eyedropper

void DrawingArea::setEyedropperArmed(bool armed) {
    if (armed_ == armed) return;
    armed_ = armed;
    emit eyedropperArmedChanged(armed);  // the screen sets the pointer for it
    refreshCursor();
}

void DrawingArea::setPaperPointer(const QCursor& pointer) {
    paperPointer_ = pointer;
    refreshCursor();
}

void DrawingArea::beginPick(QPointF at) {
    setEyedropperArmed(false);
    auto canvas = this->canvas();
    if (!canvas) return;
    picking_ = true;
    pickSnapshot_ = canvas->snapshot();
    movePick(at);
}

void DrawingArea::movePick(QPointF at) {
    pickColour_ = pickSnapshot_ ? sketchpad::seenColour(*pickSnapshot_, canvasPoint(at)) : std::nullopt;
    if (pickColour_) ring_->showAt(at, *pickColour_);
    else ring_->hide();  // off the drawing: nothing to pick
}

void DrawingArea::endPick(bool take) {
    picking_ = false;
    ring_->hide();
    pickSnapshot_.reset();
    const auto colour = std::exchange(pickColour_, std::nullopt);
    if (take && colour) emit colourPicked(*colour);
}

bool DrawingArea::pickWithPointer(QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers, bool primaryButton) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::TabletPress:
            // Alt + click, or Ctrl + click where the window manager takes Alt + drag for itself.
            if (!primaryButton || !(armed_ || modifiers.testFlag(Qt::AltModifier) || modifiers.testFlag(Qt::ControlModifier)))
                return false;
            beginPick(at);
            return true;
        case QEvent::MouseMove:
        case QEvent::TabletMove:
            if (!picking_) return false;
            movePick(at);
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::TabletRelease:
            if (!picking_) return false;
            movePick(at);
            endPick(true);
            return true;
        default: return false;
    }
}

void DrawingArea::releaseHeldFinger() {
    holdTimer_.stop();
    if (!heldFinger_) return;
    auto began = std::move(*heldFinger_);
    heldFinger_.reset();
    deliver(std::move(began));
}

void DrawingArea::deliverFinger(TouchBatch batch) {
    if (batch.touches.empty()) return;
    const QPointF at(batch.touches.front().preciseLocation.x, batch.touches.front().preciseLocation.y);
    if (picking_) {
        if (batch.phase == TouchPhase::moved) movePick(at);
        else if (batch.phase == TouchPhase::ended) movePick(at), endPick(true);
        else if (batch.phase == TouchPhase::cancelled) endPick(false);
        return;
    }
    switch (batch.phase) {
        case TouchPhase::began:
            if (armed_) return beginPick(at);
            // Held back: a finger that stays still picks, one that moves paints from here.
            heldFinger_ = std::move(batch);
            heldAt_ = at;
            holdTimer_.start();
            return;
        case TouchPhase::moved:
            if (heldFinger_) {
                if (QLineF(at, heldAt_).length() <= kPickStillRadius) return;
                releaseHeldFinger();
            }
            break;
        case TouchPhase::ended: releaseHeldFinger(); break;  // a tap paints its dot
        case TouchPhase::cancelled:
            holdTimer_.stop();
            heldFinger_.reset();
            break;
        case TouchPhase::none: break;
    }
    deliver(std::move(batch));
}

void DrawingArea::applyGestures(platform::TwoFingerGestures::Events events) {
    auto begin = [&](const std::optional<GestureRecognizer>& g) { return g && g->state == GestureState::began; };
    if (begin(events.rotation) || begin(events.pinch) || begin(events.pan)) {
        takenRotation_ = 0;
        takenScale_ = 1;
        takenTranslation_ = {};
        holder_->bringToFront();
    }
    if (events.rotation) {
        GestureRecognizer g = *events.rotation;
        const double total = g.rotation;
        g.rotation = total - takenRotation_;
        holder_->handleRotation(g);
        takenRotation_ = total - g.rotation;
    }
    if (events.pinch) {
        GestureRecognizer g = *events.pinch;
        const double total = g.scale;
        g.scale = total / takenScale_;
        holder_->handlePinch(g);
        takenScale_ = total / g.scale;
    }
    if (events.pan) {
        GestureRecognizer g = *events.pan;
        const CGPoint total = g.translation;
        const CGPoint change = total - takenTranslation_;
        // The recognizer reports its translation in the holder's own coordinates.
        const QTransform toHolder = holder_->sceneTransform().inverted();
        const QPointF local = toHolder.map(QPointF(change.x, change.y)) - toHolder.map(QPointF(0, 0));
        g.translation = {local.x(), local.y()};
        holder_->handlePan(g);
        takenTranslation_ = total;
    }
}

void DrawingArea::handleTouch(QTouchEvent* touch) {
    const auto down = platform::qt::fingersDown(*touch);
    applyGestures(touch->type() == QEvent::TouchCancel ? gestures_.cancel() : gestures_.update(down));
    if (gestures_.isTracking() || down.size() >= 2) {
        finger_.stop();
        holdTimer_.stop();
        heldFinger_.reset();  // two fingers move the drawing; the first one paints nothing
        if (picking_) endPick(false);
        return;
    }
    deliverFinger(finger_.follow(*touch));
}

bool DrawingArea::viewportEvent(QEvent* event) {
    // The view of the paper first: the wheel, a touchpad, a middle drag, a drag with Space or R.
    switch (event->type()) {
        case QEvent::Wheel:
            if (picking_) break;
            navigation_->wheel(*static_cast<QWheelEvent*>(event));
            event->accept();
            return true;
        case QEvent::NativeGesture:
            if (navigation_->nativeGesture(*static_cast<QNativeGestureEvent*>(event))) {
                event->accept();
                return true;
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!picking_ && navigation_->pointer(event->type(), mouse->position(), mouse->button(), mouse->modifiers())) {
                event->accept();
                return true;
            }
            break;
        }
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease: {
            auto* tablet = static_cast<QTabletEvent*>(event);
            if (!picking_ && navigation_->pointer(event->type(), tablet->position(), tablet->button(), tablet->modifiers())) {
                event->accept();
                return true;
            }
            break;
        }
        default: break;
    }
    // Shapes: the scene hands the pointer to the overlay (pens come through its own filter).
    if (overlay_ && overlay_->isVisible()) return QGraphicsView::viewportEvent(event);
    switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            handleTouch(static_cast<QTouchEvent*>(event));
            event->accept();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!pickWithPointer(event->type(), mouse->position(), mouse->modifiers(), mouse->button() == Qt::LeftButton))
                deliver(platform::qt::touchesFromMouse(*mouse));
            return true;
        }
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease: {
            auto* tablet = static_cast<QTabletEvent*>(event);
            if (!pickWithPointer(event->type(), tablet->position(), tablet->modifiers(), tablet->button() == Qt::LeftButton))
                deliver(platform::qt::touchesFromTablet(*tablet));
            event->accept();
            return true;
        }
        default: return QGraphicsView::viewportEvent(event);
    }
}
