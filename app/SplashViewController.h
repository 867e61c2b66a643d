#pragma once
// The first screen: shows the app's name for one second, then hands over to the drawing screen.
#include "ui/ViewController.h"

#include <QTimer>

namespace inkvale {

class SplashViewController : public ViewControllerBase {
    Q_OBJECT
public:
    using ViewControllerBase::ViewControllerBase;

    int64_t secondsRemaining = 0;
    QTimer* countdownTimer() const { return countdownTimer_; }

public slots:
    // The countdown's tick; at zero the timer stops and the main screen takes over.
    void decrementCounter();

signals:
    void handedOver();

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;

private:
    QTimer* countdownTimer_ = nullptr;
};

}  // namespace inkvale
