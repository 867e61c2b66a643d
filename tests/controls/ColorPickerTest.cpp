/*
 * Drives a real ColorPicker in a shown window with synthetic mouse input and checks what it lays
 * out, draws, reports and ticks. The tests share a fixture that swaps in a recording Haptics, sets
 * the colour before the first layout and empties the recorder last, so a test body starts from red
 * at brightness 0.5 with no calls noted. Input on the map moves hue and saturation; scrolling the
 * wheel moves brightness through its content offset. Both end in valueChanged, which the spy
 * counts. Animated results are polled with QTRY_COMPARE, because they settle while the event loop
 * runs.
 */
#include "colorpicker/ColorPicker.h"

#include "testing/RecordingHaptics.h"

#include <QGraphicsDropShadowEffect>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace inkvale;

namespace {

// A 400 × 400 picker set to a half-bright red before it is shown.
struct ColorPickerFixture : ::testing::Test {
    void SetUp() override
    {
        // Keeps the earlier default so TearDown can put it back; otherwise later tests in the same
        // process would go on using this recorder.
        previous = setDefaultHaptics(haptics);
        window.resize(400, 400);
        // Made without a parent and coloured before it has its size, so the colour must survive
        // until the first layout. The window becomes its owner through setParent.
        picker = new ColorPicker;
        picker->setColor(QColor::fromHsvF(0, 1, 0.5), ColorMapSpace::sRGB);
        picker->setParent(&window);
        picker->setGeometry(0, 0, 400, 400);
        // Connected after the first colour is set but before showing, so the count includes
        // anything sent while the window is exposed and laid out.
        spy = std::make_unique<QSignalSpy>(picker, &Control::valueChanged);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        picker->layoutIfNeeded();
        haptics->calls.clear();
    }
    void TearDown() override { setDefaultHaptics(previous); }

    // A point of the disc for a hue and saturation, in the map's coordinates.
    QPoint mapPoint(double hue, double saturation) const
    {
        return pointFor(hue, saturation, picker->colorMap()->mapSquare()).toPoint();
    }
    int selectionTicks() const { return int(std::count(haptics->calls.begin(), haptics->calls.end(), "selection")); }

    std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
    std::shared_ptr<Haptics> previous;
    // Members are destroyed in reverse order: the spy goes first, then the window, which deletes
    // the picker.
    QWidget window;
    ColorPicker* picker = nullptr;
    std::unique_ptr<QSignalSpy> spy;
};

} // namespace

// Map and wheel are 292 high and start at 54, which centres them in 400 (54 + 292 + 54). The
// marker's middle, 186 + 14 = 200, falls on the wheel's middle. The map square has side 280, so
// its margins are (316 − 280) / 2 = 18 and (292 − 280) / 2 = 6.
TEST_F(ColorPickerFixture, LayoutFrames)
{
    EXPECT_EQ(picker->colorMap()->geometry(), QRect(0, 54, 316, 292));
    EXPECT_EQ(picker->brightnessSlider()->geometry(), QRect(316, 54, 72, 292));
    EXPECT_EQ(picker->brightnessCursor()->geometry(), QRect(316, 186, 72, 28));
    EXPECT_EQ(picker->colorMap()->mapSquare(), QRectF(18, 6, 280, 280)) << "side s − 12, centred";
}

TEST_F(ColorPickerFixture, ColourSetBeforeShowingIsAppliedAtFirstLayout)
{
    // Hue 0 at saturation 1 lies on the rim. The point is converted to picker coordinates because
    // the cursor's centre is given in those, not in the map's.
    const QPointF expected = picker->colorMap()->mapTo(picker, pointFor(0, 1, picker->colorMap()->mapSquare()));
    EXPECT_EQ(picker->colorMapCursor()->center(), expected.toPoint());
    EXPECT_NEAR(picker->colorMap()->colorMapOpacity(), 0.5, 0.01);
    const auto& bands = picker->brightnessSlider()->scales();
    EXPECT_EQ(bands.back().color, QColor(0, 0, 0)) << "bottom band is brightness 0";
    // QColor equality also compares the colour spec, so both sides are brought to RGB first.
    EXPECT_EQ(bands.front().color.toRgb(), QColor::fromRgbF(0.95f, 0, 0).toRgb()) << "top band is 0.95";
    ScrollView* wheel = picker->brightnessSlider()->scrollView();
    // The whole brightness range spans 500 points and 146 is half the wheel's height, so
    // brightness 0.5 gives 250 − 146 = 104. The picker's own brightness is used because QColor
    // stores its components in 16 bits and 0.5 does not come back exactly.
    EXPECT_NEAR(wheel->contentOffset().y(), (1 - picker->hsvColor().brightness) * 500 - 146, 1e-9);
    EXPECT_EQ(spy->count(), 0) << "a colour from code sends nothing";
    EXPECT_EQ(picker->brightnessCursor()->label()->text(), hexText(picker->hsvColor()));
}

TEST_F(ColorPickerFixture, DragOnTheMapChangesHueAndSaturationAndKeepsBrightness)
{
    const double brightness = picker->hsvColor().brightness;
    QWidget* map = picker->colorMap();
    QTest::mousePress(map, Qt::LeftButton, {}, mapPoint(0.25, 0.5));
    QTest::mouseMove(map, mapPoint(0.3, 0.6));
    QTest::mouseMove(map, mapPoint(0.4, 0.8));
    // Must be checked before the release, which sends the ring back to 1.0.
    QTRY_COMPARE(picker->colorMapCursor()->ringScale(), 1.6);
    QTest::mouseRelease(map, Qt::LeftButton, {}, mapPoint(0.4, 0.8));
    const HSVColor c = picker->hsvColor();
    EXPECT_NEAR(c.hue, 0.4, 0.01);
    EXPECT_NEAR(c.saturation, 0.8, 0.01);
    EXPECT_EQ(c.brightness, brightness);
    // The pan began and changed with new colours; its end repeats the last colour.
    EXPECT_EQ(spy->count(), 2);
    EXPECT_EQ(selectionTicks(), 2);
    QTRY_COMPARE(picker->colorMapCursor()->ringScale(), 1.0);
    EXPECT_EQ(picker->colorMapCursor()->dotScale(), 1.0);
}

TEST_F(ColorPickerFixture, TapOnTheCurrentColourSendsNothing)
{
    QWidget* map = picker->colorMap();
    // The start colour is red, so this first click is a real change and accounts for the one event
    // and one tick.
    QTest::mouseClick(map, Qt::LeftButton, {}, mapPoint(0.6, 0.5));
    EXPECT_EQ(spy->count(), 1);
    EXPECT_EQ(selectionTicks(), 1);
    QTest::mouseClick(map, Qt::LeftButton, {}, mapPoint(0.6, 0.5));
    EXPECT_EQ(spy->count(), 1) << "same point, same colour";
    EXPECT_EQ(selectionTicks(), 1);
}

// Sixty steps of half a point move the wheel 30 points, or 30 / 500 = 0.06 of brightness. One
// hundredth takes 5 points, so most offset changes must stay silent.
TEST_F(ColorPickerFixture, WheelInSmallStepsSendsOneEventPerHundredth)
{
    std::vector<double> reported;
    QObject::connect(picker, &Control::valueChanged, [&] { reported.push_back(picker->hsvColor().brightness); });
    int callbacks = 0;
    ScrollView* wheel = picker->brightnessSlider()->scrollView();
    QObject::connect(wheel, &ScrollView::pressed, [] {});
    const double start = wheel->contentOffset().y();
    for (int step = 1; step <= 60; ++step) {
        wheel->setContentOffset(QPointF(0, start + step * 0.5));
        ++callbacks;
    }
    ASSERT_FALSE(reported.empty());
    EXPECT_LT(int(reported.size()), callbacks / 2);
    for (size_t i = 1; i < reported.size(); ++i)
        EXPECT_NEAR(reported[i - 1] - reported[i], 0.01, 1e-9);
    // A run of hundredths has one more value than it has gaps: 0.49 down to 0.44 is 5 gaps and 6
    // reports. Rounding removes the floating-point error of the subtraction.
    EXPECT_EQ(int(reported.size()), int(std::round((reported.front() - reported.back()) * 100)) + 1);

    // The same with a real drag on the wheel: every event is a new hundredth.
    reported.clear();
    QTest::mousePress(wheel, Qt::LeftButton, {}, QPoint(36, 200));
    for (int y = 199; y >= 150; --y) {
        QTest::mouseMove(wheel, QPoint(36, y));
        QTest::qWait(2);
    }
    QTest::qWait(120);
    QTest::mouseRelease(wheel, Qt::LeftButton, {}, QPoint(36, 150));
    // Any scrolling left over after the release may still report, so the values are read once the
    // scroller has come to rest.
    QTRY_COMPARE(wheel->scroller()->state(), QScroller::Inactive);
    ASSERT_GE(reported.size(), 2u);
    for (size_t i = 1; i < reported.size(); ++i)
        EXPECT_NE(reported[i - 1], reported[i]);
}

TEST_F(ColorPickerFixture, SetBrightnessScrollsWithoutReporting)
{
    BrightnessSlider slider;
    slider.resize(72, 200);
    slider.layoutIfNeeded();
    // Records what the slider reports through its delegate, so silence can be told from a report.
    struct Listener : BrightnessSliderDelegate {
        void brightnessChanged(double b) override { heard.push_back(b); }
        std::vector<double> heard;
    } listener;
    slider.setDelegate(&listener);
    // Half of the height 200 is 100, so 0.3 scrolls to 0.7 × 500 − 100 = 250.
    slider.setBrightness(0.3);
    EXPECT_DOUBLE_EQ(slider.scrollView()->contentOffset().y(), 250);
    EXPECT_TRUE(listener.heard.empty());
    // Moving the content itself does report: (52.6 + 100) / 500 = 0.3052 from the top gives
    // 0.6948, heard as 0.69.
    slider.scrollView()->setContentOffset(QPointF(0, 52.6));
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_DOUBLE_EQ(listener.heard.back(), 0.69);
    // The listener is declared after the slider and so is destroyed before it; the slider must not
    // keep a pointer to it.
    slider.setDelegate(nullptr);

    BrightnessSlider waiting;
    waiting.setBrightness(0.8);
    EXPECT_EQ(waiting.initialBrightness(), 0.8) << "before the first layout it is remembered";
    waiting.resize(72, 200);
    waiting.layoutIfNeeded();
    // The first layout uses up the remembered value, since the offset depends on a height that is
    // unknown until then.
    EXPECT_FALSE(waiting.initialBrightness());
    EXPECT_DOUBLE_EQ(waiting.scrollView()->contentOffset().y(), 0.2 * 500 - 100);
}

TEST_F(ColorPickerFixture, TapOnTheWheelBringsThePointToTheCentre)
{
    ScrollView* wheel = picker->brightnessSlider()->scrollView();
    QTest::mouseClick(wheel, Qt::LeftButton, {}, QPoint(36, 250));
    // The tapped content point is 250 + 104 = 354. Centring it needs offset 354 − 146 = 208.
    const double tappedContentY = 250 + (0.5 * 500 - 146);
    QTRY_COMPARE(wheel->contentOffset().y(), tappedContentY - 146);
    EXPECT_NEAR(picker->hsvColor().brightness, brightnessForOffset(tappedContentY - 146, 146, 500), 1e-12);
    EXPECT_GE(spy->count(), 1);
}

TEST_F(ColorPickerFixture, MarkerCastsAShadowBelowItsFrame)
{
    BrightnessCursor* marker = picker->brightnessCursor();
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(marker->graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->color(), QColor::fromRgbF(0, 0, 0, 0.5f));
    EXPECT_EQ(shadow->offset(), QPointF(0, 2));

    // Just below the marker's frame, over the wheel, the shadow darkens what is there.
    const QPoint below(marker->geometry().center().x(), marker->geometry().bottom() + 2);
    // Each call grabs the picker afresh, so the second reading sees the effect switched off.
    auto level = [&] { return qGray(picker->grab().toImage().pixel(below)); };
    const int shadowed = level();
    shadow->setEnabled(false);
    EXPECT_LT(shadowed, level() - 10);
}

TEST_F(ColorPickerFixture, DiscEdgeIsAntialiased)
{
    // At full brightness the disc's rim is fully saturated (one channel near 0) inside a white
    // ring; a smooth edge has pixels between the two.
    QPalette light = picker->colorMap()->palette();
    light.setColor(QPalette::Window, Qt::white);
    picker->colorMap()->setPalette(light);
    picker->setColor(QColor::fromHsvF(0, 1, 1), ColorMapSpace::sRGB);
    const QImage image = picker->colorMap()->grab().toImage();
    const QRectF square = picker->colorMap()->mapSquare();
    const QPointF centre = square.center();
    const double radius = square.width() / 2;
    int between = 0, rim = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Distances are measured from pixel centres, hence the added halves.
            const double r = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
            if (r < radius - 2 || r > radius + 3)
                continue;
            ++rim;
            const QColor c = image.pixelColor(x, y);
            const int low = std::min({c.red(), c.green(), c.blue()});
            if (low > 40 && low < 215)
                ++between;
        }
    // With radius 140 the sampled band runs from 138 to 143, about 4400 pixels, so some 440 of
    // them must be blends.
    EXPECT_GT(between, rim / 10) << "of " << rim << " pixels around the rim";
}

// The ring and the text share one rule: a pale, bright colour such as saturation 0.2 at brightness
// 0.9 gets near-black 0.1 instead of white.
TEST_F(ColorPickerFixture, MarkerShowsCodeAndRingRule)
{
    BrightnessCursor marker;
    marker.show({ColorMapSpace::sRGB, 0, 1, 1});
    EXPECT_EQ(marker.label()->text(), "#ff0000");
    EXPECT_EQ(marker.borderWhite(), 1);
    marker.show({ColorMapSpace::sRGB, 0, 0.2, 0.9});
    EXPECT_EQ(marker.borderWhite(), 0.1);
    EXPECT_EQ(marker.label()->palette().color(QPalette::WindowText), QColor::fromRgbF(0.1f, 0.1f, 0.1f));
}
