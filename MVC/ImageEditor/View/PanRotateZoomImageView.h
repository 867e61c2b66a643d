#pragma once
// The holder of the drawing: carries the canvas (and the shape overlay above it) and is
// itself moved, scaled and turned by two-finger pan, pinch and rotation, which run together.
// Each handler applies its gesture's change since the last call and resets the gesture.
#include "core/Gestures.h"

#include <QGraphicsObject>

class PanRotateZoomImageView : public QGraphicsObject {
    Q_OBJECT
public:
    explicit PanRotateZoomImageView(QGraphicsItem* parent = nullptr);

    CGPoint previousLocation;
    int initPanFingerNumber = 2;
    bool isPanFingerNumberChangedInThisSession = false;

    // The platform's "handleRotation:", "handlePinch:" and "handlePan:". The recognizer's
    // rotation, scale or translation is reset after it is applied (rotation to 0, scale to 1,
    // translation to (0, 0)).
    void handleRotation(GestureRecognizer& recognizer);
    void handlePinch(GestureRecognizer& recognizer);
    void handlePan(GestureRecognizer& recognizer);

    // The holder's size; it turns and scales about its centre.
    void setSize(QSizeF size);
    QSizeF size() const { return size_; }
    // The centre in the parent's coordinates.
    QPointF center() const;
    void setCenter(QPointF center);
    // Its accumulated turn (radians, clockwise on screen) and scale.
    double angle() const { return angle_; }
    double zoomScale() const { return scale_; }

    // A touch beginning on the holder brings it to the front of its siblings.
    void bringToFront();

    QRectF boundingRect() const override { return {QPointF(0, 0), size_}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    void applyTransform();
    QSizeF size_;
    double angle_ = 0;
    double scale_ = 1;
};
