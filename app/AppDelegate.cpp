/*
 * Starts the app: launch fills a window with the splash, runs didFinishLaunching and only then
 * shows it. The remote settings are configured before RemoteConfigManagement::shared is first
 * called, because its constructor already takes hold of them and loads the defaults.
 */
#include "AppDelegate.h"

#include "RemoteConfigManagement.h"
#include "SplashViewController.h"
#include "qt/QtContextProvider.h"
#include "services/RemoteConfig.h"

namespace inkvale {

RemoteConfigManagement& RemoteConfigManagement::shared() {
    // Made on the first call and kept until the program exits, so the fetch callback may hold a
    // reference to it.
    static RemoteConfigManagement management;
    return management;
}

RemoteConfigManagement::RemoteConfigManagement() : remoteConfig(&platform::RemoteConfig::remoteConfig()) {
    platform::RemoteConfigSettings settings;
    settings.minimumFetchInterval = 0;
    remoteConfig->configSettings = settings;
    defaultsLoaded = remoteConfig->setDefaultsFromPlist("RemoteConfigDefaults");
}

bool AppDelegate::didFinishLaunching() {
    platform::RemoteConfig::configure();
    auto& management = RemoteConfigManagement::shared();
    management.remoteConfig->fetchAndActivate([&management](platform::RemoteConfigFetchStatus status, QString error) {
        // The handler is looked up when the fetch ends, so one set after launch is still told.
        if (management.onFetched) management.onFetched(status, error);
    });
    platform::KeyboardAvoidance::shared().enable = true;
    return true;
}

void AppDelegate::launch() {
    window = std::make_unique<Window>();
    window->setWindowTitle("Inkvale");
    window->resize(1024, 768);
    // The drawing screen that follows the splash draws with OpenGL: the window is made
    // ready for it now, so the hand-over does not rebuild it.
    platform::qt::prepareWindowForOpenGL(*window);
    window->setRootViewController(Storyboard::instantiate("LaunchScreen", "Splash"));
    didFinishLaunching();
    window->makeKeyAndVisible();
}

}  // namespace inkvale
