#pragma once
// One touch as the host delivers it: precise location in the receiving view, force, kind.
#include "Geometry.h"

namespace platform {

enum class TouchType { direct, indirect, stylus };

struct Touch {
    CGPoint preciseLocation;
    double force = 0;  // 1 is an average touch; 0 when the device measures none
    TouchType type = TouchType::direct;
};

// The force of a pen pressed as hard as it goes. Brushes raise the force to their pressure
// exponent, so the scale matters: 1 is an average touch, this is the top.
constexpr double kFullPressureForce = 25.0 / 6;  // about 4.17

// A pressure measured from 0 (none) to 1 (full), as most input systems report it, on the force
// scale: linear, so an average touch (force 1) is a little under a quarter of full pressure (0.24).
constexpr double forceFromPressure(double pressure) { return pressure * kFullPressureForce; }

}  // namespace platform
