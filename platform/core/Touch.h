#pragma once
// One touch as the host delivers it: precise location in the receiving view, force, kind.
#include "Geometry.h"

namespace platform {

enum class TouchType { direct, indirect, stylus };

struct Touch {
    CGPoint preciseLocation;
    double force = 0;
    TouchType type = TouchType::direct;
};

}  // namespace platform
