#pragma once
// How the drawing area shows the paper: the holder carries the paper and is zoomed, moved and
// turned over the area by the mouse, the keyboard, a pen and a touchpad, and fitted to it.
// Moving the view never touches the drawing: the canvas item shows the screen target it keeps
// under the holder's new transform, nothing is drawn again.
//
//   Ctrl + wheel, touchpad pinch      zoom about the pointer
//   wheel, Shift + wheel              scroll, sideways
//   middle drag, Space + drag         move the paper
//   R + drag, Shift + Space + drag    turn the paper about the area's centre
//   Ctrl + plus, Ctrl + minus         zoom in and out about the centre
//   Ctrl + 0                          fit the paper to the area
//   Ctrl + 1                          100%: one paper pixel on one screen pixel
//   Escape, double-click on the label the paper upright again
//
// Zoom stays within 5% and 6400%. A small label shows the zoom for a second after each change.
#include "ImageEditor/View/PanRotateZoomImageView.h"

#include <QEvent>
#include <QLabel>
#include <QMarginsF>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>

#include <optional>

class QGraphicsView;
class QNativeGestureEvent;
class QWheelEvent;

namespace sketchpad {

// The zoom, shown for a second after each change; a double-click on it turns the paper upright.
class ZoomLabel : public QLabel {
    Q_OBJECT
public:
    explicit ZoomLabel(QWidget* parent);
    // Shows the text for kShownMs (longer while the pointer is on it).
    void flash(const QString& text);
    static constexpr int kShownMs = 1000;

signals:
    void doubleClicked();

protected:
    // Presses on the label are its own: they never paint on the paper under it.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QTimer hide_;
};

class PaperNavigation : public QObject {
    Q_OBJECT
public:
    static constexpr double kLeastZoom = 0.05, kMostZoom = 64;
    // One wheel notch (120 eighths of a degree) zooms by a quarter of a doubling, and scrolls
    // this many points; one event counts at most kMostNotches notches.
    static constexpr double kScrollPerNotch = 48;
    static constexpr double kMostNotches = 10;
    // At least this much of the paper stays in sight (points), however far it is moved.
    static constexpr double kKeepInSight = 48;

    // `area` shows the holder in a scene whose coordinates are the area's viewport's.
    PaperNavigation(QGraphicsView& area, PanRotateZoomImageView& holder);
    ~PaperNavigation() override;

    // The paper's content scale (its pixels a point) and the screen's pixel ratio, which say
    // what 100% is. Sets the holder's scale limits.
    void setScales(double contentScale, double pixelRatio);
    // The room the area's bars take (points from each edge): "Fit" keeps the paper clear of it,
    // unless the paper is exactly as large as the area (the screen's own paper fills it).
    void setBarMargins(QMarginsF margins) { bars_ = margins; }

    // 1: one paper pixel shows on one screen pixel.
    double zoom() const;
    double angle() const { return holder_.angle(); }
    // Zooms to `zoom` (brought within the limits) keeping the paper point under `about` (area
    // viewport coordinates) where it is.
    void zoomTo(double zoom, QPointF about);
    void zoomBy(double factor, QPointF about);
    // The next step of the usual ladder of zooms (… 50%, 67%, 100%, 150%, 200% …) about the
    // area's centre.
    void zoomIn();
    void zoomOut();
    void actualSize();  // 100% about the centre
    // The whole paper, as large as it fits, in the middle; its turn stays.
    void fit();
    void panBy(QPointF delta);
    // Turns by `radians` (clockwise on screen) about `about`; about the area's centre without.
    void turnBy(double radians, std::optional<QPointF> about = std::nullopt);
    void resetTurn();
    // The area took a new size: the paper keeps its zoom and the point at the area's centre.
    void areaResized(QSizeF before, QSizeF after);

    ZoomLabel* label() const { return label_; }
    // Where the label goes (area coordinates): centred in `inBar` (the room between the top
    // buttons) when it fits there, otherwise centred across the area with its top at `below`.
    void setLabelRoom(QRect inBar, int below);

    // ---- input, from the area's viewport events; true when it was navigation
    bool wheel(QWheelEvent& event);
    bool nativeGesture(QNativeGestureEvent& event);
    // Mouse and pen: a middle-button drag, or a drag while Space or R is held, moves or turns
    // the paper instead of painting. `button` is the one pressed or released.
    bool pointer(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    bool isDragging() const { return drag_ != Drag::none; }
    bool isSpaceHeld() const { return space_; }
    bool isTurnKeyHeld() const { return turnKey_; }
    // The pointer's look while a key is held or the paper is dragged; nothing otherwise.
    std::optional<Qt::CursorShape> cursor() const;

signals:
    // The paper moved, zoomed or turned on screen.
    void viewChanged();
    void cursorChanged();

protected:
    // Space, R and Escape for the drawing screen (not for a panel over it, nor a text field).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Drag { none, pan, turn };
    bool keysAreOurs() const;
    void changed(bool zoomChanged);
    void keepInSight();
    QPointF areaCentre() const;
    // The holder's scale that shows `zoom`.
    double holderScale(double zoom) const;

    QGraphicsView& area_;
    PanRotateZoomImageView& holder_;
    ZoomLabel* label_;
    double contentScale_ = 1, pixelRatio_ = 1;
    QMarginsF bars_;
    Drag drag_ = Drag::none;
    Qt::MouseButton dragButton_ = Qt::NoButton;
    QPointF dragLast_;
    bool space_ = false, turnKey_ = false;
    QRect labelRoom_{0, 18, 0, 28};
    int labelBelow_ = 18;
    void placeLabel();
};

}  // namespace sketchpad
