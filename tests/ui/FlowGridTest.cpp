// The flow layout's arithmetic: items per line, the spare room spread between them, lines
// along the scroll direction and the content size. The grid in a window: a reload from a
// cell's own click, and scrolls one after another.
#include "ui/FlowGrid.h"
#include "../support/PersonInput.h"
#include "../support/QtTestApp.h"

#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>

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

// Twelve 100-point cells in one sideways line, in a 300-point window; a click on a cell
// makes every cell again (as a tab row does when its choice changes).
class FlowGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtTestApp(false);
        window = std::make_unique<QWidget>();
        window->resize(300, 100);
        grid = new FlowGrid(window.get());
        grid->setGeometry(window->rect());
        grid->setDataSource({
            [] { return 12; },
            [](int i, QWidget* parent) {
                auto* cell = new QPushButton(QString::number(i), parent);
                cell->setAccessibleName(QString("Item %1").arg(i));
                return static_cast<QAbstractButton*>(cell);
            },
            [](QSizeF) { return FlowLayoutParameters{FlowDirection::horizontal, {100, 100}, 0, 0, {}}; },
            [this](int) { grid->reloadData(); },
        });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());
    }
    QScrollBar* bar() const { return grid->horizontalScrollBar(); }

    std::unique_ptr<QWidget> window;
    FlowGrid* grid = nullptr;
};

TEST_F(FlowGridTest, AReloadFromACellsClickKeepsTheKeyboardOnItsItemAndTheGridWhereItWas) {
    person::click(grid->cellForItem(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), grid->cellForItem(1));
    EXPECT_EQ(bar()->value(), 0) << "the grid stays where the click was";
}

TEST_F(FlowGridTest, AScrollAfterAFinishedOneRunsToo) {
    grid->selectItem(11, true, FlowGrid::ScrollPosition::left);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar()->value() == bar()->maximum(); }, 2000));
    QTest::qWait(100);  // the finished scroll has been put away
    grid->selectItem(0, true, FlowGrid::ScrollPosition::left);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar()->value() == 0; }, 2000));
    grid->selectItem(5, true, FlowGrid::ScrollPosition::left);
    grid->selectItem(6, true, FlowGrid::ScrollPosition::left);  // takes over the running one
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar()->value() == 600; }, 2000));
    QTest::qWait(300);
    EXPECT_EQ(bar()->value(), 600);
}

}  // namespace
