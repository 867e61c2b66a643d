#pragma once
// View animations the way the drawing screen uses them: change constraint constants and
// alphas inside a block, lay out, and every frame and alpha that changed moves from where it
// was to where the block put it, with a plain or a damped-spring timing.
#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace sketchpad {

// A layout constraint's constant and whether it takes part in the layout. The owning view
// reads them when it lays out.
class LayoutConstraint : public QObject {
    Q_OBJECT
public:
    LayoutConstraint(const QString& name, double constant, QObject* parent, bool isActive = true)
        : QObject(parent), constant(constant), isActive(isActive) {
        setObjectName(name);
    }
    double constant;
    bool isActive;
};

// Position (0 → 1) of a damped spring released at 0 towards 1 after normalised time t in
// [0, 1]. `damping` is the damping ratio (0 < damping ≤ 1; below 1 it overshoots and
// settles), `velocity` the initial speed in whole distances per unit of normalised time.
// The spring is stiff enough to settle by t = 1; t ≥ 1 gives exactly 1.
double dampedSpring(double t, double damping, double velocity);

// Alpha of a widget (1 when never set), kept in an opacity effect; 0 hides it from input.
double alpha(const QWidget& widget);
void setAlpha(QWidget& widget, double alpha);

struct SpringTiming {
    double damping = 1;
    double initialVelocity = 0;  // distances per second
};

// Runs `animations` (which sets constants and alphas and lays out) at once, then moves every
// watched widget's frame and alpha from its old value to the new one over `duration` seconds
// after `delay`; `completion` runs when they all arrive (at once when nothing moved). A new
// animation of a property that is still moving takes over from where it is.
void animate(const std::vector<QPointer<QWidget>>& watched, double duration, double delay,
             std::optional<SpringTiming> spring, const std::function<void()>& animations,
             std::function<void(bool finished)> completion = {});

// Ends every running animation of these widgets at its end value (completions still run).
void finishAnimations(const std::vector<QPointer<QWidget>>& watched);

}  // namespace sketchpad
