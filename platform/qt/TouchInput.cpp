/*
 * Translates Qt mouse, tablet and touch events into touch batches, each with one phase for its
 * touches. The mouse and tablet functions look at a single event and keep no state, while
 * PrimaryFinger remembers one finger's id from TouchBegin until it lifts, is cancelled or is
 * stopped. A batch with phase none carries nothing to paint.
 */
#include "TouchInput.h"

#include <QInputDevice>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTouchEvent>

namespace platform::qt {

static CGPoint toPoint(QPointF p) { return {p.x(), p.y()}; }

TouchBatch touchesFromMouse(const QMouseEvent& event) {
    TouchBatch batch;
    switch (event.type()) {
        case QEvent::MouseButtonPress:
            if (event.button() == Qt::LeftButton) batch.phase = TouchPhase::began;
            break;
        // A move has no button of its own, so the held buttons are tested. Press and release test
        // the button that changed: releasing the right one while the left is down gives none, and
        // the stroke goes on.
        case QEvent::MouseMove:
            if (event.buttons() & Qt::LeftButton) batch.phase = TouchPhase::moved;
            break;
        case QEvent::MouseButtonRelease:
            if (event.button() == Qt::LeftButton) batch.phase = TouchPhase::ended;
            break;
        default: break;
    }
    if (batch.phase != TouchPhase::none)
        batch.touches.push_back({toPoint(event.position()), 0, platform::TouchType::direct});
    return batch;
}

TouchBatch touchesFromTablet(const QTabletEvent& event) {
    TouchBatch batch;
    switch (event.type()) {
        case QEvent::TabletPress: batch.phase = TouchPhase::began; break;
        case QEvent::TabletMove:
            // A pen hovering over the tablet also sends moves; with no pressure and no button held
            // they give none.
            if (event.buttons() & Qt::LeftButton || event.pressure() > 0) batch.phase = TouchPhase::moved;
            break;
        case QEvent::TabletRelease: batch.phase = TouchPhase::ended; break;
        default: break;
    }
    if (batch.phase != TouchPhase::none)
        batch.touches.push_back(
            {toPoint(event.position()), platform::forceFromPressure(event.pressure()), platform::TouchType::stylus});
    return batch;
}

platform::Touch fingerTouch(const QEventPoint& point, QPointF location) {
    const auto* device = point.device();
    // A screen that cannot measure pressure may still report a value, so the capability decides
    // and the force is otherwise 0.
    const bool measuresPressure = device && device->capabilities().testFlag(QInputDevice::Capability::Pressure);
    return {toPoint(location), measuresPressure ? platform::forceFromPressure(point.pressure()) : 0.0,
            platform::TouchType::direct};
}

TouchBatch touchesFromTouch(const QTouchEvent& event) {
    TouchBatch batch;
    switch (event.type()) {
        case QEvent::TouchBegin: batch.phase = TouchPhase::began; break;
        case QEvent::TouchUpdate: batch.phase = TouchPhase::moved; break;
        case QEvent::TouchEnd: batch.phase = TouchPhase::ended; break;
        case QEvent::TouchCancel: batch.phase = TouchPhase::cancelled; break;
        default: break;
    }
    // Every point gets the event's phase, whatever its own state: when one of two fingers lifts,
    // the TouchUpdate yields two moved touches.
    for (const QEventPoint& point : event.points()) batch.touches.push_back(fingerTouch(point, point.position()));
    return batch;
}

std::vector<std::pair<int, CGPoint>> fingersDown(const QTouchEvent& event) {
    std::vector<std::pair<int, CGPoint>> down;
    // A lifted finger is still listed in the event that reports its lifting, so it is filtered out
    // by state.
    for (const QEventPoint& point : event.points())
        if (point.state() != QEventPoint::State::Released) down.push_back({point.id(), toPoint(point.position())});
    return down;
}

TouchBatch PrimaryFinger::follow(const QTouchEvent& event) {
    // Only TouchBegin picks a finger. After stop() or a lift, id_ is -1 and the remaining fingers
    // give empty batches until a new sequence begins.
    if (event.type() == QEvent::TouchBegin && !event.points().isEmpty()) id_ = event.points().first().id();
    // Points into the event's own list, so it is valid only during this call.
    const QEventPoint* primary = nullptr;
    for (const QEventPoint& point : event.points())
        if (point.id() == id_) primary = &point;
    TouchBatch batch;
    if (!primary) return batch;
    batch.touches.push_back(fingerTouch(*primary, primary->position()));
    // Cancel is tested first, so a cancelled sequence is never reported as ended, even if the
    // point is marked Released.
    if (event.type() == QEvent::TouchCancel) batch.phase = TouchPhase::cancelled;
    else if (event.type() == QEvent::TouchBegin) batch.phase = TouchPhase::began;
    else if (primary->state() == QEventPoint::State::Released || event.type() == QEvent::TouchEnd) batch.phase = TouchPhase::ended;
    else batch.phase = TouchPhase::moved;
    if (batch.phase == TouchPhase::ended || batch.phase == TouchPhase::cancelled) id_ = -1;
    return batch;
}

}  // namespace platform::qt
