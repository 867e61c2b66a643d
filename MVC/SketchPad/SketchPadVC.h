#pragma once
// The drawing screen's controller: owns the screen's root view and follows the orientation.
#include "ui/APOrientationManager.h"
#include "ui/ViewController.h"
#include "View/SketchPadView.h"

class SketchPadVC : public inkvale::ViewController<SketchPadView>, public inkvale::APOrientationManagerDelegate {
    Q_OBJECT
public:
    using ViewController::ViewController;
    ~SketchPadVC() override;

    // Tells the console whether the new orientation is landscape or portrait.
    void orientationChanged(int orientation) override;

    // What the view asks for. The panels and menus come with the controller's own work; for
    // now each request is printed, and so is a save's outcome.
    class ViewRequests;

    // The accelerometer the orientation manager starts with; the device's when none.
    static std::function<std::unique_ptr<platform::Accelerometer>()>& accelerometerFactory();

protected:
    void viewDidLoad() override;

private:
    // The manager holds its delegate weakly: this forwarder lives as long as the controller.
    std::shared_ptr<inkvale::APOrientationManagerDelegate> orientationDelegate_;
    // The view holds its delegate weakly: the controller keeps it.
    std::shared_ptr<SketchPadDelegate> viewDelegate_;
    // The screen's orientation manager; it and its accelerometer end with the screen.
    std::shared_ptr<inkvale::APOrientationManager> orientationManager_;

public:
    const std::shared_ptr<inkvale::APOrientationManager>& orientationManager() const { return orientationManager_; }
};

// The "Main" storyboard's navigation container: it shows its root screen, the drawing screen.
class BaseNavigationController : public inkvale::ViewControllerBase {
    Q_OBJECT
public:
    using ViewControllerBase::ViewControllerBase;
    SketchPadVC* rootViewController() const { return root_; }

protected:
    QWidget* loadView() override;

private:
    SketchPadVC* root_ = nullptr;
};
