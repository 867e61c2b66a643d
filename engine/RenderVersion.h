#pragma once
// The version of how the engine turns a record into pixels. A picture kept across runs (the
// screen picture kept beside a drawing) is shown only when it was made under this version;
// any other one is ignored and the drawing redrawn.
//
// Bump it whenever what a redraw paints changes: how dots are made (LineStrip's spacing, sizes,
// alpha correction and angles, a brush's segments), a shader of the library in resources/, a
// blend state, or how stamps are printed.
#include <cstdint>

inline constexpr uint32_t kRenderVersion = 1;
