#pragma once
// Follows the device's orientation from the accelerometer and tells its delegate when the
// classified orientation changes.
#include "services/Accelerometer.h"

#include <memory>
#include <optional>

namespace inkvale {

// Interface orientations: 0 unknown, 1 portrait, 2 portrait upside down, 3 landscape right,
// 4 landscape left.
enum UIInterfaceOrientation : int {
    UIInterfaceOrientationUnknown = 0,
    UIInterfaceOrientationPortrait = 1,
    UIInterfaceOrientationPortraitUpsideDown = 2,
    UIInterfaceOrientationLandscapeRight = 3,
    UIInterfaceOrientationLandscapeLeft = 4,
};

class APOrientationManagerDelegate {
public:
    virtual ~APOrientationManagerDelegate() = default;
    virtual void orientationChanged(int orientation) = 0;
};

class APOrientationManager : public std::enable_shared_from_this<APOrientationManager> {
public:
    static constexpr double kUpdateInterval = 0.2;
    static constexpr double kThreshold = 0.75;

    int orientationLast = UIInterfaceOrientationUnknown;
    std::unique_ptr<platform::Accelerometer> motionManager;
    std::weak_ptr<APOrientationManagerDelegate> delegate;

    // Starts updates from the device's accelerometer (or the given one). The updates hold
    // the manager weakly: whoever started it keeps it, and when the last owner lets go the
    // manager ends with its accelerometer and its updates.
    void start(std::unique_ptr<platform::Accelerometer> accelerometer = nullptr);

    // The orientation a sample's x and y (in g) show, or nothing when the device lies flat
    // or between positions. The x tests come first.
    static std::optional<int> classify(double x, double y);
    // Classifies and, on a change, remembers it and tells the delegate.
    void accelerationChanged(double x, double y);
};

}  // namespace inkvale
