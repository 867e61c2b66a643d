#pragma once
// Input as a person gives it: clicks, drags and keys go to the top-level window at window
// coordinates, so Qt's own hit-testing and focus decide which widget gets them. A click
// aimed at a control lands at the middle of the part of it a person sees (clipped by its
// parents, less what opaque widgets drawn above it cover).
#include <QAbstractScrollArea>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QImage>
#include <QRegion>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <vector>

namespace person {

inline QWindow* windowOf(const QWidget* widget) {
    QWidget* top = widget->window();
    if (!top->windowHandle()) top->winId();
    return top->windowHandle();
}

// What `widget` paints fully opaque, in its own coordinates: its own painting, and that of
// its visible children (each painted alone, so a child that paints oddly hides nothing of
// what its parent paints).
inline QRegion opaqueRegion(QWidget* widget) {
    if (widget->autoFillBackground() || widget->testAttribute(Qt::WA_OpaquePaintEvent)) return widget->rect();
    const double scale = widget->devicePixelRatioF();
    QImage picture((widget->size() * scale).expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    // A graphics effect would draw its cached picture of the whole widget: painted without it.
    QGraphicsEffect* effect = widget->graphicsEffect();
    const bool effectOn = effect && effect->isEnabled();
    if (effectOn) effect->setEnabled(false);
    widget->render(&picture, QPoint(), QRegion(widget->rect()), QWidget::IgnoreMask);  // no window background, no children
    if (effectOn) effect->setEnabled(true);
    QRegion region;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        int start = -1;
        for (int x = 0; x <= picture.width(); ++x) {
            const bool solid = x < picture.width() && qAlpha(row[x]) >= 230;
            if (solid && start < 0) start = x;
            if (!solid && start >= 0) {
                region += QRect(int(start / scale), int(y / scale), std::max(1, int((x - start) / scale)), 1);
                start = -1;
            }
        }
    }
    for (QObject* object : widget->children())
        if (auto* child = qobject_cast<QWidget*>(object); child && !child->isWindow() && child->isVisible())
            region += opaqueRegion(child).translated(child->pos()) & child->geometry();
    if (widget->mask().isEmpty()) return region;
    return region & widget->mask();
}

// The part of `widget` a person sees, in window coordinates: its rectangle clipped by every
// parent, less the opaque parts of the visible widgets stacked above it or above a parent.
// `opaque` caches each covering widget's opaque region.
inline QRegion visibleRegion(QWidget* widget, QHash<QWidget*, QRegion>* opaque = nullptr) {
    QWidget* top = widget->window();
    QRegion seen(QRect(widget->mapTo(top, QPoint()), widget->size()));
    QHash<QWidget*, QRegion> local;
    if (!opaque) opaque = &local;
    for (QWidget* w = widget; w != top; w = w->parentWidget()) {
        QWidget* parent = w->parentWidget();
        seen &= QRect(parent->mapTo(top, QPoint()), parent->size());
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
            auto* above = qobject_cast<QWidget*>(siblings[i]);
            if (!above || above->isWindow() || !above->isVisible()) continue;
            if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(above->graphicsEffect()); fade && fade->opacity() < 0.5) continue;
            if (!opaque->contains(above)) opaque->insert(above, opaqueRegion(above));
            seen -= opaque->value(above).translated(above->mapTo(top, QPoint()));
        }
    }
    return seen;
}

// The largest piece of what a person sees of `widget` (window coordinates).
inline QRect largestVisiblePiece(QWidget* widget, QHash<QWidget*, QRegion>* opaque = nullptr) {
    const QRegion seen = visibleRegion(widget, opaque);
    QRect largest;
    for (const QRect& r : seen)
        if (r.width() * r.height() > largest.width() * largest.height()) largest = r;
    return largest;
}

// The middle of that piece.
inline QPoint visibleMiddle(QWidget* widget, QHash<QWidget*, QRegion>* opaque = nullptr) {
    return largestVisiblePiece(widget, opaque).center();
}

inline QWidget* named(QWidget* root, const QString& name) {
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (widget->accessibleName() == name && widget->isVisible()) return widget;
    return nullptr;
}

// A click at window coordinates `at` of `anyInWindow`'s window.
inline void clickWindowAt(QWidget* anyInWindow, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                          Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(windowOf(anyInWindow), button, modifiers, at);
}

// A click at the visible middle of `widget`, through its window.
inline void click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton) {
    clickWindowAt(widget, visibleMiddle(widget), button);
}

// A click at `local` (widget coordinates) of `widget`, through its window.
inline void clickAt(QWidget* widget, QPoint local, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {}) {
    clickWindowAt(widget, widget->mapTo(widget->window(), local), button, modifiers);
}

// Two quick clicks at the visible middle of `widget` (press, release, press, release).
inline void doubleClick(QWidget* widget) { QTest::mouseDClick(windowOf(widget), Qt::LeftButton, {}, visibleMiddle(widget)); }

// Finds the visible control named `name` under `root` and clicks it as a person would.
// False when there is none.
[[nodiscard]] inline bool clickNamed(QWidget* root, const QString& name) {
    QWidget* widget = named(root, name);
    if (!widget) return false;
    click(widget);
    return true;
}

// A press at the first point, moves through the rest (`steps` moves per leg), a release at
// the last; points in `widget`'s coordinates, sent through its window.
inline void drag(QWidget* widget, const std::vector<QPoint>& points, Qt::MouseButton button = Qt::LeftButton, int steps = 8) {
    QWindow* window = windowOf(widget);
    QWidget* top = widget->window();
    auto at = [&](QPoint p) { return widget->mapTo(top, p); };
    QTest::mousePress(window, button, {}, at(points.front()));
    for (size_t i = 1; i < points.size(); ++i) {
        const QPoint from = points[i - 1], to = points[i];
        for (int s = 1; s <= steps; ++s) QTest::mouseMove(window, at(from + (to - from) * s / steps), 5);
    }
    QTest::mouseRelease(window, button, {}, at(points.back()));
}

// Keys typed to the window that holds `anyInWindow`: Qt's focus decides who gets them.
inline void typeKeys(QWidget* anyInWindow, const QString& text) {
    for (const QChar c : text) QTest::keyClick(windowOf(anyInWindow), c.toLatin1());
}
inline void pressKey(QWidget* anyInWindow, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(windowOf(anyInWindow), key, modifiers);
}

// A turn of the wheel (`angle` in eighths of a degree: 120 a notch; negative y is towards the
// person) at the visible middle of `widget`. It goes where the window's own hit-testing puts it
// and on up to the first widget that takes it, as Qt passes on a wheel from the system (a
// wheel event sent by hand would stop at the first widget).
inline void wheel(QWidget* widget, QPoint angle, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* top = widget->window();
    const QPoint at = visibleMiddle(widget);
    const QPointF global = top->mapToGlobal(QPointF(at));
    QWidget* target = top->childAt(at);
    for (QWidget* w = target ? target : top; w; w = w->parentWidget()) {
        QWheelEvent event(w->mapFrom(top, QPointF(at)), global, QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        event.ignore();
        QApplication::sendEvent(w, &event);
        if (event.isAccepted() || w->isWindow()) break;
    }
}

}  // namespace person
