#pragma once
// The drawing screen's drawing area: a Graphics View whose scene holds the holder
// (PanRotateZoomImageView) with the canvas inside it and the shape overlay above it. The canvas
// is the drawing's paper: the holder is the paper's size and shows it zoomed, moved and turned
// over the area (PaperNavigation: fitted at first, the mouse, keys, a pen and a touchpad), with
// the area's grey around it; a new size of the area keeps the zoom and the point at its centre.
// One finger, the mouse or a pen paints on the canvas — mapped through the holder's turn and
// scale so the stroke lands under the pointer; two fingers move, scale and turn the holder
// together.
#include "Eyedropper.h"
#include "PaperNavigation.h"
#include "ImageEditor/View/PanRotateZoomImageView.h"
#include "VectorDrawView.h"
#include "core/TwoFingerGestures.h"
#include "CanvasItem.h"
#include "qt/TouchInput.h"

#include <QCursor>
#include <QEvent>
#include <QGraphicsView>
#include <QTimer>

#include <optional>

class Canvas;

class DrawingArea : public QGraphicsView {
    Q_OBJECT
public:
    explicit DrawingArea(QWidget* parent = nullptr, hosts::CanvasItem::CanvasFactory make = {});
    ~DrawingArea() override;

    PanRotateZoomImageView* holder() const { return holder_; }
    hosts::CanvasItem* canvasItem() const { return canvasItem_; }
    // The shape overlay, laid over the canvas. While it is shown, the pointer draws shapes on
    // it instead of painting on the canvas.
    VectorDrawView* shapesDrawView() const { return overlay_; }
    // Nothing until the area has been laid out with a non-empty size.
    std::shared_ptr<Canvas> canvas() const;
    // Where a point of this widget falls on the canvas (canvas view points).
    QPointF canvasPoint(QPointF viewPoint) const;
    // How the paper is shown: zoom, move, turn, fit.
    sketchpad::PaperNavigation* navigation() const { return navigation_; }

    // ---- the eyedropper
    // A finger held still this long picks instead of painting; it may wander this far.
    static constexpr int kPickHoldMs = 500;
    static constexpr double kPickStillRadius = 8;
    // The next press on the drawing picks a colour (the "I" key); again: it paints.
    void setEyedropperArmed(bool armed);
    bool isEyedropperArmed() const { return armed_; }
    bool isPicking() const { return picking_; }
    sketchpad::EyedropperRing* eyedropperRing() const { return ring_; }
    // The pointer over the paper when nothing else asks for one (the screen gives the brush's
    // outline, or the armed eyedropper's pointer).
    void setPaperPointer(const QCursor& pointer);

    // ---- memory
    // After this long without input the spare textures kept for the next undo pictures are
    // let go (they go too when the area closes).
    static constexpr int kSpareIdleMilliseconds = 30000;
    void setSpareIdleInterval(int milliseconds) { spareIdle_.setInterval(milliseconds); }

signals:
    void canvasReady();
    // A pick ended over the drawing: the colour seen where it ended.
    void colourPicked(const QColor& colour);
    void eyedropperArmedChanged(bool armed);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    void deliver(platform::qt::TouchBatch batch);
    void deliverFinger(platform::qt::TouchBatch batch);
    void handleTouch(class QTouchEvent* touch);
    // Mouse and pen: true when the event went to a pick (Alt + press, or armed).
    bool pickWithPointer(QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers, bool primaryButton);
    void beginPick(QPointF at);
    void movePick(QPointF at);
    void endPick(bool take);
    void releaseHeldFinger();
    void applyGestures(platform::TwoFingerGestures::Events events);
    // The holder takes the canvas's paper and shows all of it.
    void showPaper();
    void refreshCursor();

    QGraphicsScene scene_;
    PanRotateZoomImageView* holder_;
    hosts::CanvasItem* canvasItem_;
    VectorDrawView* overlay_ = nullptr;
    sketchpad::PaperNavigation* navigation_ = nullptr;
    std::shared_ptr<class DataObserver> drawingWatch_;  // another drawing shown: fitted anew
    QTimer frameTimer_;
    QTimer spareIdle_;
    platform::TwoFingerGestures gestures_{true};
    platform::qt::PrimaryFinger finger_;
    // What the holder has already taken of the running two-finger gesture.
    double takenRotation_ = 0, takenScale_ = 1;
    CGPoint takenTranslation_;

    std::optional<QCursor> paperPointer_;
    bool armed_ = false, picking_ = false;
    std::optional<Image> pickSnapshot_;  // the drawing as seen when the pick began
    std::optional<QColor> pickColour_;
    sketchpad::EyedropperRing* ring_ = nullptr;
    // A finger that touched down, held back until it moves (it paints) or stays (it picks).
    std::optional<platform::qt::TouchBatch> heldFinger_;
    QPointF heldAt_;
    QTimer holdTimer_;
};
