#pragma once
// The drawing screen's drawing area: a Graphics View whose scene holds the holder
// (PanRotateZoomImageView) with the canvas inside it and the shape overlay above it.
// the canvas and the shape overlay above the canvas. One finger, the mouse or a pen paints on the canvas — mapped through the
// holder's turn and scale so the stroke lands under the pointer; two fingers move, scale
// and turn the holder together.
#include "ImageEditor/View/PanRotateZoomImageView.h"
#include "VectorDrawView.h"
#include "core/TwoFingerGestures.h"
#include "qt/CanvasItem.h"
#include "qt/TouchInput.h"

#include <QGraphicsView>
#include <QTimer>

class Canvas;

class DrawingArea : public QGraphicsView {
    Q_OBJECT
public:
    explicit DrawingArea(QWidget* parent = nullptr, platform::qt::CanvasItem::CanvasFactory make = {});
    ~DrawingArea() override;

    PanRotateZoomImageView* holder() const { return holder_; }
    platform::qt::CanvasItem* canvasItem() const { return canvasItem_; }
    // The shape overlay, laid over the canvas. While it is shown, the pointer draws shapes on
    // it instead of painting on the canvas.
    VectorDrawView* shapesDrawView() const { return overlay_; }
    // Nothing until the area has been laid out with a non-empty size.
    std::shared_ptr<Canvas> canvas() const;
    // Where a point of this widget falls on the canvas (canvas view points).
    QPointF canvasPoint(QPointF viewPoint) const;

signals:
    void canvasReady();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void deliver(platform::qt::TouchBatch batch);
    void handleTouch(class QTouchEvent* touch);
    void applyGestures(platform::TwoFingerGestures::Events events);

    QGraphicsScene scene_;
    PanRotateZoomImageView* holder_;
    platform::qt::CanvasItem* canvasItem_;
    VectorDrawView* overlay_ = nullptr;
    QTimer frameTimer_;
    platform::TwoFingerGestures gestures_{true};
    platform::qt::PrimaryFinger finger_;
    // What the holder has already taken of the running two-finger gesture.
    double takenRotation_ = 0, takenScale_ = 1;
    CGPoint takenTranslation_;
};
