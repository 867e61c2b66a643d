#pragma once
// A pan and a tap recogniser on one widget, fed by its mouse and touch input.
//
// A press that moves at least the drag distance becomes a pan: began (at the
// location where it crossed), changed for every later movement, then ended on
// release or cancelled when the touch is cancelled. A press released before it
// moved that far is a tap, reported once in the ended state.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace inkvale {

enum class GestureState { possible = 0, began = 1, changed = 2, ended = 3, cancelled = 4, failed = 5 };

class GestureTracker : public QObject {
    Q_OBJECT
public:
    // Watches target (which must outlive nothing: the tracker is its child).
    explicit GestureTracker(QWidget* target);

    QWidget* view() const { return target_; }
    GestureState panState() const { return panState_; }

    // Distance in points a press must move before it counts as a pan.
    static constexpr double kDefaultPanDistance = 6.0;
    void setPanDistance(double distance) { panDistance_ = distance; }

signals:
    void pressed(QPointF location);
    void released();
    void pan(inkvale::GestureState state, QPointF location);
    void tap(QPointF location);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> target_;
    double panDistance_ = kDefaultPanDistance;
    bool tracking_ = false;
    QPointF start_;
    QPointF last_;
    GestureState panState_ = GestureState::possible;
};

} // namespace inkvale
