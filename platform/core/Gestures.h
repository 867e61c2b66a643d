#pragma once
// What a gesture recognizer reports to its handler: state, location in the view (points),
// the number of touches it follows and, for a pinch, its scale since it began.
#include "Geometry.h"

enum class GestureState { possible, began, changed, ended, cancelled, failed };

struct GestureRecognizer {
    GestureState state = GestureState::possible;
    CGPoint location;
    int numberOfTouches = 0;
    double scale = 1;                // pinch: finger distance over the distance at the start
    double rotation = 0;             // rotation: radians turned since the start, clockwise positive
    CGPoint translation;             // pan: movement of the location since the start
    int minimumNumberOfTouches = 1;  // pan only
};
