#include "APOrientationManager.h"

#include "core/Log.h"

namespace inkvale {

void APOrientationManager::start(std::unique_ptr<platform::Accelerometer> accelerometer) {
    motionManager = accelerometer ? std::move(accelerometer) : platform::makeDeviceAccelerometer();
    motionManager->setUpdateInterval(kUpdateInterval);
    // A strong capture would make the manager own itself through its accelerometer's handler.
    motionManager->startUpdates([weakSelf = weak_from_this()](std::optional<platform::Acceleration> sample,
                                                              std::optional<QString> error) {
        if (error) {
            platform::log(error->toStdString());
            return;
        }
        if (auto self = weakSelf.lock(); self && sample) self->accelerationChanged(sample->x, sample->y);
    });
}

std::optional<int> APOrientationManager::classify(double x, double y) {
    if (x >= kThreshold) return UIInterfaceOrientationLandscapeLeft;
    if (x <= -kThreshold) return UIInterfaceOrientationLandscapeRight;
    if (y <= -kThreshold) return UIInterfaceOrientationPortrait;
    if (y >= kThreshold) return UIInterfaceOrientationPortraitUpsideDown;
    return std::nullopt;
}

void APOrientationManager::accelerationChanged(double x, double y) {
    auto orientation = classify(x, y);
    if (!orientation || *orientation == orientationLast) return;
    orientationLast = *orientation;
    if (auto listener = delegate.lock()) listener->orientationChanged(orientationLast);
}

}  // namespace inkvale
