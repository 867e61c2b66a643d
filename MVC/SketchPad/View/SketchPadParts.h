#pragma once
// Measures and helpers the drawing screen's root view shares among its files (the bars, the
// drawer, the shapes): sizes in points.
#include <QHBoxLayout>

namespace sketchpad::parts {

inline constexpr int kTopBarHeight = 64;
inline constexpr int kTopBarMargin = 12;
inline constexpr int kDrawerHandleHeight = 28;
inline constexpr int kDrawerSideInset = 12;
inline constexpr int kButtonSlot = 72;  // the widest a bar button grows
inline constexpr int kFitGap = 12;      // between a fitted paper and the bars
// The drawer's shown part when open tucks this far under the brush bar: bar height ÷ 5;
// closed, bar height ÷ 1.5 (so the handle stays in sight).
inline constexpr double kOpenedDivisor = -5, kVisibleDivisor = -1.5;

// A row with no margins and `spacing` between its items.
inline QHBoxLayout* rowLayout(QWidget* row, int spacing) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace sketchpad::parts
