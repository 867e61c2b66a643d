/*
 * Checks a live LiveFaderView: which events drags and taps send, when the fill is laid out, and
 * which colours each state shows. The fixture's fader covers 0.1 to 1.0 over 200 points, so a
 * touch at x gives 0.1 + 0.9 × x / 200. Touch input is clamped to the range, but values set from
 * code are kept as they are. Colours change at once, while the fill's frame waits for layout.
 */
#include "fader/LiveFaderView.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// A horizontal fader 200 × 40 with range [0.1, 1.0], shown in its own window.
struct FaderFixture : ::testing::Test {
    void SetUp() override
    {
        window.resize(260, 80);
        // The window owns the fader, so the fixture has nothing to delete.
        fader = new LiveFaderView(QRect(30, 20, 200, 40), &window);
        fader->setMinValue(0.1);
        fader->setMaxValue(1.0);
        fader->setDirection(ControlDirection::horizontal);
        fader->setStyle(ControlStyle::fromBottom);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Plays the same four points through touch or mouse, so both kinds of input can be held to the
    // same counts.
    void drag(bool useTouch)
    {
        const QPoint points[] = {{20, 20}, {40, 20}, {60, 20}, {80, 20}};
        if (useTouch) {
            // Static, so later touch drags reuse the one device instead of creating another.
            static QPointingDevice* device = QTest::createTouchDevice();
            QTest::touchEvent(fader, device).press(0, points[0]);
            for (size_t i = 1; i < std::size(points); ++i)
                QTest::touchEvent(fader, device).move(0, points[i]);
            QTest::touchEvent(fader, device).release(0, points[3]);
        } else {
            QTest::mousePress(fader, Qt::LeftButton, {}, points[0]);
            for (size_t i = 1; i < std::size(points); ++i)
                QTest::mouseMove(fader, points[i]);
            QTest::mouseRelease(fader, Qt::LeftButton, {}, points[3]);
        }
    }
    QWidget window;
    LiveFaderView* fader = nullptr;
};

} // namespace

TEST_F(FaderFixture, DragSendsEventsByContinuity)
{
    struct Case {
        const char* label;
        bool continuous;
        bool touch;
        int events;
    };
    // Three movements and a release: the pan begins, changes twice and ends.
    const Case cases[] = {
        {"continuous, mouse", true, false, 4},
        {"continuous, touch", true, true, 4},
        {"end only, mouse", false, false, 1},
        {"end only, touch", false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fader->setContinuous(c.continuous);
        // Set before the spy exists, so only the drag is counted, and far from the 0.46 where the
        // drag ends, so a drag that did nothing would fail.
        fader->setValue(0.9);
        QSignalSpy spy(fader, &Control::valueChanged);
        std::vector<double> reported;
        auto connection = QObject::connect(fader, &Control::valueChanged, [&] { reported.push_back(fader->value()); });
        drag(c.touch);
        // The lambda refers to a vector that ends with this loop pass, while the fader lives on
        // into the next one.
        QObject::disconnect(connection);
        EXPECT_EQ(spy.count(), c.events);
        EXPECT_NEAR(fader->value(), 0.1 + 80 * 0.9 / 200, 1e-12);
        if (c.continuous) { // the first report already carries the new position
            // The first report comes with the first movement, at x 40, and carries 0.28; the press
            // point would have given 0.19.
            EXPECT_NEAR(reported.front(), 0.1 + 40 * 0.9 / 200, 1e-12);
        }
    }
}

TEST_F(FaderFixture, TapSetsValueAndSendsOnceInBothModes)
{
    for (bool continuous : {true, false}) {
        SCOPED_TRACE(continuous ? "continuous" : "end only");
        fader->setContinuous(continuous);
        // Starts each mode from the minimum, so the tap at the middle is a change both times.
        fader->setValue(0.1);
        QSignalSpy spy(fader, &Control::valueChanged);
        QTest::mouseClick(fader, Qt::LeftButton, {}, QPoint(100, 10));
        EXPECT_EQ(spy.count(), 1);
        EXPECT_NEAR(fader->value(), 0.55, 1e-12);
    }
}

TEST_F(FaderFixture, DragPastTheEndsClamps)
{
    QTest::mousePress(fader, Qt::LeftButton, {}, QPoint(100, 20));
    // Both clamps are checked in one unbroken drag: leaving one end must not stop the fader from
    // following to the other.
    QTest::mouseMove(fader, QPoint(-20, 20));
    EXPECT_DOUBLE_EQ(fader->value(), 0.1);
    QTest::mouseMove(fader, QPoint(250, 20));
    EXPECT_DOUBLE_EQ(fader->value(), 1.0);
    QTest::mouseRelease(fader, Qt::LeftButton, {}, QPoint(250, 20));
}

TEST_F(FaderFixture, FillFollowsValueAtLayoutWithoutClamping)
{
    fader->setMinValue(0);
    fader->setValue(0.25);
    fader->layoutIfNeeded();
    EXPECT_EQ(fader->faderLayer().frame, QRectF(0, 0, 50, 40));
    fader->setValue(1.5);
    EXPECT_EQ(fader->faderLayer().frame, QRectF(0, 0, 50, 40)) << "layout is deferred";
    // Runs the event loop so the pending layout takes place. The fill then measures 1.5 × 200 =
    // 300, wider than the fader itself.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(fader->faderLayer().frame, QRectF(0, 0, 300, 40));
    EXPECT_DOUBLE_EQ(fader->value(), 1.5);
}

TEST_F(FaderFixture, FadersThatAreNotSquareMeasureAlongTheirDirection)
{
    // Horizontal faders follow their width, vertical ones their height (top is the maximum).
    struct Row { const char* label; ControlDirection direction; QSize size; QPoint tap; double value; QRectF fill; };
    // Tap values use the range from 0.1: y 50 of 200 is 0.75 from the bottom, so 0.1 + 0.9 × 0.75
    // = 0.775. Fills use value 0.25 with the minimum at 0: a height of 120 gives 30, starting at y
    // 90.
    const Row rows[] = {
        {"horizontal 200 × 40", ControlDirection::horizontal, {200, 40}, {50, 20}, 0.325, {0, 0, 50, 40}},
        {"vertical 40 × 200", ControlDirection::vertical, {40, 200}, {20, 50}, 0.775, {0, 150, 40, 50}},
        {"vertical 30 × 120", ControlDirection::vertical, {30, 120}, {15, 90}, 0.325, {0, 90, 30, 30}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        fader->setDirection(row.direction);
        fader->setGeometry(QRect(QPoint(10, 10), row.size));
        window.resize(row.size + QSize(20, 20));
        QTest::mouseClick(fader, Qt::LeftButton, {}, row.tap);
        EXPECT_NEAR(fader->value(), row.value, 1e-12);
        fader->setMinValue(0);
        fader->setValue(0.25);
        fader->layoutIfNeeded();
        EXPECT_EQ(fader->faderLayer().frame, row.fill);
        // Puts the minimum back, because the next row's tap value depends on it.
        fader->setMinValue(0.1);
    }
}

TEST(LiveFaderView, ColorsByState)
{
    const QColor track(1, 2, 3), fill(4, 5, 6), hiTrack(7, 8, 9), hiFill(10, 11, 12);
    LiveFaderView fader;
    // Both colours are optional, and an empty one means that none has been applied.
    EXPECT_FALSE(fader.backgroundColor()) << "creation applies no colours";
    EXPECT_FALSE(fader.faderLayer().backgroundColor);

    fader.setFaderEnabledBackgroundColor(track);
    fader.setFaderEnabledForegroundColor(fill);
    EXPECT_EQ(fader.backgroundColor(), track);
    EXPECT_EQ(fader.faderLayer().backgroundColor, fill);

    fader.setHighlighted(true);
    EXPECT_EQ(fader.backgroundColor(), track) << "no highlighted colours: enabled ones stay";
    EXPECT_EQ(fader.faderLayer().backgroundColor, fill);
    // Set while the fader is highlighted, so the new colours must show at once without another
    // change of state.
    fader.setFaderHighlightedBackgroundColor(hiTrack);
    fader.setFaderHighlightedForegroundColor(hiFill);
    EXPECT_EQ(fader.backgroundColor(), hiTrack);
    EXPECT_EQ(fader.faderLayer().backgroundColor, hiFill);
    fader.setHighlighted(false);

    fader.setEnabled(false);
    // The disabled state has colours of its own from the start: a light grey track and a blue
    // fill.
    EXPECT_EQ(fader.backgroundColor(), QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3));
    EXPECT_EQ(fader.faderLayer().backgroundColor, QColor::fromRgbF(0, 0, 1));
    // Clearing the disabled colours leaves none at all; unlike the highlighted state, this one
    // does not fall back to the enabled colours.
    fader.setFaderDisabledBackgroundColor(std::nullopt);
    fader.setFaderDisabledForegroundColor(std::nullopt);
    EXPECT_FALSE(fader.backgroundColor());
    EXPECT_FALSE(fader.faderLayer().backgroundColor);
    fader.setEnabled(true);
    EXPECT_EQ(fader.backgroundColor(), track);
}

TEST_F(FaderFixture, PressHighlightsUntilRelease)
{
    fader->setFaderHighlightedForegroundColor(QColor(Qt::green));
    QTest::mousePress(fader, Qt::LeftButton, {}, QPoint(50, 20));
    // The highlight comes with the press itself, before any movement has begun a drag.
    EXPECT_TRUE(fader->isHighlighted());
    EXPECT_EQ(fader->faderLayer().backgroundColor, QColor(Qt::green));
    QTest::mouseRelease(fader, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_FALSE(fader->isHighlighted());
}
