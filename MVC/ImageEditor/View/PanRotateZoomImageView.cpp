#include "PanRotateZoomImageView.h"

#include "core/Log.h"

#include <QGraphicsScene>
#include <numbers>

PanRotateZoomImageView::PanRotateZoomImageView(QGraphicsItem* parent) : QGraphicsObject(parent) {
    setFlag(ItemHasNoContents);
}

void PanRotateZoomImageView::setSize(QSizeF size) {
    const QPointF keep = center();
    prepareGeometryChange();
    size_ = size;
    setTransformOriginPoint(size.width() / 2, size.height() / 2);
    setCenter(keep);
}

QPointF PanRotateZoomImageView::center() const { return pos() + QPointF(size_.width() / 2, size_.height() / 2); }

void PanRotateZoomImageView::setCenter(QPointF center) { setPos(center - QPointF(size_.width() / 2, size_.height() / 2)); }

void PanRotateZoomImageView::applyTransform() {
    setScale(scale_);
    setRotation(angle_ * 180 / std::numbers::pi);
}

void PanRotateZoomImageView::handleRotation(GestureRecognizer& recognizer) {
    angle_ += recognizer.rotation;
    applyTransform();
    recognizer.rotation = 0;
}

void PanRotateZoomImageView::handlePinch(GestureRecognizer& recognizer) {
    scale_ *= recognizer.scale;
    applyTransform();
    recognizer.scale = 1;
}

void PanRotateZoomImageView::handlePan(GestureRecognizer& recognizer) {
    platform::log("Pan gesture....");
    // The translation is measured in the holder's own (turned and scaled) coordinates.
    const QPointF translation(recognizer.translation.x, recognizer.translation.y);
    setCenter(center() + translation);
    recognizer.translation = {0, 0};
}

void PanRotateZoomImageView::bringToFront() {
    if (!scene()) return;
    qreal top = zValue();
    for (QGraphicsItem* item : scene()->items())
        if (item != this && item->parentItem() == parentItem()) top = std::max(top, item->zValue() + 1);
    setZValue(top);
}
