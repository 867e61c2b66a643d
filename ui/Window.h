#pragma once
// The application's windows. One is the key window; its root view controller's view fills it.
#include "ViewController.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <vector>

namespace inkvale {

class Window : public QMainWindow {
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr);
    ~Window() override;

    // Every window, in the order they were made.
    static const std::vector<Window*>& windows();

    // Shows the window and makes it the key window (the others stop being key).
    void makeKeyAndVisible();
    bool isKeyWindow() const { return isKey_; }

    ViewControllerBase* rootViewController() const { return root_; }
    // Takes the controller; the previous one and its view go once the current event is done.
    void setRootViewController(ViewControllerBase* controller);

signals:
    void rootViewControllerChanged(inkvale::ViewControllerBase* controller);

private:
    bool isKey_ = false;
    QPointer<ViewControllerBase> root_;
};

// Named collections of screens, as the layout files provide them.
class Storyboard {
public:
    using Factory = std::function<ViewControllerBase*()>;
    // Registers the controller made for `identifier` in the storyboard `name`.
    static void define(const QString& name, const QString& identifier, Factory factory);
    // The controller for the identifier, or nothing when the storyboard does not have it.
    static ViewControllerBase* instantiate(const QString& name, const QString& identifier);
};

// Installs the "Main" storyboard's "BaseNavigationController" as the key window's root.
// With no key window nothing changes.
void switchToMainScreen();

}  // namespace inkvale
