/*
 * Drives a real picker in a shown window with clicks, drags, set offsets and reloads, then checks
 * which items it reports, where it scrolls and how its cells are drawn. Tests begin with show(),
 * since the picker pointer is null until then. The first layout of a filled picker already reports
 * a selection, so tests that count later reports clear the record first. Scrolling is animated,
 * hence the QTRY checks, which run the event loop until the value arrives or time runs out.
 */
#include "picker/CollectionPickerView.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Builds a new cell for every request. The count is public so that a test can shrink the data in
// place and then call reloadData().
class Items : public CollectionViewDataSource {
public:
    explicit Items(int count) : count(count) {}
    int numberOfItemsInSection(CollectionView&, int) override { return count; }
    std::unique_ptr<CollectionViewCell> cellForItem(CollectionView&, int index) override
    {
        auto cell = std::make_unique<CollectionPickerViewCell>();
        cell->label()->setText(QString("Item %1").arg(index));
        return cell;
    }
    int count;
};

class RecordingDelegate : public CollectionViewDelegate {
public:
    void didSelectItem(CollectionView&, int index) override { selected.push_back(index); }
    void didHighlightItem(CollectionView&, int index) override { highlighted.push_back(index); }
    void scrollViewDidEndDragging(ScrollView&, bool) override { ++endedDragging; }
    std::vector<int> selected;
    std::vector<int> highlighted;
    int endedDragging = 0;
};

// A horizontal picker 375 × 100 with cells 140 long, 15 apart.
struct PickerFixture : ::testing::Test {
    // Returns void because ASSERT_TRUE needs that. The delegate is set before the window appears,
    // so reports from the first layout are recorded too.
    void show(int count)
    {
        items = std::make_shared<Items>(count);
        picker = new CollectionPickerView(QRect(0, 0, 375, 100), &window);
        picker->cellSize = 140;
        picker->cellSpacing = 15;
        picker->setDataSource(items);
        picker->setDelegate(delegate);
        window.resize(375, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        picker->layoutIfNeeded();
        QCoreApplication::processEvents();
    }
    // Where item `index` is drawn now, in the collection view's coordinates.
    QPoint drawnCenter(int index)
    {
        CollectionView* view = picker->collectionView();
        const LayoutAttributes attributes = picker->collectionViewLayout().layoutAttributesForItem(index);
        // The transform has its origin at the cell's own centre, so (0, 0) maps to where that
        // centre is drawn. toPoint() rounds, which turns 187.5 into 188.
        return view->cellTransform(attributes).map(QPointF(0, 0)).toPoint();
    }
    double offset() const { return picker->collectionView()->contentOffset().x(); }

    QWidget window;
    CollectionPickerView* picker = nullptr;
    std::shared_ptr<Items> items;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

} // namespace

TEST_F(PickerFixture, LayoutCentresTheSelectionAndReportsItTwice)
{
    show(10);
    EXPECT_EQ(delegate->selected, (std::vector<int>{0, 0}));
    // Item 0 has its centre at 152.5 + 70 = 222.5 and the view's middle is 375 / 2 = 187.5, so
    // centring it takes an offset of 35. Each further item adds 140 + 15 = 155, giving 190 and
    // 345.
    EXPECT_DOUBLE_EQ(offset(), 35);
    EXPECT_DOUBLE_EQ(picker->centeredOffset(1), 190);
    EXPECT_DOUBLE_EQ(picker->centeredOffset(2), 345);
    const QRectF first = picker->collectionViewLayout().itemFrames().front();
    EXPECT_EQ(first, QRectF(152.5, 0, 140, 100));
    EXPECT_EQ(drawnCenter(0), QPoint(188, 50)) << "the selected cell sits in the middle";
}

TEST_F(PickerFixture, TapSelectsScrollsToTheMiddleAndTellsTheCallerOnce)
{
    show(10);
    delegate->selected.clear();
    // Taken before the click, because the scroll that follows moves the drawn cells.
    const QPoint target = drawnCenter(1);
    EXPECT_GT(target.x(), 300);
    QTest::mouseClick(picker->collectionView(), Qt::LeftButton, {}, target);
    EXPECT_EQ(delegate->selected, std::vector<int>{1});
    EXPECT_EQ(delegate->highlighted, std::vector<int>{1}) << "other messages reach the caller";
    EXPECT_EQ(picker->selectedIndex(), 1);
    QTRY_COMPARE(offset(), 190.0);
    // The offset may be reached before the last events are handled; this extra time lets a second
    // report show up if there is one.
    QTest::qWait(50);
    EXPECT_EQ(delegate->selected, std::vector<int>{1}) << "the scroll animation selects nothing more";
    EXPECT_EQ(drawnCenter(1), QPoint(188, 50));
    EXPECT_TRUE(picker->collectionView()->cellForItem(1)->isSelected());
    EXPECT_FALSE(picker->collectionView()->cellForItem(0)->isSelected());
}

TEST_F(PickerFixture, ReleasedDragSnapsToTheNearestItem)
{
    show(10);
    CollectionView* view = picker->collectionView();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(300, 50));
    for (int x = 290; x >= 100; x -= 10) {
        QTest::mouseMove(view, QPoint(x, 50));
        QTest::qWait(15);
    }
    QTest::qWait(150); // rest before letting go, so the drag ends without a fling
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_EQ(delegate->endedDragging, 1);
    QTRY_VERIFY(!view->isDecelerating() && view->scroller()->state() == QScroller::Inactive);
    ASSERT_FALSE(delegate->selected.empty());
    // The record still holds the two zeros from the first layout, so an index of at least 1 shows
    // that the drag brought a new report.
    const int chosen = delegate->selected.back();
    EXPECT_EQ(picker->selectedIndex(), chosen);
    EXPECT_GE(chosen, 1);
    QTRY_COMPARE(offset(), picker->centeredOffset(chosen));
}

TEST_F(PickerFixture, SnapChoosesByTheCentredOffsets)
{
    show(10);
    CollectionView* view = picker->collectionView();
    struct Case {
        const char* label;
        double offset;
        int expected;
    };
    // The centred offsets are 35, 190, 345, 500 and 655. Offset 100 is 65 past item 0, less than
    // half a cell (70), and stays with it. Offset 105 is exactly 70 past and goes to item 1,
    // although 35 is still closer than 190.
    const Case cases[] = {{"offset 100", 100, 0}, {"offset 105", 105, 1}, {"offset 600", 600, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        view->setContentOffset(QPointF(c.offset, 0));
        picker->snap();
        EXPECT_EQ(picker->selectedIndex(), c.expected);
        QTRY_COMPARE(offset(), picker->centeredOffset(c.expected));
    }
}

TEST_F(PickerFixture, FlatSnapTakesTheItemUnderTheMiddle)
{
    show(10);
    picker->setIsFlat(true);
    picker->layoutIfNeeded();
    CollectionView* view = picker->collectionView();
    // Items are 140 wide, 15 apart, the first from 152.5; the middle is offset + 187.5.
    struct Case {
        const char* label;
        double offset;
        int expected;
    };
    // Item 0 spans 152.5 to 292.5 and item 1 starts at 307.5. Offset 100 puts the middle at 287.5,
    // inside item 0, while 110 puts it at 297.5, in the gap. The gap case expects 4 because the
    // case before it selected item 4, so the order matters.
    const Case cases[] = {
        {"middle over item 0", 100, 0},
        {"middle over item 1", 130, 1},
        {"middle over item 4", 600, 4},
        {"middle in a gap: the selection stays", 110, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        view->setContentOffset(QPointF(c.offset, 0));
        picker->snap();
        EXPECT_EQ(picker->selectedIndex(), c.expected);
        QTRY_COMPARE(offset(), picker->centeredOffset(c.expected));
    }
}

TEST_F(PickerFixture, CellsBeyondAQuarterTurnAreHidden)
{
    show(10);
    auto& layout = picker->collectionViewLayout();
    EXPECT_EQ(layout.layoutAttributesForElementsInRect(QRectF(0, 0, 1, 1)).size(), 10u) << "every item, any rect";
    // The angle is the distance from the middle over half the width: 155 / 187.5 = 0.83, while 310
    // / 187.5 = 1.65 is more than π/2 = 1.57.
    EXPECT_EQ(layout.layoutAttributesForItem(0).alpha, 1);
    EXPECT_EQ(layout.layoutAttributesForItem(1).alpha, 1); // 155 from the middle: 0.83 rad
    EXPECT_EQ(layout.layoutAttributesForItem(2).alpha, 0); // 310 from the middle: past π/2
    picker->setIsFlat(true);
    EXPECT_EQ(layout.layoutAttributesForItem(2).alpha, 1);
    EXPECT_TRUE(layout.layoutAttributesForItem(2).transform3D.isIdentity());
}

TEST_F(PickerFixture, MaskAndPerspectiveFollowTheirProperties)
{
    show(3);
    CollectionView* view = picker->collectionView();
    ASSERT_NE(view->mask(), nullptr);
    EXPECT_EQ(view->mask()->locations, (std::vector<double>{0, 0.33, 0.66, 1}));
    EXPECT_EQ(view->mask()->endPoint, QPointF(1, 0));
    EXPECT_EQ(view->mask()->frame, view->bounds());
    picker->setMaskDisabled(true);
    EXPECT_EQ(view->mask(), nullptr);
    picker->setMaskDisabled(false);
    ASSERT_NE(view->mask(), nullptr);

    // Row 3, column 2 feeds z into w, so w = 1 - z / 2000, which is what creates the perspective.
    EXPECT_FLOAT_EQ(view->sublayerTransform()(3, 2), -1.0f / 2000);
    picker->setViewDepth(0);
    EXPECT_TRUE(view->sublayerTransform().isIdentity());

    // Scrolling keeps the mask over the visible area.
    view->setContentOffset(QPointF(120, 0));
    EXPECT_EQ(view->mask()->frame, view->bounds());
}

TEST_F(PickerFixture, EmptyPickerNeverSelects)
{
    show(0);
    QTest::mouseClick(picker->collectionView(), Qt::LeftButton, {}, QPoint(187, 50));
    picker->reloadData();
    picker->snap();
    // The record is not cleared after show(), so this covers the first layout without items as
    // well.
    EXPECT_TRUE(delegate->selected.empty());
}

TEST_F(PickerFixture, SelectionSurvivesReloadAndShrinkingData)
{
    show(10);
    picker->selectItem(7, false);
    delegate->selected.clear();
    picker->reloadData();
    // A reload reports the kept selection once more, even though it did not change.
    EXPECT_EQ(delegate->selected, std::vector<int>{7});
    items->count = 3;
    picker->reloadData();
    EXPECT_EQ(picker->selectedIndex(), 2) << "a selection past the end moves to the last item";
}
