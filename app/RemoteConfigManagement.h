#pragma once
// The app's one handle on the remote settings: fetch at once, defaults from the bundle.
#include "services/RemoteConfig.h"

namespace inkvale {

class RemoteConfigManagement {
public:
    static RemoteConfigManagement& shared();
    platform::RemoteConfig* remoteConfig = nullptr;
    // Told the outcome of a fetch; none at launch.
    std::function<void(platform::RemoteConfigFetchStatus, QString)> onFetched;
    bool defaultsLoaded = false;

private:
    RemoteConfigManagement();
};

}  // namespace inkvale
