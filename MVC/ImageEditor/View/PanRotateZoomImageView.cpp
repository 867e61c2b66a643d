#include "PanRotateZoomImageView.h"

#include "core/Log.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <numbers>

PanRotateZoomImageView::PanRotateZoomImageView(QGraphicsItem* parent) : QGraphicsObject(parent) {
    setFlag(ItemHasNoContents);
}

void PanRotateZoomImageView::setSize(QSizeF size) {
    const QPointF keep = center();
    prepareGeometryChange();
    size_ = size;
    shadowImage_ = {};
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

void PanRotateZoomImageView::setShadow(const Shadow& shadow) {
    if (shadow == shadow_) return;
    prepareGeometryChange();
    shadow_ = shadow;
    shadowImage_ = {};
    setFlag(ItemHasNoContents, shadow.opacity <= 0);
    update();
}

QRectF PanRotateZoomImageView::boundingRect() const {
    const double room = shadow_.opacity > 0 ? shadow_.blurRadius + std::abs(shadow_.offset.x()) + std::abs(shadow_.offset.y()) : 0;
    return QRectF(QPointF(0, 0), size_).adjusted(-room, -room, room, room);
}

void PanRotateZoomImageView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (shadow_.opacity <= 0 || size_.isEmpty()) return;
    const QRectF area = boundingRect();
    if (shadowImage_.isNull()) {
        // Drawn once per size: a grey shape faded out over the blur radius in even steps.
        constexpr int kSteps = 8;
        shadowImage_ = QImage(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        shadowImage_.fill(Qt::transparent);
        QPainter p(&shadowImage_);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-area.topLeft() + shadow_.offset);
        const QRectF shape = QRectF(QPointF(0, 0), size_).adjusted(0, shadow_.pathInsetY, 0, -shadow_.pathInsetY);
        p.setPen(Qt::NoPen);
        for (int step = kSteps; step >= 1; --step) {
            const double grow = shadow_.blurRadius * step / kSteps;
            p.setBrush(QColor(0, 0, 0, int(255 * shadow_.opacity / kSteps)));
            p.drawRoundedRect(shape.adjusted(-grow, -grow, grow, grow), shadow_.cornerRadius + grow, shadow_.cornerRadius + grow);
        }
    }
    // Only the ring outside the holder's own rectangle shows: the canvas covers the inside.
    const double w = size_.width(), h = size_.height();
    for (const QRectF& part : {QRectF(area.left(), area.top(), area.width(), -area.top()),
                               QRectF(area.left(), h, area.width(), area.bottom() - h), QRectF(area.left(), 0, -area.left(), h),
                               QRectF(w, 0, area.right() - w, h)})
        if (part.width() > 0 && part.height() > 0) painter->drawImage(part, shadowImage_, part.translated(-area.topLeft()));
}
