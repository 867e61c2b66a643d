#pragma once
// The faces of the text stamp's font picker, in the order the picker shows them.
#include "ui/Fonts.h"

#include <span>

namespace inkvale {

std::span<const BundleFont> textStampFonts();

}  // namespace inkvale
