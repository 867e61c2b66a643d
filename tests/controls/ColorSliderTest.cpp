/*
 * Sends mouse and touch input to a real ColorSlider and checks the events, the colour, the haptics
 * and the preview bubble that result. A press on the bar picks a colour by position; once the drag
 * leaves the bar, the container acts as a pad for saturation and brightness with the hue held. The
 * fixture logs control events in order and empties the haptics recorder after the first layout.
 * The last test builds its own widget tree, because the bubble is a child of the window and has to
 * be kept over its slider by hand.
 */
#include "colorslider/ColorSlider.h"

#include "testing/RecordingHaptics.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;
using Event = Control::Event;

namespace {

// A horizontal slider 300 × 20 at (50, 40) in a 400 × 100 container, with a bubble above.
struct SliderFixture : ::testing::Test {
    void SetUp() override
    {
        previousHaptics = setDefaultHaptics(haptics);
        container.resize(400, 100);
        // The container owns the slider, so the fixture keeps a plain pointer and deletes nothing.
        slider = new ColorSlider(Orientation::horizontal, DefaultPreviewView::Side::top, &container);
        slider->setGeometry(50, 40, 300, 20);
        // Connected before showing and not cleared afterwards, so tests that compare the full list
        // also prove that showing and layout send nothing.
        QObject::connect(slider, &Control::actionSent, [this](Event e) { events.push_back(e); });
        container.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));
        slider->layoutIfNeeded();
        haptics->calls.clear();
    }
    void TearDown() override { setDefaultHaptics(previousHaptics); }

    // The cast is unchecked and holds as long as the fixture's slider uses the default preview.
    DefaultPreviewView* bubble() const { return static_cast<DefaultPreviewView*>(slider->previewView()); }

    std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
    std::shared_ptr<Haptics> previousHaptics;
    QWidget container;
    ColorSlider* slider = nullptr;
    std::vector<Event> events;
};

// Compares with a small tolerance because the components come out of interpolation.
void expectColor(const HSBColor& got, const HSBColor& expected)
{
    EXPECT_NEAR(got.hue, expected.hue, 1e-9);
    EXPECT_NEAR(got.saturation, expected.saturation, 1e-9);
    EXPECT_NEAR(got.brightness, expected.brightness, 1e-9);
}

} // namespace

TEST_F(SliderFixture, DragAlongTheBarSendsEventsInOrder)
{
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(events, (std::vector<Event>{Event::touchDown, Event::valueChanged}));
    // 150 / 300 = 0.5, which is exactly the hue 0.5 stop.
    expectColor(slider->internalColor(), {0.5, 1, 1});
    EXPECT_EQ(bubble()->lastState(), PreviewState::active);
    EXPECT_EQ(bubble()->center(), QPointF(150, 10));

    QTest::mouseMove(slider, QPoint(160, 12));
    QTest::mouseMove(slider, QPoint(22, 12));
    EXPECT_EQ(events.size(), 4u) << "one value-changed per movement";
    // The touch is at y 12, but the bubble keeps to the bar's middle line, y 10.
    EXPECT_EQ(bubble()->center(), QPointF(22, 10)) << "the bubble follows along the bar";
    events.clear();

    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(22, 12));
    // The release is at the last moved position and brings no further value-changed.
    EXPECT_EQ(events, (std::vector<Event>{Event::touchUpInside}));
    EXPECT_EQ(bubble()->lastState(), PreviewState::inactive);
    EXPECT_EQ(haptics->calls, std::vector<std::string>{}) << "active to inactive gives no impact";
}

TEST_F(SliderFixture, BarColoursAtTheWorkedPoints)
{
    struct Case {
        const char* label;
        int x;
        HSBColor expected;
    };
    // Position is x / 300. The right end uses 300, one past the last pixel, to reach exactly 1.
    // For x 22 the position is 0.0733, and divided by the white band's 0.157 that gives saturation
    // 0.467.
    const Case cases[] = {
        {"left end is white", 0, HSBColor::white},
        {"right end shows black", 300, {0.99, 1, 0}},
        {"middle is hue 0.5", 150, {0.5, 1, 1}},
        {"white band", 22, {0.01, (22.0 / 300) / 0.157, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(c.x, 10));
        expectColor(slider->internalColor(), c.expected);
    }
}

TEST_F(SliderFixture, PaintedBarShowsTheGradient)
{
    // What a person sees along the bar's centre line: white, then the hues, then black.
    const QImage bar = slider->grab().toImage();
    // The grabbed image is in device pixels, so the logical sample points are scaled by this
    // ratio.
    const double ratio = bar.devicePixelRatio();
    struct Case {
        const char* label;
        int x;
        QColor expected;
        int tolerance;
    };
    // The end samples lie 3 pixels inside the bar, where the gradient has already moved on: 0.01 /
    // 0.157 is about 6 %, or 16 of 255 levels. The tolerances leave room for that.
    const Case cases[] = {
        {"left end is white", 3, Qt::white, 24},
        {"middle is cyan (hue 0.5)", 150, QColor(0, 255, 255), 10},
        {"right end is black", 297, Qt::black, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QColor got = bar.pixelColor(int(c.x * ratio), int(10 * ratio));
        EXPECT_NEAR(got.red(), c.expected.red(), c.tolerance);
        EXPECT_NEAR(got.green(), c.expected.green(), c.tolerance);
        EXPECT_NEAR(got.blue(), c.expected.blue(), c.tolerance);
    }
}

TEST_F(SliderFixture, DraggingOffTheBarUsesTheContainerAsAPad)
{
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(150, 10));
    // Container point (100, 10): x 0.25 → brightness, height 0.9 from the bottom → saturation.
    QTest::mouseMove(slider, QPoint(50, -30));
    // Hue 0.5 is left over from the press; the pad sets just the other two components.
    expectColor(slider->internalColor(), {0.5, 0.9, 0.25});
    EXPECT_EQ(bubble()->lastState(), PreviewState::activeFixed);
    EXPECT_EQ(bubble()->center(), QPointF(150, 10)) << "the bubble stays put outside";
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(50, -30));
    EXPECT_EQ(events.back(), Event::touchUpOutside);
    // A press and a release on the bar give no impact, as the plain drag shows, so these two come
    // from leaving the bar and from lifting outside it.
    EXPECT_EQ(haptics->calls, (std::vector<std::string>{"impact medium", "impact light"}));
}

TEST_F(SliderFixture, AGreyStaysGreyOffTheBar)
{
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(0, 10)); // white: saturation 0
    // This is container point (300, 5). Its height would give saturation 0.95, but a colour
    // without saturation has no meaningful hue to bring back, so only brightness moves.
    QTest::mouseMove(slider, QPoint(250, -35));
    const HSBColor c = slider->internalColor();
    EXPECT_EQ(c.saturation, 0);
    EXPECT_NEAR(c.brightness, 300.0 / 400, 1e-9);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(250, -35));
}

TEST_F(SliderFixture, TouchAreaReachesPastTheEdges)
{
    struct Case {
        const char* label;
        QPoint inContainer;
        bool tracks;
    };
    // The slider spans x 50..350, y 40..60: its area reaches 10 sideways and 12 up and down.
    const Case cases[] = {
        {"9 left", {41, 50}, true},     {"11 left", {39, 50}, false}, {"9 right", {359, 50}, true},
        {"11 above", {200, 29}, true},  {"13 above", {200, 27}, false}, {"11 below", {200, 71}, true},
        {"13 below", {200, 73}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        events.clear();
        // The press goes to the container, so a point beside the bar reaches the slider only
        // through its enlarged touch area. Lifting there still counts as inside.
        QTest::mousePress(&container, Qt::LeftButton, {}, c.inContainer);
        QTest::mouseRelease(&container, Qt::LeftButton, {}, c.inContainer);
        if (c.tracks)
            EXPECT_EQ(events, (std::vector<Event>{Event::touchDown, Event::valueChanged, Event::touchUpInside}));
        else
            EXPECT_TRUE(events.empty());
    }
    // hitTest takes slider coordinates: x −9 is within the 10 points of reach and −11 is beyond
    // them.
    EXPECT_EQ(slider->hitTest(QPointF(-9, 10)), slider);
    EXPECT_EQ(slider->hitTest(QPointF(-11, 10)), nullptr);
}

TEST_F(SliderFixture, TouchInput)
{
    QPointingDevice* device = QTest::createTouchDevice();
    // QTest sends the touch event when the temporary sequence is destroyed, so each of these
    // statements delivers one event.
    QTest::touchEvent(slider, device).press(0, QPoint(150, 10));
    QTest::touchEvent(slider, device).move(0, QPoint(155, 10));
    QTest::touchEvent(slider, device).release(0, QPoint(155, 10));
    EXPECT_EQ(events, (std::vector<Event>{Event::touchDown, Event::valueChanged, Event::valueChanged,
                                          Event::touchUpInside}));
}

TEST_F(SliderFixture, SetColorFromCodeNotifiesAndPlacesTheBubbleAtLayout)
{
    ColorSlider fresh(Orientation::horizontal, DefaultPreviewView::Side::top, &container);
    fresh.setGeometry(0, 0, 300, 20);
    std::vector<Event> sent;
    QObject::connect(&fresh, &Control::actionSent, [&](Event e) { sent.push_back(e); });
    fresh.setColor(QColor(0, 255, 0));
    EXPECT_EQ(sent, std::vector<Event>{Event::valueChanged});
    fresh.layoutIfNeeded();
    auto* preview = fresh.previewView();
    // Green has hue 1/3, which lies at 0.15 + 0.7 / 3 of the bar, about x 115.
    EXPECT_NEAR(preview->center().x() / 300, 0.3833, 1e-4);
    EXPECT_EQ(preview->boundsSize(), QSizeF(25, 30));

    for (const QColor& grey : {QColor(Qt::white), QColor(Qt::black)}) {
        SCOPED_TRACE(grey.name().toStdString());
        fresh.setColor(grey);
        EXPECT_EQ(fresh.internalColor().hue, 0);
        // Resets the centre to (0, 0), so the y of 10 afterwards shows that layout placed the
        // bubble again.
        preview->setCenter(QPointF());
        fresh.setNeedsLayout();
        fresh.layoutIfNeeded();
        EXPECT_EQ(preview->center(), QPointF(0, 10));
    }
    // An invalid QColor falls back to full red instead of leaving the earlier grey in place.
    fresh.setColor(QColor());
    expectColor(fresh.internalColor(), {0, 1, 1});
}

TEST_F(SliderFixture, BubbleAnimatesFromItsOnScreenState)
{
    bubble()->setOffsetAmount(8);
    bubble()->transition(PreviewState::active);
    // Targets take their final values at once, while the presented values run behind. The bubble
    // sits above the bar, so an offset of 8 becomes a translation of −8 in y.
    EXPECT_EQ(bubble()->targetScale(), 1.2);
    EXPECT_EQ(bubble()->targetTranslation(), QPointF(0, -8));
    EXPECT_EQ(bubble()->targetBorderWidth(), 1);
    // Long enough for the scale to have left 1.0 and short enough not to have reached 1.2; the
    // reversal has to start from such an in-between value.
    QTest::qWait(60);
    const double midway = bubble()->presentedScale();
    EXPECT_GT(midway, 1.0);
    EXPECT_LT(midway, 1.2);
    bubble()->transition(PreviewState::inactive);
    QTest::qWait(5);
    // A reversal that restarted from the target of 1.2 would show up here as a jump.
    EXPECT_LE(bubble()->presentedScale(), midway + 0.05) << "no jump back to the full scale";
    QTRY_COMPARE(bubble()->presentedScale(), 1.0);
    EXPECT_EQ(bubble()->presentedBorderWidth(), 0);
}

TEST_F(SliderFixture, CancelSendsOnlyTouchCancel)
{
    QPointingDevice* device = QTest::createTouchDevice();
    QTest::touchEvent(slider, device).press(0, QPoint(150, 10));
    events.clear();
    QTouchEvent cancel(QEvent::TouchCancel, device);
    // sendEvent delivers before it returns, so the log can be checked without running the event
    // loop.
    QCoreApplication::sendEvent(slider, &cancel);
    EXPECT_EQ(events, std::vector<Event>{Event::touchCancel});
    EXPECT_EQ(bubble()->lastState(), PreviewState::active);
}

// The bubble lives in the window; it must follow the slider when an ancestor moves
// (a popover opening, a sheet sliding), is resized, hides or is moved to another parent.
TEST(ColorSliderBubble, FollowsTheSliderWhenAnAncestorMoves)
{
    QWidget window;
    window.resize(500, 400);
    auto* sheet = new QWidget(&window);
    sheet->setGeometry(20, 300, 400, 200);
    auto* row = new QWidget(sheet);
    row->setGeometry(10, 10, 360, 60);
    auto* slider = new ColorSlider(Orientation::horizontal, DefaultPreviewView::Side::top, row);
    slider->setGeometry(12, 3, 300, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    slider->layoutIfNeeded();
    ColorSliderPreviewing* bubble = slider->previewView();
    // As a child of the window, the bubble is neither moved nor hidden by Qt along with the sheet
    // or the row.
    ASSERT_EQ(bubble->parentWidget(), &window);

    // Where the bubble's frame (in slider coordinates) lands in the window, less the shadow room.
    const auto expectOverSlider = [&] {
        // The bubble's centre is in slider coordinates and its geometry in window coordinates, so
        // one must be mapped. Whole-pixel rounding accounts for the tolerance of 1.
        const QPointF centre = slider->mapTo(&window, bubble->center().toPoint());
        EXPECT_NEAR(bubble->geometry().center().x(), centre.x(), 1.0);
        EXPECT_NEAR(bubble->geometry().center().y(), centre.y(), 1.0);
    };
    expectOverSlider();

    struct Step {
        const char* label;
        std::function<void()> change;
    };
    // Declared after the window, so it is destroyed first and takes the row and slider it has
    // adopted with it.
    QWidget otherParent(&window);
    otherParent.setGeometry(100, 50, 380, 100);
    otherParent.show();
    // The steps build on one another and must run in this order. setParent hides a widget, which
    // is why the row is shown again after its move. The step after that moves an ancestor the
    // slider no longer has.
    const Step steps[] = {
        {"sheet slides up", [&] { sheet->move(20, 120); }},
        {"row moves inside the sheet", [&] { row->move(30, 80); }},
        {"sheet grows", [&] { sheet->setGeometry(0, 100, 480, 250); }},
        {"row moves to another parent", [&] { row->setParent(&otherParent); row->move(5, 5); row->show(); }},
        {"the old sheet moves and must not matter", [&] { sheet->move(0, 0); }},
        {"the new parent moves", [&] { otherParent.move(60, 200); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        step.change();
        // Checked straight after the change with no event loop in between, so the bubble has to
        // follow synchronously.
        expectOverSlider();
        EXPECT_TRUE(bubble->isVisible());
    }

    otherParent.hide();
    EXPECT_FALSE(bubble->isVisible()) << "a hidden panel takes its bubble with it";
    otherParent.show();
    EXPECT_TRUE(bubble->isVisible());
}
