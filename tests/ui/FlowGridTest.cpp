// The flow layout's arithmetic: items per line, the spare room spread between them, lines
// along the scroll direction and the content size.
#include "ui/FlowGrid.h"

#include <gtest/gtest.h>

namespace {

using namespace inkvale;

TEST(FlowLayout, FillsLinesAcrossAndStacksThemAlong) {
    struct Row {
        const char* label;
        FlowLayoutParameters layout;
        QSizeF viewport;
        int count;
        QRectF lastFrame;
        QSizeF content;
    };
    const Row rows[] = {
        {"colour grid: four a row, no spacing", {FlowDirection::vertical, {60, 50}, 0, 0, {}}, {240, 200}, 132,
         QRectF(180, 32 * 50, 60, 50), {240, 33 * 50}},
        {"tabs: one sideways line between insets", {FlowDirection::horizontal, {100, 32}, 0, 0, {0, 16, 0, 16}}, {300, 64}, 5,
         QRectF(400, 16, 100, 32), {500, 64}},
        {"thumbnails: two to a column, 10 apart", {FlowDirection::horizontal, {100, 95}, 10, 10, {}}, {300, 210}, 7,
         QRectF(330, 0, 100, 95), {430, 210}},
        {"spare room goes between items", {FlowDirection::vertical, {50, 50}, 10, 10, {}}, {200, 100}, 3,
         QRectF(150, 0, 50, 50), {200, 50}},
        {"an item wider than the view still gets a line", {FlowDirection::vertical, {300, 40}, 0, 5, {}}, {200, 100}, 2,
         QRectF(0, 45, 300, 40), {200, 85}},
        {"nothing to show", {FlowDirection::vertical, {50, 50}, 0, 0, {}}, {200, 100}, 0, QRectF(), {200, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const FlowFrames frames = flowLayout(row.layout, row.viewport, row.count);
        ASSERT_EQ(int(frames.frames.size()), row.count);
        if (row.count > 0) {
            EXPECT_EQ(frames.frames.back(), row.lastFrame);
        }
        EXPECT_EQ(frames.contentSize, row.content);
    }
}

}  // namespace
