#pragma once
// The holder of the drawing: carries the canvas (and the shape overlay above it) and is
// itself moved, scaled and turned by two-finger pan, pinch and rotation, which run together.
// Each handler applies its gesture's change since the last call and resets the gesture. Its
// scale stays within the limits it is given (none at first).
#include "core/Gestures.h"

#include <QGraphicsObject>

#include <cmath>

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
    // Both about the holder's centre; the scale is kept within the limits.
    void setAngle(double radians);
    void setZoomScale(double scale);
    // The least and the most the holder is scaled; a scale outside them is brought back now.
    void setScaleLimits(double least, double most);
    double leastScale() const { return leastScale_; }
    double mostScale() const { return mostScale_; }

    // A soft shadow under the holder (none at first). The shadow's shape is the holder's
    // rectangle inset vertically by pathInsetY, with its corners rounded by cornerRadius. Its
    // measures are screen points: the shadow looks the same at every scale of the holder.
    struct Shadow {
        double cornerRadius = 0;
        QPointF offset;
        double blurRadius = 0;
        double opacity = 0;
        double pathInsetY = 0;
        friend bool operator==(const Shadow&, const Shadow&) = default;
    };
    void setShadow(const Shadow& shadow);
    const Shadow& shadow() const { return shadow_; }

    // A touch beginning on the holder brings it to the front of its siblings.
    void bringToFront();

    // The holder's rectangle and the room its shadow takes.
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    void applyTransform();
    QSizeF size_;
    double angle_ = 0;
    double scale_ = 1;
    double leastScale_ = 0, mostScale_ = HUGE_VAL;
    Shadow shadow_;
};
