#include "Accelerometer.h"

#include <QAccelerometer>
#include <QTimer>

namespace platform {
namespace {

constexpr double kStandardGravity = 9.80665;

class QtAccelerometer final : public Accelerometer {
public:
    void setUpdateInterval(double seconds) override { interval_ = seconds; }

    void startUpdates(Handler handler) override {
        handler_ = std::move(handler);
        sensor_.setDataRate(int(1.0 / std::max(interval_, 0.001)));
        if (!sensor_.connectToBackend() || !sensor_.start()) {
            // Reported once, from the event loop, as a sensor error would be.
            QTimer::singleShot(0, [handler = handler_] {
                if (handler) handler(std::nullopt, QString("No accelerometer is available on this device."));
            });
            return;
        }
        QObject::connect(&sensor_, &QAccelerometer::readingChanged, [this] {
            const QAccelerometerReading* reading = sensor_.reading();
            if (!reading || !handler_) return;
            // Qt reports the force that holds the device up, in m/s²; we report gravity in g.
            handler_(Acceleration{-reading->x() / kStandardGravity, -reading->y() / kStandardGravity,
                                  -reading->z() / kStandardGravity},
                     std::nullopt);
        });
        QObject::connect(&sensor_, &QSensor::sensorError, [this](int code) {
            if (handler_) handler_(std::nullopt, QString("Accelerometer error %1").arg(code));
        });
    }

private:
    QAccelerometer sensor_;
    double interval_ = 0.2;
    Handler handler_;
};

}  // namespace

std::unique_ptr<Accelerometer> makeDeviceAccelerometer() { return std::make_unique<QtAccelerometer>(); }

}  // namespace platform
