#pragma once
// Process-wide helpers every screen uses: the tablet-idiom flag, the queue helpers, and the
// rule that greys out disabled buttons everywhere.
#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

class QAbstractButton;
class QApplication;
class QScreen;

namespace inkvale {

// True when the device is a tablet: decided once, at the first call, from the primary
// screen. The rule: the shorter side of the screen is at least kPadShortSide points.
// (Phones are at most about 440 points across; tablets and desktops are wider.)
bool isPad();
constexpr double kPadShortSide = 600;
// Makes isPad() answer `pad` instead of the screen (galleries and tests show both idioms);
// nothing returns to the screen's answer.
void overrideIsPad(std::optional<bool> pad);
bool isPadScreen(double widthPoints, double heightPoints);

// Takes the main screen's pixel density from the primary screen's device pixel ratio.
void adoptPrimaryScreenScale();

// Runs the closure on the GUI thread's event loop, after the current event.
void runOnMain(std::function<void()> work);

// The delay truncated to whole nanoseconds. A delay whose nanosecond count does not fit a
// 64-bit integer is a programming error and stops the program.
std::chrono::nanoseconds truncatedDelay(double seconds);

// Runs the closure on the thread of `queue` (the GUI thread when none) once the truncated
// delay has passed.
void runAfter(double seconds, std::function<void()> work, QObject* queue = nullptr);

// Every button of the application: alpha 1 when enabled, 0.5 when disabled, set whenever
// its enabled state changes. A drop shadow the button already casts is kept and fades with it.
void installButtonAlphaRule(QApplication& app);
// A button with this property true draws its own disabled look; the rule leaves it alone.
inline constexpr const char* kOwnDisabledLook = "ownDisabledLook";
double buttonAlpha(const QAbstractButton& button);

}  // namespace inkvale
