#pragma once
// The colour panel's presets: entry 0 is clear (it sits behind the picker cell's icon), the
// other 131 are opaque colours given as 8-bit RGB.
#include <QColor>

#include <vector>

std::vector<QColor> colorPalette();
