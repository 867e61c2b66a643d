// The app under a real X server: the splash hands over to the drawing screen once, a mouse
// drag paints, and two fingers turn and zoom the holder while strokes still land under the
// pointer.
#include "Canvas.h"
#include "LineStrip.h"
#include "BrushSelection/BrushSelectionVC.h"
#include "ColorSelection/ColorSelectionVC.h"
#include "ShapeSelection/ShapeSelectorController.h"
#include "SizeOpacity/SizeOpactiySelectorVC.h"
#include "SketchPad/SketchPadVC.h"
#include "ui/Window.h"
#include "app/AppDelegate.h"
#include "ui/Shell.h"
#include "app/SplashViewController.h"
#include "core/Bundle.h"
#include "qt/QtContextProvider.h"
#include "../support/QtTestApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QPointingDevice>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

class AppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        app = &qtTestApp(true);
        inkvale::installButtonAlphaRule(*app);
        inkvale::defineStoryboards();
        SketchPadVC::accelerometerFactory() = [] { return std::make_unique<platform::FakeAccelerometer>(); };
    }

    // Launches the app and waits for the drawing screen with its canvas.
    void launchToDrawingScreen() {
        delegate.launch();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate.window.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return navigation() != nullptr; }, 3000));
        area = navigation()->rootViewController()->rootView()->drawingArea;
        ASSERT_TRUE(QTest::qWaitFor([&] { return area->canvas() != nullptr; }, 3000));
        // A plain red pen paints these tests' strokes, in place of the screen's start pencil.
        auto pen = area->canvas()->defaultBrush();
        pen->pointSize = 8;
        pen->setOpacity(1);
        pen->setColor({1, 0, 0, 1});
        area->canvas()->setCurrentBrush(pen);
    }

    BaseNavigationController* navigation() const {
        return qobject_cast<BaseNavigationController*>(delegate.window->rootViewController());
    }

    QWidget* surface() const { return area->viewport(); }

    // How many of the points have red within `radius` on screen, once at least `expected`
    // do or two seconds have passed (a loaded machine shows frames late).
    int redNear(const std::vector<QPointF>& points, int radius = 2, int expected = 0) {
        int found = 0;
        const bool reached = QTest::qWaitFor([&] { return (found = redNow(points, radius)) >= expected && expected > 0; },
                                             expected > 0 ? 2000 : 100);
        (void)reached;  // the caller judges the count
        return found;
    }

    int redNow(const std::vector<QPointF>& points, int radius) {
        // What the X server shows of the drawing area.
        const QPoint origin = surface()->mapTo(delegate.window.get(), QPoint(0, 0));
        const QImage grab = delegate.window->screen()->grabWindow(delegate.window->winId()).toImage()
                                .copy(QRect(origin, surface()->size()));
        int red = 0;
        for (const QPointF& p : points)
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    const QColor c = grab.pixelColor(int(p.x()) + dx, int(p.y()) + dy);
                    if (c.red() > 180 && c.green() < 90 && c.blue() < 90) {
                        ++red;
                        dx = dy = radius + 1;  // count each point once
                    }
                }
        return red;
    }

    void drag(QPoint from, QPoint to, int steps = 20) {
        QTest::mousePress(surface(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= steps; ++i) {
            const QPointF at = from + QPointF(to - from) * i / steps;
            QMouseEvent move(QEvent::MouseMove, at, surface()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(surface(), &move);
        }
        QTest::mouseRelease(surface(), Qt::LeftButton, {}, to);
    }

    static inline QApplication* app = nullptr;
    inkvale::AppDelegate delegate;
    DrawingArea* area = nullptr;
};

TEST_F(AppTest, TheMainStoryboardMakesEveryPanelByItsClassName) {
    using inkvale::Storyboard;
    auto made = [](const char* identifier) {
        return std::unique_ptr<inkvale::ViewControllerBase>(Storyboard::instantiate("Main", identifier));
    };
    EXPECT_TRUE(dynamic_cast<BrushSelectionVC*>(made("BrushSelectionVC").get()));
    EXPECT_TRUE(dynamic_cast<SizeOpactiySelectorVC*>(made("SizeOpactiySelectorVC").get()));
    EXPECT_TRUE(dynamic_cast<ColorSelectionVC*>(made("ColorSelectionVC").get()));
    EXPECT_TRUE(dynamic_cast<ShapeSelectorController*>(made("ShapeSelectorController").get()));
}

TEST_F(AppTest, APopoverOverTheDrawingShowsOnScreenAndItsOutsideClickPaintsNothing) {
    launchToDrawingScreen();
    SketchPadVC* screen = navigation()->rootViewController();
    const QSize size = surface()->size();
    const int y = size.height() / 3;
    drag({20, y}, {size.width() - 20, y});
    ASSERT_GT(redNear({{size.width() / 2.0, double(y)}}, 2, 1), 0);

    // A popover whose panel covers the stroke: the X server shows the panel, not the red.
    auto* panel = new ColorSelectionVC;
    panel->modalPresentationStyle = inkvale::UIModalPresentationStyle::popover;
    panel->preferredContentSize = {240, 200};
    panel->popoverPresentationController()->sourceView = surface();
    panel->popoverPresentationController()->sourceRect = QRect(size.width() / 2 - 10, y + 150, 20, 20);
    screen->present(panel, false);
    QTest::qWait(300);
    const QPoint panelCentre = surface()->mapFromGlobal(panel->view()->mapToGlobal(panel->view()->rect().center()));
    ASSERT_LT(std::abs(panelCentre.y() - y), 100) << "the panel lies over the stroke";
    std::vector<QPointF> covered;
    for (int dx = -60; dx <= 60; dx += 20) covered.emplace_back(panelCentre.x() + dx, y);
    EXPECT_EQ(redNow(covered, 1), 0);

    // A click on the drawing outside the panel closes it and draws no dot.
    const QPoint outside(size.width() / 2, size.height() - 40);
    QWidget* host = panel->view()->parentWidget()->parentWidget();
    QTest::mouseClick(host, Qt::LeftButton, {}, host->mapFromGlobal(surface()->mapToGlobal(outside)));
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    QTest::qWait(200);
    EXPECT_EQ(redNow({QPointF(outside)}, 3), 0);
    EXPECT_GT(redNear({{size.width() / 2.0, double(y)}}, 2, 1), 0) << "the stroke is still there";
}

TEST_F(AppTest, TheSplashHandsOverToTheDrawingScreenOnceAfterOneSecond) {
    int switches = 0;
    QElapsedTimer clock;
    clock.start();
    delegate.launch();
    QObject::connect(delegate.window.get(), &inkvale::Window::rootViewControllerChanged, [&] { ++switches; });
    auto* splash = qobject_cast<inkvale::SplashViewController*>(delegate.window->rootViewController());
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->secondsRemaining, 1);
    EXPECT_TRUE(delegate.window->isKeyWindow());
    QTimer* countdown = splash->countdownTimer();
    EXPECT_EQ(countdown->interval() * splash->secondsRemaining, 1000);  // one tick, one second
    bool stoppedBeforeHandOver = false;
    QObject::connect(splash, &inkvale::SplashViewController::handedOver, [&] { stoppedBeforeHandOver = !countdown->isActive(); });

    ASSERT_TRUE(QTest::qWaitFor([&] { return navigation() != nullptr; }, 3000));
    const qint64 elapsed = clock.elapsed();
    EXPECT_GE(elapsed, 900);   // never early
    EXPECT_LT(elapsed, 2500);  // late only by what a loaded machine adds
    EXPECT_TRUE(stoppedBeforeHandOver);
    QTest::qWait(1300);  // another second: still one switch
    EXPECT_EQ(switches, 1);
}

TEST_F(AppTest, TheWindowIsReadyForOpenGLBeforeItIsFirstShownSoTheHandOverKeepsIt) {
    delegate.launch();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate.window.get()));
    QWindow* native = delegate.window->windowHandle();
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->surfaceType(), QSurface::OpenGLSurface);
    const WId before = delegate.window->winId();
    int destroyed = 0;
    QObject::connect(native, &QWindow::visibleChanged, [&](bool visible) { destroyed += !visible; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigation() != nullptr; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigation()->rootViewController()->rootView()->canvas() != nullptr; }, 3000));
    // The same native window all along: no black gap while one is torn down and made again.
    EXPECT_EQ(delegate.window->winId(), before);
    EXPECT_EQ(delegate.window->windowHandle(), native);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(delegate.window->centralWidget()->objectName(), "BaseNavigationController");
}

TEST_F(AppTest, AMouseDragPaintsUnderThePointer) {
    launchToDrawingScreen();
    std::vector<QPointF> path;
    for (int x = 120; x <= 400; x += 20) path.push_back({double(x), 200});
    EXPECT_EQ(redNear(path), 0);
    drag({100, 200}, {420, 200});
    EXPECT_GE(redNear(path, 2, int(path.size()) - 1), int(path.size()) - 1);
    EXPECT_EQ(area->canvas()->data().elements.size(), 1u);
}

TEST_F(AppTest, TwoFingersTurnAndZoomTheHolderAndStrokesStillLandUnderThePointer) {
    launchToDrawingScreen();
    auto* holder = area->holder();
    QPointingDevice* screen = QTest::createTouchDevice();

    // Two fingers about the centre turn a quarter and spread to 1.5 times their distance.
    const QPointF c = holder->center();
    const double r0 = 100, r1 = 150, turn = std::numbers::pi / 2;
    auto at = [&](double r, double a, int finger) {
        const double angle = a + (finger ? std::numbers::pi : 0);
        return (c + QPointF(r * std::cos(angle), r * std::sin(angle))).toPoint();
    };
    QTest::touchEvent(surface(), screen).press(0, at(r0, 0, 0)).press(1, at(r0, 0, 1));
    for (int i = 1; i <= 12; ++i) {
        const double r = r0 + (r1 - r0) * i / 12, a = turn * i / 12;
        QTest::touchEvent(surface(), screen).move(0, at(r, a, 0)).move(1, at(r, a, 1));
    }
    QTest::touchEvent(surface(), screen).release(0, at(r1, turn, 0)).release(1, at(r1, turn, 1));

    EXPECT_NEAR(holder->angle(), turn, 0.05);
    EXPECT_NEAR(holder->zoomScale(), 1.5, 0.05);
    EXPECT_TRUE(area->canvas()->data().elements.empty());  // two fingers never paint

    // A drag across the turned, zoomed drawing paints where the pointer went.
    std::vector<QPointF> path;
    for (int x = 240; x <= 460; x += 20) path.push_back({double(x), 300});
    drag({220, 300}, {480, 300});
    EXPECT_GE(redNear(path, 3, int(path.size()) - 1), int(path.size()) - 1);
    ASSERT_EQ(area->canvas()->data().elements.size(), 1u);
    // In the canvas's own points, the stroke runs vertically: the holder is turned a quarter.
    auto& strip = static_cast<LineStrip&>(*area->canvas()->data().elements[0]);
    const CGPoint first = strip.lines.front().begin, last = strip.lines.back().end;
    EXPECT_LT(std::abs(last.x - first.x), 3);
    EXPECT_NEAR(std::abs(last.y - first.y), 260 / 1.5, 20);
}

}  // namespace
