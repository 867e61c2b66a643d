/*
 * Stacks two centred labels, then counts down on a repeating one-second timer; the tick that
 * reaches zero stops it, emits the signal and switches screens.
 */
#include "SplashViewController.h"

#include "ui/Window.h"

#include <QLabel>
#include <QVBoxLayout>

namespace inkvale {

QWidget* SplashViewController::loadView() {
    auto* view = View::create<View>();
    view->setObjectName("Splash");
    auto* layout = new QVBoxLayout(view);
    auto* name = new QLabel("Inkvale", view);
    QFont font = name->font();
    font.setPointSize(40);
    font.setWeight(QFont::DemiBold);
    name->setFont(font);
    name->setStyleSheet("color: rgb(253, 111, 113);");
    name->setAlignment(Qt::AlignCenter);
    auto* line = new QLabel("Sketch, paint, stamp.", view);
    line->setAlignment(Qt::AlignCenter);
    line->setStyleSheet("color: #777;");
    // Equal stretches above and below hold the two labels together at mid-height.
    layout->addStretch();
    layout->addWidget(name);
    layout->addWidget(line);
    layout->addStretch();
    return view;
}

void SplashViewController::viewDidLoad() {
    // Set before the timer starts: from 1, the first tick gives 0 and hands over; from 3, the
    // third would.
    secondsRemaining = 1;
    countdownTimer_ = new QTimer(this);
    countdownTimer_->setInterval(1000);
    countdownTimer_->setTimerType(Qt::PreciseTimer);
    connect(countdownTimer_, &QTimer::timeout, this, &SplashViewController::decrementCounter);
    countdownTimer_->start();
}

void SplashViewController::decrementCounter() {
    secondsRemaining -= 1;
    if (secondsRemaining > 0) return;
    // The timer repeats, so left running it would hand over again a second later.
    countdownTimer_->stop();
    // There is no advertising step to wait for: the hand-over is the main-screen switch.
    emit handedOver();
    switchToMainScreen();
}

}  // namespace inkvale
