/*
 * Keeps two process-wide registries: live windows, and screen factories keyed by storyboard name
 * and identifier. Windows join and leave theirs on construction and destruction.
 * switchToMainScreen links the two, installing a factory's controller in the key window, so define
 * and makeKeyAndVisible must run first.
 */
#include "Window.h"

#include <map>

namespace inkvale {

static std::vector<Window*>& allWindows() {
    static std::vector<Window*> windows;
    return windows;
}

Window::Window(QWidget* parent) : QMainWindow(parent) { allWindows().push_back(this); }

Window::~Window() { std::erase(allWindows(), this); }

const std::vector<Window*>& Window::windows() { return allWindows(); }

void Window::makeKeyAndVisible() {
    for (Window* window : allWindows()) window->isKey_ = window == this;
    show();
    raise();
    activateWindow();
}

void Window::setRootViewController(ViewControllerBase* controller) {
    // Setting the current root again must stop here, or the controller still in use would be
    // scheduled for deletion.
    if (root_ == controller) return;
    if (root_) root_->deleteLater();  // its view goes with the central widget, later too
    root_ = controller;
    if (controller) {
        controller->setParent(this);
        setCentralWidget(controller->view());
    }
    emit rootViewControllerChanged(controller);
}

static std::map<QString, std::map<QString, Storyboard::Factory>>& storyboards() {
    // Built on first call, so define also works during static initialisation.
    static std::map<QString, std::map<QString, Storyboard::Factory>> all;
    return all;
}

void Storyboard::define(const QString& name, const QString& identifier, Factory factory) {
    storyboards()[name][identifier] = std::move(factory);
}

ViewControllerBase* Storyboard::instantiate(const QString& name, const QString& identifier) {
    // Uses find because operator[] would add an empty storyboard for an unknown name.
    auto board = storyboards().find(name);
    if (board == storyboards().end()) return nullptr;
    auto entry = board->second.find(identifier);
    return entry == board->second.end() ? nullptr : entry->second();
}

void switchToMainScreen() {
    for (Window* window : Window::windows()) {
        if (!window->isKeyWindow()) continue;
        if (auto* controller = Storyboard::instantiate("Main", "BaseNavigationController"))
            window->setRootViewController(controller);
        return;
    }
}

}  // namespace inkvale
