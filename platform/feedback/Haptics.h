#pragma once
// Short tactile feedback for controls: impact taps and selection ticks.
// A control takes the process-wide service when it is made; tests install a double first.

#include <memory>

namespace inkvale {

enum class ImpactStyle { light = 0, medium = 1, heavy = 2 };

class Haptics {
public:
    virtual ~Haptics() = default;
    // Warms the actuator up so the next feedback is not late. Never fails.
    virtual void prepare() = 0;
    // One impact of the given strength.
    virtual void impactOccurred(ImpactStyle style) = 0;
    // The light tick given when a picked value changes.
    virtual void selectionChanged() = 0;
};

// Desktop machines have no actuator: every call is accepted and has no effect.
class DesktopHaptics final : public Haptics {
public:
    void prepare() override {}
    void impactOccurred(ImpactStyle) override {}
    void selectionChanged() override {}
};

// The process-wide haptics service (the desktop implementation unless replaced).
std::shared_ptr<Haptics> defaultHaptics();
// Replaces the process-wide service; nullptr restores the desktop one. Returns the previous.
std::shared_ptr<Haptics> setDefaultHaptics(std::shared_ptr<Haptics> haptics);

} // namespace inkvale
