#include "Shell.h"

#include "core/Log.h"
#include "core/Screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace inkvale {

bool isPadScreen(double widthPoints, double heightPoints) { return std::min(widthPoints, heightPoints) >= kPadShortSide; }

static std::optional<bool>& padOverride() {
    static std::optional<bool> value;
    return value;
}

void overrideIsPad(std::optional<bool> pad) { padOverride() = pad; }

bool isPad() {
    if (padOverride()) return *padOverride();
    static const bool pad = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return false;
        const QSize size = screen->size();  // device-independent pixels, i.e. points
        return isPadScreen(size.width(), size.height());
    }();
    return pad;
}

void adoptPrimaryScreenScale() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        platform::Screen::main().setNativeScale(screen->devicePixelRatio());
}

void runOnMain(std::function<void()> work) {
    QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

std::chrono::nanoseconds truncatedDelay(double seconds) {
    const double nanoseconds = seconds * 1e9;
    if (!(nanoseconds >= double(std::numeric_limits<int64_t>::min()) &&
          nanoseconds < double(std::numeric_limits<int64_t>::max()))) {
        platform::log("Fatal error: the delay " + std::to_string(seconds) + " s does not fit in nanoseconds");
        std::abort();
    }
    return std::chrono::nanoseconds(int64_t(nanoseconds));
}

void runAfter(double seconds, std::function<void()> work, QObject* queue) {
    const auto delay = truncatedDelay(seconds);
    // Qt's timers count whole milliseconds: round up, so the work never runs before its time.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, std::chrono::nanoseconds(0)));
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, queue ? queue : qApp, std::move(work));
}

namespace {

// A drop shadow that fades together with the button it shadows. A widget carries one graphics
// effect, so a button that already casts a shadow gets this in its place, with the same
// shadow, instead of losing the shadow to an opacity effect.
class FadingShadowEffect final : public QGraphicsDropShadowEffect {
public:
    explicit FadingShadowEffect(const QGraphicsDropShadowEffect& shadow, QObject* parent) : QGraphicsDropShadowEffect(parent) {
        setColor(shadow.color());
        setOffset(shadow.offset());
        setBlurRadius(shadow.blurRadius());
        setEnabled(shadow.isEnabled());
    }
    double opacity = 1;

protected:
    void draw(QPainter* painter) override {
        painter->save();
        painter->setOpacity(painter->opacity() * opacity);
        QGraphicsDropShadowEffect::draw(painter);
        painter->restore();
    }
};

class ButtonAlphaRule final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange)
            if (auto* button = qobject_cast<QAbstractButton*>(watched)) apply(*button);
        return false;
    }
    static void apply(QAbstractButton& button) {
        // A button that draws its own disabled look (and may sit inside a fading bar, where a
        // second effect would not be drawn) keeps it.
        if (button.property(kOwnDisabledLook).toBool()) return;
        const double alpha = button.isEnabled() ? 1.0 : 0.5;
        QGraphicsEffect* current = button.graphicsEffect();
        if (auto* fading = dynamic_cast<FadingShadowEffect*>(current)) {
            fading->opacity = alpha;
            fading->update();
        } else if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(current)) {
            auto* replacement = new FadingShadowEffect(*shadow, &button);
            replacement->opacity = alpha;
            button.setGraphicsEffect(replacement);  // deletes the plain shadow
        } else if (auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(current)) {
            opacity->setOpacity(alpha);
        } else if (!current) {
            auto* effect = new QGraphicsOpacityEffect(&button);
            effect->setOpacity(alpha);
            button.setGraphicsEffect(effect);
        }
        // Any other effect is the button's own look and stays; such a button does not fade.
    }
};

}  // namespace

void installButtonAlphaRule(QApplication& app) { app.installEventFilter(new ButtonAlphaRule(&app)); }

double buttonAlpha(const QAbstractButton& button) {
    QGraphicsEffect* effect = button.graphicsEffect();
    if (auto* fading = dynamic_cast<FadingShadowEffect*>(effect)) return fading->opacity;
    if (auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(effect)) return opacity->opacity();
    return 1.0;
}

}  // namespace inkvale
