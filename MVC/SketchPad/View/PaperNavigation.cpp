/*
 * Turns wheel, gesture, mouse, pen and key input into moves of the holder that carries the paper.
 * Zooming and turning note the paper point under an anchor, change the scale or angle, then shift
 * the holder so that the point is back under the anchor. These moves and panning then pass through
 * keepInSight() and changed(), which updates the label and emits viewChanged(). The
 * application-wide key filter keeps the held state of Space and R, and pointer() reads it to
 * decide whether a press starts a drag or is left to the caller.
 */
#include "PaperNavigation.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineF>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "ui/Palette.h"

namespace sketchpad {

namespace {

// The zooms Ctrl + plus and Ctrl + minus step through.
constexpr std::array kZoomLadder{0.05,  1 / 16.0, 1 / 12.0, 0.125, 1 / 6.0, 0.25, 1 / 3.0, 0.5, 2 / 3.0, 1.0, 1.5,
                                 2.0,   3.0,      4.0,      6.0,   8.0,     12.0, 16.0,    24.0, 32.0,   48.0, 64.0};

// New centres are computed from old ones, so a single NaN or infinity let through would spoil the
// moves after it.
bool finite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

}  // namespace

// ---------------------------------------------------------------- the label

ZoomLabel::ZoomLabel(QWidget* parent) : QLabel(parent) {
    setObjectName("zoomLabel");
    setAccessibleName(QStringLiteral("Zoom"));
    setToolTip(QStringLiteral("Zoom — double-click to turn the paper upright (Escape)"));
    setAlignment(Qt::AlignCenter);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QString("QLabel { background: rgba(255, 255, 255, 238); color: #2c2c2e; border: 1px solid %1;"
                          " border-radius: 14px; padding: 0px 14px; font-size: 13px; font-weight: 600; }")
                      .arg(inkvale::palette::systemGray4().name()));
    setFixedHeight(28);
    hide_.setSingleShot(true);
    hide_.setInterval(kShownMs);
    connect(&hide_, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void ZoomLabel::flash(const QString& text) {
    setText(text);
    // Sized to the new text before the caller places it, since placeLabel() reads the width.
    adjustSize();
    show();
    raise();
    // Starting a running timer restarts it, so a run of changes keeps the label up until one
    // interval after the last. Under the pointer the timer is left to leaveEvent().
    if (!underMouse()) hide_.start();
}

void ZoomLabel::mousePressEvent(QMouseEvent* event) { event->accept(); }
void ZoomLabel::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void ZoomLabel::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void ZoomLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    emit doubleClicked();
}

void ZoomLabel::enterEvent(QEnterEvent* event) {
    hide_.stop();  // it stays while the pointer is on it, for the double-click
    QLabel::enterEvent(event);
}

void ZoomLabel::leaveEvent(QEvent* event) {
    // A leave can also come because the label was hidden; then there is nothing left to time.
    if (isVisible()) hide_.start();
    QLabel::leaveEvent(event);
}

// ---------------------------------------------------------------- the view of the paper

PaperNavigation::PaperNavigation(QGraphicsView& area, PanRotateZoomImageView& holder)
    : QObject(&area), area_(area), holder_(holder), label_(new ZoomLabel(area.viewport())) {
    connect(label_, &ZoomLabel::doubleClicked, this, &PaperNavigation::resetTurn);
    // Keys go to whichever widget has the focus, so the filter sits on the application and sees
    // them before that widget does.
    qApp->installEventFilter(this);
    // Gives the holder its limits from the start, with a zoom of 1 equal to a holder scale of 1
    // until real scales are set.
    setScales(1, 1);
}

PaperNavigation::~PaperNavigation() { qApp->removeEventFilter(this); }

void PaperNavigation::setScales(double contentScale, double pixelRatio) {
    // Each of the two values is a divisor in one of the conversions below, so zero, negative and
    // non-finite values fall back to 1.
    contentScale_ = contentScale > 0 && std::isfinite(contentScale) ? contentScale : 1;
    pixelRatio_ = pixelRatio > 0 && std::isfinite(pixelRatio) ? pixelRatio : 1;
    // The limits are in the holder's units and change with the scales: a content scale of 2 on a
    // pixel ratio of 1 gives 0.1 to 128.
    holder_.setScaleLimits(holderScale(kLeastZoom), holderScale(kMostZoom));
}

// With 2 paper pixels a point and a pixel ratio of 1, 100% needs a holder scale of 2; with a pixel
// ratio of 2 it needs 1. zoom() is the exact inverse, so change both together.
double PaperNavigation::holderScale(double zoom) const { return zoom * contentScale_ / pixelRatio_; }

double PaperNavigation::zoom() const { return holder_.zoomScale() * pixelRatio_ / contentScale_; }

// Taken in floating point: a QRect's own centre is rounded to whole pixels, which would make the
// anchor drift.
QPointF PaperNavigation::areaCentre() const { return QRectF(area_.viewport()->rect()).center(); }

void PaperNavigation::zoomTo(double zoom, QPointF about) {
    // Tested before the clamp, because std::clamp passes NaN through.
    if (!std::isfinite(zoom) || !finite(about)) return;
    zoom = std::clamp(zoom, kLeastZoom, kMostZoom);
    const double before = this->zoom();
    // The scene is the viewport's own space.
    const QPointF at = area_.viewportTransform().inverted().map(about);
    // Must be read before the scale changes: afterwards the same paper point maps elsewhere, and
    // that distance is the correction.
    const QPointF onPaper = holder_.mapFromScene(at);
    holder_.setZoomScale(holderScale(zoom));
    // For a holder that scales about its centre at x = 400, with the anchor at x = 500, doubling
    // sends the point to 600; the centre moves by -100 to 300 and the point is back at 500.
    holder_.setCenter(holder_.center() + (at - holder_.mapToScene(onPaper)));
    // Comes last and takes precedence: the anchor point gives way if the paper would otherwise
    // leave the area.
    keepInSight();
    // At a limit the zoom stays the same, so this alone does not bring up the label.
    changed(this->zoom() != before);
}

void PaperNavigation::zoomBy(double factor, QPointF about) {
    // Written as a negated comparison so that NaN is refused along with zero and negative factors.
    if (!(factor > 0) || !std::isfinite(factor)) return;
    zoomTo(zoom() * factor, about);
}

void PaperNavigation::zoomIn() {
    const double now = zoom() * 1.001;  // a zoom on the ladder steps to the next one
    // The first larger step is the nearest one above: 0.8 goes to 1, and 1 goes to 1.5. Beyond the
    // last step the result is kMostZoom.
    const auto next = std::find_if(kZoomLadder.begin(), kZoomLadder.end(), [&](double z) { return z > now; });
    zoomTo(next == kZoomLadder.end() ? kMostZoom : *next, areaCentre());
}

void PaperNavigation::zoomOut() {
    const double now = zoom() / 1.001;
    // Searched from the large end, so the first smaller step is the nearest one below: from 1 the
    // bound is about 0.999 and the result is 2/3.
    const auto next = std::find_if(kZoomLadder.rbegin(), kZoomLadder.rend(), [&](double z) { return z < now; });
    zoomTo(next == kZoomLadder.rend() ? kLeastZoom : *next, areaCentre());
}

void PaperNavigation::actualSize() { zoomTo(1, areaCentre()); }

void PaperNavigation::fit() {
    const QSizeF paper = holder_.size();
    const QRectF area(area_.viewport()->rect());
    // An empty paper would divide by zero below, and an empty area would give a scale of zero.
    if (paper.isEmpty() || area.isEmpty()) return;
    const double before = zoom();
    const double turn = holder_.angle();
    const double c = std::abs(std::cos(turn)), s = std::abs(std::sin(turn));
    // The size of the upright box round the turned paper: 400 by 300 turned a quarter becomes 300
    // by 400.
    const double width = paper.width() * c + paper.height() * s, height = paper.width() * s + paper.height() * c;
    // The screen's own paper fills the area as it always did; any other keeps clear of the bars.
    const bool screensOwn = std::abs(paper.width() - area.width()) < 1 && std::abs(paper.height() - area.height()) < 1 && s < 1e-9;
    QRectF room = screensOwn ? area : area.marginsRemoved(bars_);
    // Bars that leave less than half the area in either direction are ignored: in an area 600
    // high, margins of 320 leave 280, so the whole area is used.
    if (room.width() < area.width() / 2 || room.height() < area.height() / 2) room = area;
    // The smaller ratio lets both sides fit: an upright paper of 1000 by 500 in a room of 800 by
    // 600 gives 0.8 and 1.2, so 0.8 is used.
    const double scale = screensOwn ? 1 : std::min(room.width() / width, room.height() / height);
    holder_.setZoomScale(scale);
    holder_.setCenter(room.center());
    changed(zoom() != before);
}

void PaperNavigation::panBy(QPointF delta) {
    if (!finite(delta)) return;
    const QSizeF area = area_.viewport()->size();
    // One call moves at most the size of the area, so a wild delta cannot throw the paper far off.
    delta = {std::clamp(delta.x(), -area.width(), area.width()), std::clamp(delta.y(), -area.height(), area.height())};
    if (delta.isNull()) return;
    holder_.setCenter(holder_.center() + delta);
    keepInSight();
    // Panning alone does not bring up the label, but refreshes it if it is showing or the paper is
    // turned.
    changed(false);
}

// Works as zoomTo() does, with the angle in place of the scale. The stored angle wraps at half a
// turn: 170° turned by 20° becomes -170°.
void PaperNavigation::turnBy(double radians, std::optional<QPointF> about) {
    if (!std::isfinite(radians) || radians == 0) return;
    const QPointF at = area_.viewportTransform().inverted().map(about.value_or(areaCentre()));
    // Tested after the mapping, which also catches a bad anchor passed in.
    if (!finite(at)) return;
    const QPointF onPaper = holder_.mapFromScene(at);
    // Kept within one turn either way, so that many turns lose no precision.
    holder_.setAngle(std::remainder(holder_.angle() + radians, 2 * std::numbers::pi));
    holder_.setCenter(holder_.center() + (at - holder_.mapToScene(onPaper)));
    keepInSight();
    changed(true);
}

void PaperNavigation::resetTurn() {
    if (holder_.angle() == 0) return;
    turnBy(-holder_.angle());
    // Other code compares the angle with exactly zero, to let Escape through and to leave the
    // degrees out of sight, so no rounding remainder may stay.
    holder_.setAngle(0);  // exactly upright
}

void PaperNavigation::areaResized(QSizeF before, QSizeF after) {
    // The area's centre moves by half the growth: from 800 to 1000 wide, the paper moves 100 to
    // the right. The label is not shown for this.
    holder_.setCenter(holder_.center() + QPointF(after.width() - before.width(), after.height() - before.height()) / 2);
    emit viewChanged();
}

void PaperNavigation::keepInSight() {
    const QRectF shown = holder_.mapRectToScene(QRectF(QPointF(0, 0), holder_.size()));
    const QRectF area(area_.viewport()->rect());
    // A paper smaller than the margin cannot show more than itself, so one 30 wide has to stay in
    // sight over its whole width.
    const double keepX = std::min(kKeepInSight, shown.width()), keepY = std::min(kKeepInSight, shown.height());
    QPointF shift;
    // With the area's left edge at 0 and the paper's right edge at 20, a margin of 48 moves the
    // paper 28 to the right.
    if (shown.right() < area.left() + keepX) shift.rx() = area.left() + keepX - shown.right();
    else if (shown.left() > area.right() - keepX) shift.rx() = area.right() - keepX - shown.left();
    if (shown.bottom() < area.top() + keepY) shift.ry() = area.top() + keepY - shown.bottom();
    else if (shown.top() > area.bottom() - keepY) shift.ry() = area.bottom() - keepY - shown.top();
    if (!shift.isNull()) holder_.setCenter(holder_.center() + shift);
}

void PaperNavigation::setLabelRoom(QRect inBar, int below) {
    labelRoom_ = inBar;
    labelBelow_ = below;
    placeLabel();
}

void PaperNavigation::placeLabel() {
    const int width = label_->width(), height = label_->height();
    // Asks for 8 points free at each side: a label 90 wide needs a room of 106. The initial room
    // has no width, so until setLabelRoom() is called the label goes to labelBelow_.
    if (labelRoom_.width() >= width + 16)
        label_->move(labelRoom_.center().x() - width / 2, labelRoom_.center().y() - height / 2);
    else
        label_->move((area_.viewport()->width() - width) / 2, labelBelow_);
}

void PaperNavigation::changed(bool zoomChanged) {
    if (zoomChanged || holder_.angle() != 0 || label_->isVisible()) {
        QString text = QStringLiteral("%1%").arg(std::lround(zoom() * 100));
        // Turns that round to zero degrees are left out of the text.
        if (const long degrees = std::lround(holder_.angle() * 180 / std::numbers::pi); degrees != 0)
            text += QStringLiteral(" · %1°").arg(degrees);
        label_->flash(text);
        // After flash(), because the new text may have changed the label's width.
        placeLabel();
    }
    emit viewChanged();
}

// ---------------------------------------------------------------- input

bool PaperNavigation::wheel(QWheelEvent& event) {
    const QPoint notches = event.angleDelta(), pixels = event.pixelDelta();
    if (event.modifiers().testFlag(Qt::ControlModifier)) {
        // The sideways value stands in when there is no vertical one, as some systems swap the
        // axes while a modifier is held.
        double steps = (notches.y() != 0 ? notches.y() : notches.x()) / 120.0;
        if (steps == 0) steps = (pixels.y() != 0 ? pixels.y() : pixels.x()) / 120.0;
        steps = std::clamp(steps, -kMostNotches, kMostNotches);
        // Four notches double the zoom, so one is a factor of about 1.19; the clamp at ten notches
        // limits one event to about 5.7.
        zoomBy(std::pow(2.0, steps / 4), event.position());
        return true;
    }
    // Pixel deltas give the distance directly and are preferred; otherwise one notch of 120
    // becomes 48 points.
    QPointF delta = !pixels.isNull() ? QPointF(pixels) : QPointF(notches) / 120.0 * kScrollPerNotch;
    const double most = kMostNotches * kScrollPerNotch;
    delta = {std::clamp(delta.x(), -most, most), std::clamp(delta.y(), -most, most)};
    // When the system has already made the scroll sideways, x is not zero and the delta stays as
    // it is.
    if (event.modifiers().testFlag(Qt::ShiftModifier) && delta.x() == 0) delta = {delta.y(), 0};
    panBy(delta);
    return true;
}

bool PaperNavigation::nativeGesture(QNativeGestureEvent& event) {
    switch (event.gestureType()) {
        // These carry no change, but are claimed so that the whole gesture counts as navigation.
        case Qt::BeginNativeGesture:
        case Qt::EndNativeGesture: return true;
        // The clamp holds the factor between 0.5 and 2, so it cannot reach the zero or negative
        // values that zoomBy() drops.
        case Qt::ZoomNativeGesture:
            // The change since the last event: 0.1 is a tenth larger.
            zoomBy(1 + std::clamp(event.value(), -0.5, 1.0), event.position());
            return true;
        case Qt::RotateNativeGesture:
            // The event gives degrees and turnBy() takes radians; one event turns at most a
            // quarter.
            turnBy(std::clamp(event.value(), -90.0, 90.0) * std::numbers::pi / 180, event.position());
            return true;
        case Qt::SmartZoomNativeGesture: fit(); return true;
        case Qt::PanNativeGesture: panBy(event.delta()); return true;
        default: return false;
    }
}

bool PaperNavigation::pointer(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::TabletPress:
        case QEvent::MouseButtonDblClick:
            // A second button pressed during a drag is swallowed and does not change what the drag
            // does.
            if (drag_ != Drag::none) return true;
            // The order decides when both keys are held: R comes before Space, so the paper turns.
            // The mode is kept in drag_, so letting go of the key does not end the drag.
            if (button == Qt::MiddleButton) drag_ = Drag::pan;
            else if (button == Qt::LeftButton && turnKey_) drag_ = Drag::turn;
            else if (button == Qt::LeftButton && space_) drag_ = modifiers.testFlag(Qt::ShiftModifier) ? Drag::turn : Drag::pan;
            else return false;
            dragButton_ = button;
            dragLast_ = at;
            emit cursorChanged();
            return true;
        case QEvent::MouseMove:
        case QEvent::TabletMove: {
            if (drag_ == Drag::none) return false;
            if (drag_ == Drag::pan) {
                panBy(at - dragLast_);
            } else {
                // The turn is the change of the pointer's direction as seen from the centre.
                // Within 4 points of it the direction jumps about, so such steps are skipped. The
                // remainder handles the crossing at half a turn: from 179° to -179° is 2°, not
                // -358°.
                const QPointF c = areaCentre(), from = dragLast_ - c, to = at - c;
                if (QLineF(QPointF(), from).length() > 4 && QLineF(QPointF(), to).length() > 4)
                    turnBy(std::remainder(std::atan2(to.y(), to.x()) - std::atan2(from.y(), from.x()), 2 * std::numbers::pi), c);
            }
            // Advances even when the move was skipped or held back by keepInSight(), so dragging
            // the other way takes effect at once.
            dragLast_ = at;
            return true;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::TabletRelease:
            if (drag_ == Drag::none) return false;
            // Releases of other buttons are swallowed while the drag goes on.
            if (button == dragButton_) {
                drag_ = Drag::none;
                dragButton_ = Qt::NoButton;
                emit cursorChanged();
            }
            return true;
        default: return false;
    }
}

// A running drag comes before the held keys, since its key may already be up.
std::optional<Qt::CursorShape> PaperNavigation::cursor() const {
    switch (drag_) {
        case Drag::pan: return Qt::ClosedHandCursor;
        case Drag::turn: return Qt::SizeAllCursor;
        case Drag::none: break;
    }
    if (turnKey_) return Qt::SizeAllCursor;
    if (space_) return Qt::OpenHandCursor;
    return std::nullopt;
}

bool PaperNavigation::keysAreOurs() const {
    QWidget* window = area_.window();
    if (!window || !window->isActiveWindow()) return false;
    QWidget* focus = QApplication::focusWidget();
    // With no focused widget the active window is enough.
    if (!focus) return true;
    if (focus->window() != window) return false;
    // Space and R are ordinary typing here, and Escape may belong to the field.
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus) ||
        qobject_cast<QAbstractSpinBox*>(focus))
        return false;
    // The drawing screen itself, not a panel presented over it.
    const QWidget* screen = area_.parentWidget() ? area_.parentWidget() : &area_;
    // The focus may also be on a container of the drawing screen; a panel beside it fails all
    // three tests.
    return focus == screen || screen->isAncestorOf(focus) || focus->isAncestorOf(screen);
}

bool PaperNavigation::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowDeactivate && watched == area_.window()) {
        // Once the window is inactive the release of a held key may go elsewhere, which would
        // leave the key counted as held.
        if (space_ || turnKey_) {
            space_ = turnKey_ = false;
            emit cursorChanged();
        }
        return false;
    }
    // The filter also sees events for objects that are not widgets; dropping them here is what
    // makes the cast below valid.
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWidgetType()) return false;
    if (static_cast<QWidget*>(watched)->window() != area_.window() || !keysAreOurs()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool press = type == QEvent::KeyPress;
    // Shift is dropped because many layouts need it for plus, and the keypad flag so that its keys
    // count too. That is why the cases below list shifted symbols beside the plain ones.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers == Qt::ControlModifier && press) {
        switch (key->key()) {
            case Qt::Key_Plus:
            case Qt::Key_Equal: zoomIn(); return true;
            case Qt::Key_Minus:
            case Qt::Key_Underscore: zoomOut(); return true;
            case Qt::Key_0:
            case Qt::Key_ParenRight: fit(); return true;
            case Qt::Key_1:
            case Qt::Key_Exclam: actualSize(); return true;
            default: return false;
        }
    }
    if (modifiers != Qt::NoModifier) return false;
    switch (key->key()) {
        case Qt::Key_Space:
        case Qt::Key_R: {
            bool& held = key->key() == Qt::Key_Space ? space_ : turnKey_;
            // A key held down repeats as releases and presses: only a real release lets go.
            const bool now = press || key->isAutoRepeat() ? true : false;
            if (held != now) {
                held = now;
                emit cursorChanged();
            }
            // Claimed on press and release alike, so Space does not also click a focused button.
            return true;
        }
        case Qt::Key_Escape:
            // On an upright paper Escape passes on to whatever else uses it.
            if (!press || holder_.angle() == 0) return false;
            resetTurn();
            return true;
        default: return false;
    }
}

}  // namespace sketchpad
