#pragma once
// The device's accelerometer: samples in units of g on the device's axes (x to the right,
// y toward the top of the screen, z out of it; gravity reads −1 on the axis pointing up),
// or an error when no sensor can deliver them.
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

struct Acceleration {
    double x = 0, y = 0, z = 0;
};

class Accelerometer {
public:
    using Handler = std::function<void(std::optional<Acceleration> sample, std::optional<QString> error)>;
    virtual ~Accelerometer() = default;
    virtual void setUpdateInterval(double seconds) = 0;
    // Delivers samples to the handler on the GUI thread; an error when there is no sensor.
    virtual void startUpdates(Handler handler) = 0;
};

// Qt Sensors' accelerometer.
std::unique_ptr<Accelerometer> makeDeviceAccelerometer();

// A test double: the test pushes samples and errors to whoever started updates.
class FakeAccelerometer final : public Accelerometer {
public:
    void setUpdateInterval(double seconds) override { interval = seconds; }
    void startUpdates(Handler handler) override { handlers.push_back(std::move(handler)); }
    void push(Acceleration sample) { for (auto& h : handlers) h(sample, std::nullopt); }
    void fail(const QString& error) { for (auto& h : handlers) h(std::nullopt, error); }

    double interval = 0;
    std::vector<Handler> handlers;
};

}  // namespace platform
