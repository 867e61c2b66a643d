// The drawing screen's eyedropper, recent colours, stabiliser and held straight line under a
// real X server. Input goes to the top-level window at the point a person would touch (Qt's
// hit-testing decides who gets it).
#include "Canvas.h"
#include "ColorSelection/RecentColours.h"
#include "ColorSelection/View/ColorSelectionView.h"
#include "Eraser.h"
#include "SizeOpacity/View/SizeOpactiySelView.h"
#include "SketchPad/View/SketchPadView.h"
#include "ui/Shell.h"
#include "../support/OwnSettings.h"
#include "../support/QtTestApp.h"

#include <QBuffer>
#include <QDir>
#include <QOpenGLWidget>
#include <QPointingDevice>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Button = sketchpad::SketchPadButton;

// Stands in for the screen's controller: each request the view makes of its delegate is answered
// by doing nothing, so a tap or shortcut in a test cannot open a panel over the drawing.
class NoPanels final : public SketchPadDelegate {
public:
    void showTextPanel(QAbstractButton*) override {}
    void showShapePanel(QAbstractButton*) override {}
    void showPictureMenu(QAbstractButton*) override {}
    void showClearMenu(QAbstractButton*) override {}
    void showColorPanel(QAbstractButton*) override {}
    void showBrushPanel(QAbstractButton*) override {}
    void showSizeOpacityPanel(QAbstractButton*) override {}
    void showDrawings(QAbstractButton*) override {}
    void imageDidFinishSaving(const QImage&, const std::optional<QString>&, const QString&) override {}
};

// Alpha is read because getRed hands out all four components, but it is dropped here, so
// comparisons built on this function are about red, green and blue alone.
QColor shown(const platform::Color& colour) {
    double r = 0, g = 0, b = 0, a = 1;
    colour.getRed(r, g, b, a);
    return QColor::fromRgbF(float(r), float(g), float(b));
}

::testing::AssertionResult near(const QColor& actual, const QColor& wanted, int levels) {
    // The tolerance counts 8-bit levels for each channel and includes its bound: with 2, a red of
    // 198 matches 200 and 197 does not. With 0 the three channels must be equal. Alpha is not
    // compared.
    if (std::abs(actual.red() - wanted.red()) <= levels && std::abs(actual.green() - wanted.green()) <= levels &&
        std::abs(actual.blue() - wanted.blue()) <= levels)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name().toStdString() << " is not " << wanted.name().toStdString();
}

// Gives each test a shown, active window with a canvas ready for input. Tests send events to that
// window and then read the result from the view, the drawing area or the canvas, so both the
// delivery of the input and its effect are covered.
class DrawingToolsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qtTestApp(true); }
    OwnSettings ownSettings;  // before the view, which reads them

    void SetUp() override { open(); }
    void TearDown() override { delete view; }

    // Also serves as a restart inside a test: the old view is destroyed and a new one is built
    // while the fixture's settings live on, so whatever the new view still knows came from outside
    // the old one. On the first call the view is null and the delete does nothing.
    void open(QSize size = {390, 844}) {
        delete view;
        view = inkvale::View::create<SketchPadView>();
        view->delegate = delegate;
        view->resize(size);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        // The canvas is not taken for granted once the window is exposed, so this runs the event
        // loop for up to three seconds until there is one. The helpers below dereference it
        // without a check.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->canvas() != nullptr; }, 3000));
        QTest::qWait(900);  // the bar slides in, the drawer settles
        // Asked for again after the settling time, since the tests send key presses to this window
        // and it should be the active one when they begin.
        QApplication::setActiveWindow(view);
        ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    }

    // Looked up at each call rather than stored, because open() replaces the view and its canvas
    // in the middle of some tests.
    Canvas& canvas() const { return *view->canvas(); }
    // The measure of whether input painted: a finished stroke, a dot or a stamp adds one element
    // and an undo takes it away again.
    size_t elements() const { return canvas().data().elements.size(); }
    QWindow* window() const { return view->windowHandle(); }
    DrawingArea* area() const { return view->drawingArea; }

    // Where a canvas point (canvas view points) shows in the window, through the holder's
    // turn and scale.
    QPoint windowPoint(QPointF canvasPoint) const {
        // mapToScene applies the transforms of the item and its parents, so a turned or zoomed
        // holder needs no special case. mapFromScene then rounds to a whole viewport pixel, which
        // is why the tests aim at the middle of marks several pixels wide.
        const QPointF scene = area()->canvasItem()->mapToScene(canvasPoint);
        const QPoint inViewport = area()->mapFromScene(scene);
        return area()->viewport()->mapTo(view, inViewport);
    }
    // The visible middle of a control, in window coordinates: the middle of the rows where
    // the window's hit-testing finds the control (the brush bar's shadow room overlaps the
    // lower edge of the drawer's buttons).
    QPoint middleOf(QWidget* control) const {
        // Walks down the control's middle column and keeps the first and last row where a click
        // would reach it. Example: a control 40 rows high from y = 100 with its lowest 10 rows
        // covered gives top 100 and bottom 129, so the click goes to row 114 instead of 120.
        const QPoint origin = control->mapTo(view, QPoint());
        const int x = origin.x() + control->width() / 2;
        int top = -1, bottom = -1;
        for (int y = origin.y(); y < origin.y() + control->height(); ++y) {
            QWidget* hit = view->childAt(x, y);
            // childAt returns the deepest widget, which may be a label or icon inside the control,
            // so descendants count as hits too. A null result, where no child lies, is skipped by
            // the same test.
            if (hit != control && !control->isAncestorOf(hit)) continue;
            if (top < 0) top = y;
            bottom = y;
        }
        // If no row reaches the control, its geometric middle is returned, and the click then
        // lands on whatever covers it.
        return {x, top < 0 ? origin.y() + control->height() / 2 : (top + bottom) / 2};
    }

    // Paints with a plain round brush straight through the engine (the drawing the tests pick from).
    void paintDot(QPointF at, QColor colour, double size, double opacity = 1) {
        // Calls the canvas directly, past the window and the drawing area's gesture handling, so
        // preparing a picture cannot itself start a pick or a held line.
        auto pen = canvas().defaultBrush();
        pen->pointSize = size;
        // Scales the spacing of the brush's points with its size: a dot of 30 gets a step of 12.
        pen->pointStep = size / 2.5;
        // The colour goes in with full alpha and the transparency through setOpacity alone, so the
        // two do not multiply.
        pen->setColor({colour.redF(), colour.greenF(), colour.blueF(), 1});
        pen->setOpacity(opacity);
        // Keeps the dot independent of any stabiliser value the brush may carry.
        pen->stabiliser = 0;
        // The brush in use must be remembered before makeCurrent replaces it and put back after
        // the dot. Otherwise the tests that read the current brush after a pick would be looking
        // at this helper's pen instead of the tool chosen in the view.
        const auto painting = canvas().currentBrush();
        pen->makeCurrent();
        // Beginning and ending at one point with no move between makes a single dot rather than a
        // line.
        canvas().touchesBegan({{{at.x(), at.y()}, 0, platform::TouchType::direct}});
        canvas().touchesEnded({{{at.x(), at.y()}, 0, platform::TouchType::direct}});
        canvas().setCurrentBrush(painting);
    }
    // The texture is made from the bytes of an encoded image file, so the plain square is written
    // as a PNG in memory first. Its 40 by 40 size is also the size it is placed at, which leaves a
    // wide area of flat colour to pick from.
    void placeStamp(QPointF at, QColor colour) {
        QImage square(40, 40, QImage::Format_RGBA8888);
        square.fill(colour);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        square.save(&buffer, "PNG");
        auto texture = canvas().makeTexture(std::vector<uint8_t>(png.begin(), png.end()), std::nullopt);
        canvas().placeChartlet({at.x(), at.y()}, {40, 40}, texture->id, 0, false);
    }

    // The modifier is given for the release as well as the press, as when the key is held through
    // the whole click.
    void altClick(QPoint at) {
        QTest::mousePress(window(), Qt::LeftButton, Qt::AltModifier, at);
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::AltModifier, at);
    }
    // Needs at least one point, since the first and last are read without a check. With no pause
    // the moves follow one another at once, so the pen does not rest long enough to count as held
    // still.
    void dragThrough(const std::vector<QPoint>& points, int pauseMs = 0) {
        QTest::mousePress(window(), Qt::LeftButton, {}, points.front());
        for (size_t i = 1; i < points.size(); ++i) {
            QTest::mouseMove(window(), points[i]);
            if (pauseMs) QTest::qWait(pauseMs);
        }
        QTest::mouseRelease(window(), Qt::LeftButton, {}, points.back());
    }

    OwnSettings settings;
    // One delegate serves every view a test opens. TearDown deletes the view before the fixture's
    // members go, so the delegate outlives each view that was given it.
    std::shared_ptr<NoPanels> delegate = std::make_shared<NoPanels>();
    // Owned by the fixture through a bare pointer: open() deletes the previous view and TearDown
    // the last one. It must start as null because open() deletes it before the first view exists.
    SketchPadView* view = nullptr;
};

// Reads colours back from three kinds of marks and from bare paper, each with its own tolerance.
// Blue at half opacity over white has red and green of 255 * 0.5, about 128, and blue of 255. That
// case allows 8 levels for the rounding of the blend, while bare paper must be exactly white.
TEST_F(DrawingToolsTest, AltClickPicksTheColourAsSeenAndPaintsNothing) {
    paintDot({60, 200}, QColor(200, 30, 40), 30);
    placeStamp({150, 200}, QColor(20, 160, 60));
    paintDot({250, 200}, QColor(0, 0, 255), 30, 0.5);
    const size_t before = elements();
    struct Case {
        const char* what;
        QPointF at;
        QColor seen;
        int levels;
    } cases[] = {
        {"a stroke", {60, 200}, QColor(200, 30, 40), 2},
        {"a stamp", {150, 200}, QColor(20, 160, 60), 2},
        {"a half-transparent stroke, over the paper", {250, 200}, QColor(128, 128, 255), 8},
        {"the paper", {320, 400}, QColor(255, 255, 255), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets the colour to a mid grey that none of the cases expects, so a pick that did
        // nothing, or one left over from the case before, fails the check.
        view->brushColor = platform::Color(0.5, 0.5, 0.5, 1);
        altClick(windowPoint(c.at));
        EXPECT_TRUE(near(shown(view->brushColor), c.seen, c.levels));
        // The view's colour and the brush's colour are held separately, so both are checked: a
        // pick that changed the first alone would show the new colour but paint with the old one.
        EXPECT_TRUE(near(shown(canvas().currentBrush()->color()), c.seen, c.levels)) << "the pencil paints with it";
        EXPECT_EQ(elements(), before) << "the pick paints nothing";
        EXPECT_FALSE(area()->eyedropperRing()->isVisible());
    }
}

TEST_F(DrawingToolsTest, AtATurnedAndZoomedDrawingThePickIsThePointUnderTheFinger) {
    paintDot({170, 400}, QColor(250, 120, 0), 12);
    auto* holder = view->viewDrawingHolder;
    // Turning and zooming about the centre keeps the dot inside the window. If the centre were
    // (195, 422), the dot at (170, 400) would lie 25 left and 22 above it. A quarter turn and a
    // doubling bring it to 44 right and 50 above, at (239, 372).
    holder->setTransformOriginPoint(holder->boundingRect().center());
    holder->setRotation(90);
    holder->setScale(2);
    QTest::qWait(50);
    const QPoint under = windowPoint({170, 400});
    // Guards the test itself: if the transform had no effect, both points would coincide and the
    // pick below would prove nothing about mapping.
    ASSERT_NE(under, area()->viewport()->mapTo(view, QPoint(170, 400))) << "the turn must move the point";
    altClick(under);
    EXPECT_TRUE(near(shown(view->brushColor), QColor(250, 120, 0), 2));
    // Where the dot would be without the turn and zoom there is paper.
    altClick(area()->viewport()->mapTo(view, QPoint(170, 400)));
    // The colour was orange after the first pick, so white shows that this second click really
    // picked again.
    EXPECT_TRUE(near(shown(view->brushColor), Qt::white, 0));
}

// The eraser is the current brush here, so a pick that simply recoloured the current brush would
// change it. The colour has to stop at the view and reach a brush when a painting tool is chosen
// again.
TEST_F(DrawingToolsTest, ThePickNeverBecomesTheErasersColour) {
    paintDot({200, 300}, QColor(10, 90, 200), 30);
    QTest::keyClick(window(), Qt::Key_E);
    ASSERT_EQ(view->brushSelectionType, BrushSelectionType::eraser);
    auto* eraser = canvas().currentBrush().get();
    ASSERT_NE(dynamic_cast<Eraser*>(eraser), nullptr);
    // Copied before the pick, since the pointer above keeps referring to the live brush and would
    // show the changed colour on both sides of the comparison.
    const platform::Color erasersOwn = eraser->color();
    altClick(windowPoint({200, 300}));
    EXPECT_EQ(eraser->color(), erasersOwn);
    EXPECT_TRUE(near(shown(view->brushColor), QColor(10, 90, 200), 2));
    QTest::keyClick(window(), Qt::Key_P);  // the pencil, the tool before the eraser, takes it
    EXPECT_TRUE(near(shown(canvas().currentBrush()->color()), QColor(10, 90, 200), 2));
}

// Follows one touch through its states: pressed but not yet picking, picking with the ring shown,
// following the finger, and released. A second touch that moves at once then has to paint.
TEST_F(DrawingToolsTest, AFingerHeldStillPicksWithTheRingBesideItAndAMovingFingerPaints) {
    paintDot({200, 400}, QColor(140, 0, 160), 40);
    QPointingDevice* screen = QTest::createTouchDevice();
    const size_t before = elements();
    const QPoint at = windowPoint({200, 400});
    // QTest sends a touch sequence when the temporary object is destroyed at the end of the
    // statement, so each of these lines delivers its own event, in order.
    QTest::touchEvent(window(), screen).press(0, at);
    // Half the hold time is early enough that the pick must not have begun. The rest of the hold
    // runs in the wait further down, after the small move.
    QTest::qWait(DrawingArea::kPickHoldMs / 2);
    EXPECT_FALSE(area()->isPicking());
    QTest::touchEvent(window(), screen).move(0, at + QPoint(2, 1));  // a still hand wavers
    ASSERT_TRUE(QTest::qWaitFor([&] { return area()->isPicking(); }, 1000));
    auto* ring = area()->eyedropperRing();
    EXPECT_TRUE(ring->isVisible());
    EXPECT_TRUE(near(ring->colour(), QColor(140, 0, 160), 2));
    // The ring is a widget with its own coordinates, so its rectangle is moved into the window's
    // before it is compared with the finger. Growing it by 20 on each side demands a real gap, not
    // just that the finger lies outside.
    const QRect ringInWindow(ring->mapTo(view, QPoint()), ring->size());
    EXPECT_FALSE(ringInWindow.adjusted(-20, -20, 20, 20).contains(at)) << "the finger does not hide it";
    // It follows the finger: over the paper it shows white.
    QTest::touchEvent(window(), screen).move(0, windowPoint({200, 520}));
    EXPECT_TRUE(near(ring->colour(), Qt::white, 0));
    // Returns to the dot before lifting, because the colour checked after the release is the one
    // under the finger there, not the white passed over on the way.
    QTest::touchEvent(window(), screen).move(0, at);
    QTest::touchEvent(window(), screen).release(0, at);
    EXPECT_FALSE(ring->isVisible());
    EXPECT_TRUE(near(shown(view->brushColor), QColor(140, 0, 160), 2));
    EXPECT_EQ(elements(), before);

    // A finger that moves before the time is up paints, as always.
    const QPoint from = windowPoint({60, 600});
    QTest::touchEvent(window(), screen).press(0, from);
    // No waiting between the moves, so the hold time cannot run out first. The steps of 20 points
    // are far larger than the waver of (2, 1) that was tolerated above.
    for (int i = 1; i <= 10; ++i) QTest::touchEvent(window(), screen).move(0, from + QPoint(20 * i, 3 * i));
    QTest::touchEvent(window(), screen).release(0, from + QPoint(200, 30));
    EXPECT_FALSE(area()->isPicking());
    EXPECT_EQ(elements(), before + 1);
}

// Arming covers one pick: the click takes the colour and both the area and the button fall back to
// painting. Key and button must share that one state, which is why the last part arms with the
// button and disarms with the key.
TEST_F(DrawingToolsTest, TheIKeyOrTheButtonThenAClickPicks) {
    paintDot({200, 300}, QColor(0, 128, 128), 30);
    auto* button = view->findChild<Button*>("btnEyedropper");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->accessibleName(), "Eyedropper");
    EXPECT_TRUE(button->toolTip().contains("I")) << button->toolTip().toStdString();
    EXPECT_TRUE(button->toolTip().contains("Alt")) << button->toolTip().toStdString();

    QTest::keyClick(window(), Qt::Key_I);
    EXPECT_TRUE(area()->isEyedropperArmed());
    EXPECT_TRUE(button->isSelected());
    QTest::mouseClick(window(), Qt::LeftButton, {}, windowPoint({200, 300}));
    EXPECT_TRUE(near(shown(view->brushColor), QColor(0, 128, 128), 2));
    EXPECT_FALSE(area()->isEyedropperArmed());
    EXPECT_FALSE(button->isSelected());
    // The one element is the dot painted at the start, so the armed click added nothing.
    EXPECT_EQ(elements(), 1u);

    // The button in the open drawer does the same.
    QTest::mouseClick(window(), Qt::LeftButton, {}, middleOf(view->btnOptionsDrawer));
    // Lets the drawer finish opening first, because middleOf looks for the button where it lies at
    // the moment of the call.
    QTest::qWait(900);
    ASSERT_TRUE(view->btnOptionsDrawer->isSelected()) << "the drawer is open";
    QTest::mouseClick(window(), Qt::LeftButton, {}, middleOf(button));
    EXPECT_TRUE(area()->isEyedropperArmed());
    QTest::keyClick(window(), Qt::Key_I);  // again: it paints
    EXPECT_FALSE(area()->isEyedropperArmed());
}

// Covers both sides of the hold: a pen that stops must straighten the stroke, and one that keeps
// creeping must not, even when the stroke lasts longer than the hold.
TEST_F(DrawingToolsTest, APenHeldStillEndsInAStraightLineAndASlowPenDoesNot) {
    const QPoint a = windowPoint({60, 250}), b = windowPoint({200, 180}), c = windowPoint({300, 320});
    QTest::mousePress(window(), Qt::LeftButton, {}, a);
    QTest::mouseMove(window(), b);
    QTest::mouseMove(window(), c);
    // No more moves are sent, so the pen rests at the last point while this wait runs the event
    // loop in which a timer can fire. The three points form a bend, so there is something to
    // straighten.
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas().isStrokeStraightened(); }, 2000));
    QTest::mouseRelease(window(), Qt::LeftButton, {}, c);
    EXPECT_EQ(elements(), 1u);
    EXPECT_TRUE(canvas().undo());
    EXPECT_EQ(elements(), 0u) << "one undo takes the whole line";

    // A slow pen: a few points every tenth of a second, for well over the hold.
    std::vector<QPoint> slow;
    // Fifteen points on a curve, from (60, 400) to (144, 458.8). With 100 ms before each of the 14
    // moves the stroke lasts about 1.4 s, although no single rest is longer than a tenth of a
    // second or so.
    for (int i = 0; i <= 14; ++i) slow.push_back(windowPoint({60.0 + 6 * i, 400.0 + 0.3 * i * i}));
    QTest::mousePress(window(), Qt::LeftButton, {}, slow.front());
    for (size_t i = 1; i < slow.size(); ++i) {
        QTest::qWait(100);
        QTest::mouseMove(window(), slow[i]);
        // Checked after each move, so a failure names the point at which the line was straightened
        // too early.
        EXPECT_FALSE(canvas().isStrokeStraightened()) << i;
    }
    QTest::mouseRelease(window(), Qt::LeftButton, {}, slow.back());
}

TEST(RecentColours, NewestFirstEachOnceAtMostEightAndKept) {
    // This test does not use the window fixture, so it has to set up the application itself, and
    // its own settings, before any colour is remembered.
    qtTestApp(false);
    OwnSettings settings;
    using recentcolours::colours;
    using recentcolours::remember;
    auto names = [] {
        std::vector<std::string> list;
        for (const QColor& c : colours()) list.push_back(recentcolours::name(c).toStdString());
        return list;
    };
    EXPECT_TRUE(colours().empty());
    remember(QColor(255, 0, 0));
    remember(QColor(0, 255, 0));
    // Red moves back to the front instead of appearing twice, which leaves red and then green.
    remember(QColor(255, 0, 0, 128));  // the same colour again (its alpha is not kept)
    EXPECT_EQ(names(), (std::vector<std::string>{"#FF0000", "#00FF00"}));
    // Nine greys after red and green make eleven different colours. Eight stay, the newest first:
    // #090909 down to #020202, so red, green and #010101 have dropped out.
    for (int i = 1; i <= 9; ++i) remember(QColor(i, i, i));
    const auto nine = names();
    ASSERT_EQ(nine.size(), 8u);
    EXPECT_EQ(nine.front(), "#090909");
    EXPECT_EQ(nine.back(), "#020202");
    // The settings are written once, a while after the strokes, not at every stroke's end.
    EXPECT_TRUE(QSettings().value(recentcolours::kSettingsKey).toStringList().isEmpty());
    // The extra 200 ms gives the delayed write time to happen after its timer is due. qWait keeps
    // the event loop running, which a plain sleep would not.
    QTest::qWait(recentcolours::kWriteDelayMilliseconds + 200);
    EXPECT_EQ(QSettings().value(recentcolours::kSettingsKey).toStringList().size(), 8);
    // A restart reads them back; damaged entries are skipped.
    QSettings().setValue(recentcolours::kSettingsKey, QStringList{"#123456", "not a colour", "#123456", "#abcdef"});
    // Four stored entries become two: the text that is no colour and the repeated #123456 are left
    // out, the order is kept, and the lower-case entry comes back in capitals.
    EXPECT_EQ(names(), (std::vector<std::string>{"#123456", "#ABCDEF"}));
}

TEST_F(DrawingToolsTest, StrokesFillTheRecentColoursRowOfTheColourPanel) {
    auto stroke = [&](QColor colour, int y) {
        view->brushColor = {colour.redF(), colour.greenF(), colour.blueF(), 1};
        // Setting the view's colour is followed by applyBrush so that the canvas brush takes it
        // before the drag. The drag itself goes through the window, as the row has to be filled by
        // real strokes.
        view->applyBrush();
        dragThrough({windowPoint({60, double(y)}), windowPoint({160, double(y) + 10}), windowPoint({260, double(y)})});
    };
    stroke(QColor(255, 0, 0), 150);
    stroke(QColor(0, 0, 255), 200);
    stroke(QColor(255, 0, 0), 250);
    QTest::keyClick(window(), Qt::Key_E);
    dragThrough({windowPoint({60, 300}), windowPoint({260, 300})});  // the eraser's colour is no one's
    // Three strokes and an eraser drag leave two entries: the second red stroke moved red ahead of
    // blue, and the eraser added none.
    EXPECT_EQ(recentcolours::colours(), (std::vector<QColor>{QColor(255, 0, 0), QColor(0, 0, 255)}));

    // Created after the strokes, so the row can be filled from the colours already remembered.
    auto* panel = inkvale::View::create<ColorSelectionView>();
    panel->resize(250, 200);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    QWidget* row = panel->findChild<QWidget*>("Recent colours");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->accessibleName(), "Recent colours");
    EXPECT_TRUE(row->isVisible());
    std::vector<std::string> swatches;
    // The names are gathered in the order of the row's children, so the comparison below checks
    // the order of the swatches as well as their colours.
    for (auto* cell : row->findChildren<QAbstractButton*>()) {
        swatches.push_back(cell->accessibleName().toStdString());
        EXPECT_GE(cell->height(), 16) << "a swatch one can see and tap";
    }
    EXPECT_EQ(swatches, (std::vector<std::string>{"#FF0000", "#0000FF"}));
    EXPECT_LT(row->geometry().bottom(), panel->collectionViewColors->geometry().top()) << "the first row";
    delete panel;
}

// Follows one value along its path: from the fader through the delegate to the view, from there to
// the current brush, and at last into a newly opened view.
TEST_F(DrawingToolsTest, TheStabiliserFaderIsKeptAndSteadiesTheBrush) {
    auto* panel = inkvale::View::create<SizeOpactiySelView>();
    panel->resize(330, 235);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    auto* fader = panel->section->sliderStabiliser;
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(fader->accessibleName(), "Stabiliser");
    EXPECT_FALSE(fader->toolTip().isEmpty());
    EXPECT_EQ(fader->value(), 0);
    EXPECT_EQ(panel->section->lblStabiliser->text(), "0%");
    EXPECT_EQ(view->brushStabiliser, 0);
    EXPECT_EQ(canvas().currentBrush()->stabiliser, 0);

    // A press at three quarters of the fader, sent to its window.
    struct Forward final : SizeOpacitySelectionDelegate {
        SketchPadView* view;
        void didSelectWithSize(double) override {}
        void didSelectWithOpacity(double) override {}
        void didSelectWithStabiliser(double v) override { view->setStabiliser(v); }
    } forward;
    forward.view = view;
    panel->setDelegate(&forward);
    const QPoint at = fader->mapTo(panel, QPoint(fader->width() * 3 / 4, fader->height() / 2));
    QTest::mousePress(panel->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(panel->windowHandle(), Qt::LeftButton, {}, at);
    // The press position gives the value only roughly, hence the wide tolerance. From here on the
    // fader's own value is the reference, and the view and the brush must match it almost exactly.
    EXPECT_NEAR(fader->value(), 0.75, 0.05);
    EXPECT_NEAR(view->brushStabiliser, fader->value(), 1e-9);
    EXPECT_NEAR(canvas().currentBrush()->stabiliser, fader->value(), 1e-9);
    EXPECT_EQ(panel->section->lblStabiliser->text(), percentageText(fader->value()));
    // The delegate is a local object, so the panel lets go of it before either of them is
    // destroyed.
    panel->setDelegate(nullptr);
    delete panel;

    // A restart keeps it, and every brush picked takes it.
    const double kept = view->brushStabiliser;
    open();
    EXPECT_NEAR(view->brushStabiliser, kept, 1e-9);
    QTest::keyClick(window(), Qt::Key_B);
    EXPECT_NEAR(canvas().currentBrush()->stabiliser, kept, 1e-9);
}

// Counts the paint events of every widget but one.
class OtherPaints final : public QObject {
public:
    // A filter on the application sees events on their way to any object of this thread, so
    // widgets need not be listed one by one. It is active from construction to destruction, and
    // the scope around the object decides which paints are counted.
    explicit OtherPaints(QWidget* except) : except_(except) { qApp->installEventFilter(this); }
    ~OtherPaints() override { qApp->removeEventFilter(this); }
    QStringList painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The test for widgets leaves out paint events sent to other objects, such as the native
        // window. What remains is recorded by class and object name, so a failure says who was
        // repainted.
        if (event->type() == QEvent::Paint && watched != except_ && watched->isWidgetType())
            painted << QString("%1 \"%2\"").arg(watched->metaObject()->className(), watched->objectName());
        // Returning false passes the event on, so everything still paints as usual while it is
        // being counted.
        return false;
    }

private:
    // Not owned, and used for comparing addresses alone.
    QWidget* except_;
};

// A stroke repaints the drawing and nothing else (the bars, their shadows and the drawer stay
// as they were rasterized), and the drawing area shows the canvas as the canvas itself draws
// it, on paper, with the area's grey where the turned drawing leaves room.
TEST_F(DrawingToolsTest, AStrokeRepaintsOnlyTheDrawingWhichShowsTheCanvasAsDrawn) {
    struct Case {
        const char* name;
        QSize size;
        bool drawerOpen, turned;
    } cases[] = {{"phone", {390, 844}, false, false},
                 {"tablet, drawer open", {1024, 768}, true, false},
                 {"tablet, turned and zoomed", {1024, 768}, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh view for each case, so the element count starts at zero and no turn or open
        // drawer is left from the case before.
        open(c.size);
        if (c.drawerOpen) {
            view->openOptionsDrawer();
            QTest::qWait(800);
        }
        auto* holder = view->viewDrawingHolder;
        if (c.turned) {
            holder->setTransformOriginPoint(holder->boundingRect().center());
            holder->setRotation(30);
            holder->setScale(0.8);
            QTest::qWait(100);
        }
        // Any animation still running would repaint its widgets during the stroke and be counted
        // against it.
        QTest::qWait(600);  // nothing moves any more
        std::vector<QPoint> stroke;
        // A wave of 25 points across the middle half of the canvas, at heights between 0.2 and 0.4
        // of the window's. Without a turn it therefore stays inside the band compared below, from
        // 0.15 to 0.5.
        for (int i = 0; i <= 24; ++i)
            stroke.push_back(windowPoint({c.size.width() * (0.25 + 0.5 * i / 24), c.size.height() * (0.3 + 0.1 * std::sin(i / 3.0))}));
        QTest::mousePress(window(), Qt::LeftButton, {}, stroke.front());
        // What the press itself repaints is done before counting starts. The release comes after
        // the counting scope has closed, so the counted paints belong to the moves.
        QTest::qWait(50);
        {
            OtherPaints others(area()->viewport());
            for (size_t i = 1; i < stroke.size(); ++i) {
                QTest::mouseMove(window(), stroke[i]);
                QTest::qWait(20);  // a frame between moves
            }
            EXPECT_TRUE(others.painted.isEmpty()) << others.painted.join(", ").toStdString();
        }
        QTest::mouseRelease(window(), Qt::LeftButton, {}, stroke.back());
        ASSERT_EQ(elements(), 1u);
        QTest::qWait(100);

        // What the window shows, in the band of the stroke (no bar nor button lies over it).
        const QImage shownWindow = view->screen()->grabWindow(view->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const auto drawn = canvas().snapshot();
        ASSERT_TRUE(drawn);
        // Without a turn the pixels are compared one to one, so the grabbed window and the canvas
        // snapshot must have the same resolution.
        ASSERT_EQ(shownWindow.size(), QSize(drawn->width, drawn->height));
        // Each pixel: the canvas point under it on paper, or the area's grey off the paper.
        const QTransform toCanvas = QTransform::fromTranslate(-area()->viewport()->mapTo(view, QPoint()).x(),
                                                              -area()->viewport()->mapTo(view, QPoint()).y()) *
                                    area()->viewportTransform().inverted() *
                                    area()->canvasItem()->sceneTransform().inverted() *
                                    QTransform::fromScale(drawn->scale, drawn->scale);
        const QColor grey = area()->backgroundBrush().color();
        int inked = 0, greys = 0, wrong = 0;
        for (int y = int(c.size.height() * 0.15); y < int(c.size.height() * 0.5); ++y)
            for (int x = 0; x < shownWindow.width(); ++x) {
                // The transform undoes windowPoint step by step, from window to viewport to scene
                // to canvas item, and then scales to snapshot pixels. Half a pixel is added to map
                // the pixel's centre. The floor matters just off the edge: -0.5 has to become -1,
                // while a plain cast would give 0 and count the pixel as paper.
                const QPointF at = toCanvas.map(QPointF(x + 0.5, y + 0.5));
                const int cx = int(std::floor(at.x())), cy = int(std::floor(at.y()));
                const QColor seen = shownWindow.pixelColor(x, y);
                if (cx < 0 || cy < 0 || cx >= drawn->width || cy >= drawn->height) {
                    // Off the paper, past the drawing's shadow: the area's grey.
                    if (cx < -12 || cy < -12 || cx >= drawn->width + 12 || cy >= drawn->height + 12) {
                        ++greys;
                        if (!near(seen, grey, 0)) ++wrong;
                    }
                    // Pixels within 12 of the paper's edge may show its shadow, so they are
                    // neither counted as grey nor compared.
                    continue;
                }
                const uint8_t* p = drawn->pixel(cx, cy);
                if (p[3] > 0) ++inked;
                if (c.turned) continue;  // the turned picture is resampled: its edges blend
                // The canvas holds colour and alpha without paper, so white is blended in by hand:
                // black at alpha 128 gives 255 * (1 - 128 / 255) = 127 in each channel.
                const double a = p[3] / 255.0;
                const QColor onPaper(int(std::lround(p[0] * a + 255 * (1 - a))), int(std::lround(p[1] * a + 255 * (1 - a))),
                                     int(std::lround(p[2] * a + 255 * (1 - a))));
                if (!near(seen, onPaper, 2)) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(inked, 100) << "the stroke is on the canvas";
        // Untransformed, the canvas fills the whole band, so a single grey pixel would mean it is
        // displaced. The turned case needs a good number of them, or its check of the grey would
        // have had nothing to look at.
        if (c.turned) EXPECT_GT(greys, 1000) << "the turned, shrunk drawing leaves the grey around it";
        else EXPECT_EQ(greys, 0);
    }
}

// Makes pictures for a person to look at and compares nothing. It runs when the variable names a
// folder, which has to exist already, because saving an image does not create it.
TEST_F(DrawingToolsTest, ScreenGrabs) {
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "INKVALE_SCREENSHOT_DIR is not set";
    QPointingDevice* screen = QTest::createTouchDevice();
    for (auto [name, size] : {std::pair{"phone", QSize(390, 844)}, std::pair{"tablet", QSize(1024, 768)}}) {
        open(size);
        paintDot({size.width() / 2.0 - 60, 260}, QColor(253, 111, 113), 60);
        paintDot({size.width() / 2.0 + 20, 290}, QColor(40, 90, 200), 60, 0.6);
        view->openOptionsDrawer();
        QTest::qWait(800);
        const QImage drawer = view->screen()->grabWindow(view->winId()).toImage();
        ASSERT_TRUE(drawer.save(QDir(folder).filePath(QString("eyedropper-drawer-%1.png").arg(name))));
        // Ten below the centre of a dot 60 across, so the finger rests on its colour.
        const QPoint at = windowPoint({size.width() / 2.0 - 60, 270});
        QTest::touchEvent(window(), screen).press(0, at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return area()->isPicking(); }, 1500));
        QTest::qWait(100);
        // Grabbed while the finger is still down, as the ring disappears on release. The release
        // comes before the check of the saved file, so a failed save does not leave a touch
        // pressed.
        const QImage ring = view->screen()->grabWindow(view->winId()).toImage();
        QTest::touchEvent(window(), screen).release(0, at);
        ASSERT_TRUE(ring.save(QDir(folder).filePath(QString("eyedropper-ring-%1.png").arg(name))));
    }
}

}  // namespace
