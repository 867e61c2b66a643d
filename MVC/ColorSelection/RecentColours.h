#pragma once
// The colours that painted the last strokes: newest first, each once, at most kLimit, kept
// across restarts in the application's settings as "#RRGGBB" names. A stroke's end only
// updates the list in memory; the settings are written once a while later (and at quitting).
#include <QColor>

#include <vector>

namespace recentcolours {

inline constexpr int kLimit = 8;
inline constexpr const char* kSettingsKey = "recentColours";
inline constexpr int kWriteDelayMilliseconds = 2000;  // after the first change not yet written

// The kept colours, newest first (names that do not read as a colour are skipped).
std::vector<QColor> colours();
// Puts the colour first (its alpha is not kept), drops its earlier place and the oldest
// beyond kLimit; the settings follow within kWriteDelayMilliseconds. GUI thread.
void remember(const QColor& colour);
// Writes a list not yet in the settings now.
void flush();
// The name a swatch of this colour carries: "#RRGGBB", upper case.
QString name(const QColor& colour);

}  // namespace recentcolours
