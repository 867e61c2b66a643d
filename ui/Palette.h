#pragma once
// The drawing screen's colours, defined once: the accent, the muted grey and the system
// greys that the panels use.
#include <QColor>

namespace inkvale::palette {

inline QColor accent() { return QColor(253, 111, 113); }
inline QColor mutedGrey() { return QColor(151, 151, 151); }
inline QColor systemGray3() { return QColor(199, 199, 204); }
inline QColor systemGray4() { return QColor(209, 209, 214); }
inline QColor systemGray6() { return QColor(242, 242, 247); }
inline QColor destructive() { return QColor(255, 59, 48); }
inline QColor separator() { return QColor(60, 60, 67, 74); }

}  // namespace inkvale::palette
