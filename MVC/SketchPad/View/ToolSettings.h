#pragma once
// What each tool of the brush bar paints with: its own size, opacity and colour (the eraser
// has no colour), kept across restarts in the application's settings under
// "tools/<tool>/size", ".../opacity" and ".../colour" ("#RRGGBB"). A value that is missing or
// does not read is the tool's default.
#include "ApplyBrush.h"

#include <QString>

struct ToolSetting {
    double size = 5;
    double opacity = 1;
    platform::Color colour = platform::Color::black();
};

namespace toolsettings {

inline constexpr const char* kSettingsGroup = "tools";
// The sizes and opacities a tool can be given by keys or by the kept settings.
inline constexpr double kMinSize = 1, kMaxSize = 100;
inline constexpr double kMinOpacity = 0.1, kMaxOpacity = 1;
inline constexpr double kOpacityStep = 0.1;

// "pencil", "crayon", "pen", "brush", "eraser", "shape".
QString toolName(BrushSelectionType type);
// The tool's kept setting, or its defaults.
ToolSetting kept(BrushSelectionType type);
// Keeps the setting for the tool (not the eraser's colour; nothing for shapes).
void keep(BrushSelectionType type, const ToolSetting& setting);

// The next size up or down in a row of steps that grow with the size (1, 2, 3, 4, 5, 6, 8,
// 10, 12, 15, 20 … 100), within kMinSize…kMaxSize.
double largerSize(double size);
double smallerSize(double size);
// One step of kOpacityStep up or down, within kMinOpacity…kMaxOpacity.
double moreOpaque(double opacity);
double lessOpaque(double opacity);

}  // namespace toolsettings
