#pragma once
// The application delegate: the launch sequence, and the window the app lives in.
#include "ui/Window.h"

#include <memory>

namespace inkvale {

class AppDelegate {
public:
    std::unique_ptr<Window> window;

    // The launch sequence: remote settings configured, made and fetched (a failed fetch
    // changes nothing), keyboard avoidance on. Returns true in every case.
    bool didFinishLaunching();

    // What the process entry does: the window with the splash, the launch sequence, then the
    // window on screen as the key window.
    void launch();
};

// Registers the app's screens with the storyboards ("Main": "BaseNavigationController").
void defineStoryboards();

}  // namespace inkvale
