/*
 * Holds a window's close until the open drawing has been written. eventFilter catches the close
 * event and flushes the keeper; an empty answer lets the window go, while a reason is passed to
 * tell, which puts up the alert.
 */
#include "QuitGuard.h"

#include "Keeping/DrawingKeeper.h"
#include "ui/AlertController.h"
#include "ui/ViewController.h"

#include <QCloseEvent>
#include <QWidget>

namespace inkvale {

QuitGuard::QuitGuard(DrawingKeeper& keeper, QObject* parent) : QObject(parent), keeper_(&keeper) {}

void QuitGuard::watch(QWidget* window, std::function<ViewControllerBase*()> root) {
    // One window is guarded at a time, so the previous one is released first.
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    root_ = std::move(root);
    if (window) window->installEventFilter(this);
}

bool QuitGuard::eventFilter(QObject* watched, QEvent* event) {
    // A close passes freely once the person has chosen to quit anyway, or when the keeper no
    // longer exists.
    if (event->type() != QEvent::Close || watched != window_ || letGo_ || !keeper_) return QObject::eventFilter(watched, event);
    auto* window = window_.data();
    const QString why = keeper_->flush();
    // Without a screen to say it on, the window is not held.
    if (why.isEmpty() || !tell(window, why)) return QObject::eventFilter(watched, event);
    event->ignore();
    return true;
}

bool QuitGuard::tell(QWidget* window, const QString& why) {
    ViewControllerBase* top = root_ ? root_() : nullptr;
    while (top && top->presentedViewController()) top = top->presentedViewController();
    if (!top) return false;
    // The alert is already up from an earlier attempt: the window stays held and no second alert
    // is stacked on it.
    if (auto* alert = qobject_cast<UIAlertController*>(top); alert && alert->objectName() == "quitAlert") return true;
    auto* alert = UIAlertController::make(
        QStringLiteral("Your drawing is not saved"),
        QStringLiteral("Inkvale could not save the open drawing (%1), so it stays open. Make room or fix the folder, then "
                       "close Inkvale again; or quit anyway and lose the strokes that are not saved.")
            .arg(why),
        UIAlertControllerStyle::alert);
    alert->setObjectName("quitAlert");
    alert->addAction({QStringLiteral("Keep open"), UIAlertActionStyle::cancel, {}});
    alert->addAction({QStringLiteral("Quit anyway"), UIAlertActionStyle::destructive,
                      [this, window = QPointer<QWidget>(window)] {
                          // Set before close, which sends a new close event through this same
                          // filter; otherwise the drawing would be flushed and the alert raised
                          // again.
                          letGo_ = true;
                          if (window) window->close();
                      }});
    top->present(alert, true);
    return true;
}

}  // namespace inkvale
