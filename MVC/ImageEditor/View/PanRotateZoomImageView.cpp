/*
 * Carries its child items as one group that can be moved, scaled and turned about its centre, and
 * paints nothing itself except an optional soft shadow. The setters and the pinch and rotation
 * handlers change the stored angle and scale, then pass through one step that clamps the scale and
 * hands both to the graphics item; moves go through the centre instead. The bounding rectangle
 * depends on size, scale and shadow, so a change to one of these announces a geometry change
 * before the item takes it.
 */
#include "PanRotateZoomImageView.h"

#include "core/Log.h"

#include <QGraphicsScene>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <numbers>

PanRotateZoomImageView::PanRotateZoomImageView(QGraphicsItem* parent) : QGraphicsObject(parent) {
    setFlag(ItemHasNoContents);
}

void PanRotateZoomImageView::setSize(QSizeF size) {
    // Read before size_ changes, because the centre is derived from it. Growing from 100x100 at
    // (0, 0) to 200x100 keeps the centre at (50, 50) and moves the position to (-50, 0).
    const QPointF keep = center();
    prepareGeometryChange();
    size_ = size;
    setTransformOriginPoint(size.width() / 2, size.height() / 2);
    setCenter(keep);
}

QPointF PanRotateZoomImageView::center() const { return pos() + QPointF(size_.width() / 2, size_.height() / 2); }

void PanRotateZoomImageView::setCenter(QPointF center) { setPos(center - QPointF(size_.width() / 2, size_.height() / 2)); }

void PanRotateZoomImageView::applyTransform() {
    // The stored scale itself is clamped, so pinching past a limit builds up no excess: with a
    // most of 4, a scale of 3 pinched by 2 becomes 4, and a following pinch of 0.5 gives 2 at
    // once.
    scale_ = std::clamp(scale_, leastScale_, mostScale_);
    prepareGeometryChange();  // the shadow's room is in screen points
    setScale(scale_);
    setRotation(angle_ * 180 / std::numbers::pi);
}

void PanRotateZoomImageView::setAngle(double radians) {
    if (!std::isfinite(radians)) return;
    angle_ = radians;
    applyTransform();
}

void PanRotateZoomImageView::setZoomScale(double scale) {
    if (!std::isfinite(scale) || scale <= 0) return;
    scale_ = scale;
    applyTransform();
}

void PanRotateZoomImageView::setScaleLimits(double least, double most) {
    // Written as negated comparisons so that NaN is refused too; equal limits are accepted and fix
    // the scale.
    if (!(least > 0) || !(most >= least)) return;
    leastScale_ = least;
    mostScale_ = most;
    applyTransform();
}

void PanRotateZoomImageView::handleRotation(GestureRecognizer& recognizer) {
    // A value that isn't finite is dropped but still reset below, so it can't spoil the
    // accumulated angle.
    if (std::isfinite(recognizer.rotation)) angle_ += recognizer.rotation;
    applyTransform();
    recognizer.rotation = 0;
}

void PanRotateZoomImageView::handlePinch(GestureRecognizer& recognizer) {
    if (std::isfinite(recognizer.scale) && recognizer.scale > 0) scale_ *= recognizer.scale;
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
    // Starting from its own z value means the holder never sinks. With siblings at 0 and 2 it
    // rises to 3, and a second call leaves it at 3.
    qreal top = zValue();
    for (QGraphicsItem* item : scene()->items())
        if (item != this && item->parentItem() == parentItem()) top = std::max(top, item->zValue() + 1);
    setZValue(top);
}

void PanRotateZoomImageView::setShadow(const Shadow& shadow) {
    if (shadow == shadow_) return;
    prepareGeometryChange();
    shadow_ = shadow;
    // Without a shadow the scene can skip painting this item; its children are still drawn.
    setFlag(ItemHasNoContents, shadow.opacity <= 0);
    update();
}

QRectF PanRotateZoomImageView::boundingRect() const {
    const double onScreen = scale() > 0 ? scale() : 1;
    // Both offset parts are added on every side, which covers a shift in either direction. Blur 10
    // and offset (0, 4) at scale 2 give 14 / 2 + 1 = 8 units.
    const double room =
        shadow_.opacity > 0 ? (shadow_.blurRadius + std::abs(shadow_.offset.x()) + std::abs(shadow_.offset.y())) / onScreen + 1 : 0;
    return QRectF(QPointF(0, 0), size_).adjusted(-room, -room, room, room);
}

void PanRotateZoomImageView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (shadow_.opacity <= 0 || size_.isEmpty()) return;
    // Measures in screen points, whatever the holder's scale: the holder's units per point.
    const QTransform& device = painter->deviceTransform();
    // The root of the determinant's size is the scale whatever the turn: doubled and turned a
    // quarter, the terms are 0, 2, -2, 0, and the result is 2.
    const double onScreen = std::sqrt(std::abs(device.m11() * device.m22() - device.m12() * device.m21()));
    if (!(onScreen > 0)) return;
    const double blur = shadow_.blurRadius / onScreen, inset = shadow_.pathInsetY / onScreen;
    if (!(blur > 0)) return;
    const QRectF shape = QRectF(QPointF(0, 0), size_).adjusted(0, inset, 0, -inset).translated(shadow_.offset / onScreen);
    // The darkness at the shape's edge that eight even steps fading out over the blur radius
    // give, falling off to nothing at the radius: a band on each side and a quarter disc at
    // each corner, drawn only outside the shape (the canvas covers the inside).
    constexpr int kSteps = 8;
    // An opacity of 0.4 gives 1 - 0.95^8, about 0.337, so an alpha of 86.
    const double edge = 1 - std::pow(1 - shadow_.opacity / kSteps, kSteps);
    const QColor dark(0, 0, 0, int(std::lround(255 * edge))), clear(0, 0, 0, 0);
    painter->setPen(Qt::NoPen);
    // Only what can be seen is drawn: a paper that fills the view has its shadow out of sight.
    const QRectF seen = painter->device() ? QRectF(0, 0, painter->device()->width(), painter->device()->height()) : QRectF();
    // With no known device size everything is drawn. A turned area is tested by its upright
    // bounds, which may keep an unseen piece but never drop a visible one.
    auto inSight = [&](const QRectF& area) { return seen.isEmpty() || device.mapRect(area).intersects(seen); };
    auto band = [&](QRectF area, QPointF from, QPointF to) {
        if (!inSight(area)) return;
        QLinearGradient fade(from, to);
        fade.setColorAt(0, dark);
        fade.setColorAt(1, clear);
        painter->fillRect(area, fade);
    };
    const double l = shape.left(), t = shape.top(), r = shape.right(), b = shape.bottom();
    band(QRectF(l, t - blur, shape.width(), blur), {l, t}, {l, t - blur});
    band(QRectF(l, b, shape.width(), blur), {l, b}, {l, b + blur});
    band(QRectF(l - blur, t, blur, shape.height()), {l, t}, {l - blur, t});
    band(QRectF(r, t, blur, shape.height()), {r, t}, {r + blur, t});
    for (const QPointF corner : {QPointF(l, t), QPointF(r, t), QPointF(l, b), QPointF(r, b)}) {
        QRadialGradient fade(corner, blur);
        fade.setColorAt(0, dark);
        fade.setColorAt(1, clear);
        // Picks the quadrant pointing away from the shape, so the corner squares meet the bands
        // without overlapping and no translucent part is darkened twice. Beyond the radius the
        // gradient stays clear.
        const QPointF outward(corner.x() == l ? -blur : 0, corner.y() == t ? -blur : 0);
        const QRectF area(corner + outward, QSizeF(blur, blur));
        if (inSight(area)) painter->fillRect(area, fade);
    }
}
