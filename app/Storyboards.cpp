/*
 * Registers factories under pairs of names, each making a new controller when called; main runs
 * this before it launches the delegate.
 */
#include "AppDelegate.h"
#include "SplashViewController.h"
#include "SketchPad/PanelStoryboards.h"
#include "SketchPad/SketchPadVC.h"

namespace inkvale {

void defineStoryboards() {
    Storyboard::define("LaunchScreen", "Splash", [] { return new SplashViewController; });
    Storyboard::define("Main", "BaseNavigationController", [] { return new BaseNavigationController; });
    definePanelStoryboards();
}

}  // namespace inkvale
