/*
 * Animates widgets by comparing two layouts: animate() records geometry and alpha, runs the
 * caller's block, puts the changed values back and starts property animations towards the new
 * ones. Alpha lives in each widget's opacity effect, so it is animated like any other property. A
 * shared map of running animations lets a newer call replace an older track, and lets
 * finishAnimations() find what to end. Spring timings go through a fixed set of shared slots that
 * feed dampedSpring() to QEasingCurve.
 */
#include "ViewAnimation.h"

#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

namespace sketchpad {
namespace {

// How far the spring's envelope has decayed at the end: e^-kSettle ≈ 0.001 of the distance.
constexpr double kSettle = 6.9;

// Each widget property is moved by at most one animation: a newer one takes over.
using Key = std::pair<const QObject*, QByteArray>;
// The QPointer values turn null when Qt deletes an animation, so a finished entry never dangles;
// animate() sweeps those entries out.
std::map<Key, QPointer<QPropertyAnimation>>& running() {
    static std::map<Key, QPointer<QPropertyAnimation>> animations;
    return animations;
}

QGraphicsOpacityEffect* opacityEffect(QWidget& widget, bool make) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget.graphicsEffect());
    if (!effect && make) {
        effect = new QGraphicsOpacityEffect(&widget);
        effect->setOpacity(1);
        widget.setGraphicsEffect(effect);
    }
    return effect;
}

struct Frame {
    QRect geometry;
    double alpha;
};

// The easing a spring animation runs with, as a QEasingCurve custom function: the curve
// type only takes a plain function, so each spring's values live in a slot here.
struct SpringCurve {
    double damping, velocity;
};
// Slots are only ever appended, because easing curves already handed out refer to their slot by
// index.
std::vector<SpringCurve>& springCurves() {
    static std::vector<SpringCurve> curves;
    return curves;
}
template <int Index>
qreal springAt(qreal t) {
    const auto& c = springCurves()[Index];
    return dampedSpring(t, c.damping, c.velocity);
}
using CurveFunction = qreal (*)(qreal);
constexpr CurveFunction kSpringFunctions[] = {springAt<0>, springAt<1>, springAt<2>, springAt<3>,
                                              springAt<4>, springAt<5>, springAt<6>, springAt<7>};

// Reuses the slot of an identical pair, otherwise takes the next free one. The velocity arrives
// already multiplied by the duration, so one spring with velocity 2 run for 0.3 s and for 0.5 s
// takes two slots (0.6 and 1.0).
QEasingCurve springEasing(double damping, double velocity) {
    auto& curves = springCurves();
    for (size_t i = 0; i < curves.size(); ++i)
        if (curves[i].damping == damping && curves[i].velocity == velocity) {
            QEasingCurve curve;
            curve.setCustomType(kSpringFunctions[i]);
            return curve;
        }
    // Each slot needs its own compiled function, so once all eight are taken a new pair gets a
    // plain ease-out instead.
    if (curves.size() == std::size(kSpringFunctions)) return QEasingCurve(QEasingCurve::OutCubic);
    curves.push_back({damping, velocity});
    QEasingCurve curve;
    curve.setCustomType(kSpringFunctions[curves.size() - 1]);
    return curve;
}

}  // namespace

double dampedSpring(double t, double damping, double velocity) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    const double zeta = std::clamp(damping, 0.05, 1.0);
    // Dividing by zeta keeps the decay rate zeta * omega at 6.9 for every damping: at 0.5 omega is
    // 13.8. The lower clamp above also keeps this from dividing by zero.
    const double omega = kSettle / zeta;  // natural frequency: the envelope decays by t = 1
    // Offset from the rest position 1: y(0) = -1, y'(0) = velocity.
    if (zeta >= 1) {
        const double b = velocity - omega;  // critically damped: y = (a + b t) e^(-ω t), a = -1
        return 1 + (-1 + b * t) * std::exp(-omega * t);
    }
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    const double a = -1;
    // Solves y'(0) = velocity for the sine term. With damping 0.5 and velocity 0, omegaD is about
    // 11.95 and b about -0.58; the curve first peaks near t = 0.26 at about 1.16, then settles
    // back to 1.
    const double b = (velocity + zeta * omega * a) / omegaD;
    return 1 + std::exp(-zeta * omega * t) * (a * std::cos(omegaD * t) + b * std::sin(omegaD * t));
}

// Reads without creating an effect, so recording a widget's alpha does not attach one to it.
double alpha(const QWidget& widget) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget.graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

void setAlpha(QWidget& widget, double value) {
    opacityEffect(widget, true)->setOpacity(value);
    widget.setAttribute(Qt::WA_TransparentForMouseEvents, value <= 0.01);
}

void finishAnimations(const std::vector<QPointer<QWidget>>& watched) {
    // Collected first and ended afterwards, because a completion may call animate(), which changes
    // the map being walked here.
    std::vector<QPointer<QAbstractAnimation>> wholes;
    for (auto& [key, animation] : running()) {
        if (!animation) continue;
        for (const auto& widget : watched) {
            if (!widget || (key.first != widget.data() && key.first != widget->graphicsEffect())) continue;
            // Climbs to the outermost group, since that is the one whose finished signal runs the
            // completion. Everything else in that group ends too, including widgets not in the
            // list.
            QAbstractAnimation* whole = animation;
            while (whole->group()) whole = whole->group();
            wholes.emplace_back(whole);
        }
    }
    // Jumping to the end stops each one and runs its completion.
    for (auto& whole : wholes)
        if (whole && whole->state() != QAbstractAnimation::Stopped) whole->setCurrentTime(whole->totalDuration());
}

void animate(const std::vector<QPointer<QWidget>>& watched, double duration, double delay,
             std::optional<SpringTiming> spring, const std::function<void()>& animations,
             std::function<void(bool finished)> completion) {
    std::erase_if(running(), [](const auto& entry) { return entry.second.isNull(); });
    std::vector<Frame> before;
    // Null widgets get an empty Frame so that indices stay in line with watched. For a property
    // still in motion this records its current value, which becomes the new start.
    for (const auto& widget : watched) before.push_back(widget ? Frame{widget->geometry(), alpha(*widget)} : Frame{});
    animations();

    QEasingCurve easing(QEasingCurve::InOutQuad);
    // Converts distances per second to distances per run: 2 per second over 0.5 s is 1.
    if (spring) easing = springEasing(spring->damping, spring->initialVelocity * duration);
    // 0.25 s gives 250; anything that rounds to 0 or less becomes 1, since Qt accepts no negative
    // duration.
    const int milliseconds = std::max(1, int(std::lround(duration * 1000)));

    auto* group = new QParallelAnimationGroup;
    auto track = [&](QObject* target, const QByteArray& property, QVariant from, QVariant to) {
        auto key = Key(target, property);
        // Only this one track is replaced; the others in the older group run on. removeAnimation()
        // hands ownership back, hence the delete.
        if (QPointer<QPropertyAnimation> previous = running()[key]) {
            // Taken out of its group, so the group's clock no longer moves it.
            if (auto* owner = previous->group()) owner->removeAnimation(previous);
            delete previous.data();
        }
        auto* animation = new QPropertyAnimation(target, property);
        animation->setDuration(milliseconds);
        animation->setEasingCurve(easing);
        animation->setStartValue(from);
        animation->setEndValue(to);
        running()[key] = animation;
        group->addAnimation(animation);
    };
    for (size_t i = 0; i < watched.size(); ++i) {
        QWidget* widget = watched[i];
        if (!widget) continue;
        const QRect target = widget->geometry();
        const double targetAlpha = alpha(*widget);
        // A property the block left alone gets no track, so an earlier animation of it carries on.
        // A changed one is put back at once, so the final layout does not show before the first
        // tick.
        if (target != before[i].geometry) {
            widget->setGeometry(before[i].geometry);
            track(widget, "geometry", before[i].geometry, target);
        }
        if (targetAlpha != before[i].alpha) {
            auto* effect = opacityEffect(*widget, true);
            effect->setOpacity(before[i].alpha);
            // Set from the target, not the current alpha: a widget fading out stops taking the
            // mouse as soon as the fade is set up.
            widget->setAttribute(Qt::WA_TransparentForMouseEvents, targetAlpha <= 0.01);
            track(effect, "opacity", before[i].alpha, targetAlpha);
        }
    }
    // With no tracks there would be no run to wait for, so the completion is called directly and
    // the delay is skipped.
    if (group->animationCount() == 0) {
        delete group;
        if (completion) completion(true);
        return;
    }
    QAbstractAnimation* whole = group;
    // The widgets already hold their starting values, so they rest there during the pause.
    if (delay > 0) {
        auto* sequence = new QSequentialAnimationGroup;
        sequence->addPause(int(std::lround(delay * 1000)));
        sequence->addAnimation(group);
        whole = sequence;
    }
    // The animation goes with the views it moves.
    for (const auto& widget : watched)
        if (widget) {
            whole->setParent(widget->parentWidget() ? widget->parentWidget() : widget.data());
            break;
        }
    QObject::connect(whole, &QAbstractAnimation::finished, [completion = std::move(completion)] {
        if (completion) completion(true);
    });
    // Deleting the group on stop also deletes its tracks, which nulls their entries in running().
    whole->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace sketchpad
