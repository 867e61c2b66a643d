#include "Shell.h"

#include "core/Log.h"
#include "core/Screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace inkvale {

bool isPadScreen(double widthPoints, double heightPoints) { return std::min(widthPoints, heightPoints) >= kPadShortSide; }

bool isPad() {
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

class ButtonAlphaRule final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange)
            if (auto* button = qobject_cast<QAbstractButton*>(watched)) apply(*button);
        return false;
    }
    static void apply(QAbstractButton& button) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(button.graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(&button);
            button.setGraphicsEffect(effect);
        }
        effect->setOpacity(button.isEnabled() ? 1.0 : 0.5);
    }
};

}  // namespace

void installButtonAlphaRule(QApplication& app) { app.installEventFilter(new ButtonAlphaRule(&app)); }

double buttonAlpha(const QAbstractButton& button) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(button.graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

}  // namespace inkvale
