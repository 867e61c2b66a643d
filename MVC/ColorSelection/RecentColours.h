#pragma once
// The colours that painted the last strokes: newest first, each once, at most kLimit, kept
// across restarts in the application's settings as "#RRGGBB" names.
#include <QColor>

#include <vector>

namespace recentcolours {

inline constexpr int kLimit = 8;
inline constexpr const char* kSettingsKey = "recentColours";

// The kept colours, newest first (names that do not read as a colour are skipped).
std::vector<QColor> colours();
// Puts the colour first (its alpha is not kept), drops its earlier place and the oldest
// beyond kLimit, and keeps the list.
void remember(const QColor& colour);
// The name a swatch of this colour carries: "#RRGGBB", upper case.
QString name(const QColor& colour);

}  // namespace recentcolours
