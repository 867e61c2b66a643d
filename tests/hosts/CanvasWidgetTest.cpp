// The Qt canvas host under a real X server: mouse, touch and pen events paint strokes
// that show up in a grab of the window.
#include "Brush.h"
#include "Canvas.h"
#include "DotCounter.h"
#include "LineStrip.h"
#include "ScrollableCanvas.h"
#include "core/Bundle.h"
#include "CanvasWidget.h"
#include "qt/QtContextProvider.h"
#include "qt/TouchInput.h"
#include "../support/QtTestApp.h"

#include <QApplication>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class CanvasWidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app = &qtTestApp(true); }

    void SetUp() override {
        hosts::CanvasWidget::CanvasFactory factory;
        if (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).find("Zoom") != std::string::npos)
            factory = [](double w, double h, double scale) {
                return std::shared_ptr<Canvas>(Canvas::make<ScrollableCanvas>({{0, 0}, {w, h}}, scale));
            };
        widget = std::make_unique<hosts::CanvasWidget>(nullptr, factory);
        widget->resize(320, 240);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget->canvas() != nullptr; }));
        auto pen = widget->canvas()->defaultBrush();
        pen->pointSize = 8;
        pen->setOpacity(1);
        pen->setColor({1, 0, 0, 1});
    }

    // Red pixels on a row of the window's grab, between two x positions.
    int redAlong(int y, int fromX, int toX) {
        QTest::qWait(60);  // a couple of frames
        const QImage grab = widget->grabFramebuffer();
        const double ratio = grab.devicePixelRatio();
        int red = 0;
        for (int x = fromX; x <= toX; ++x) {
            const QColor c = grab.pixelColor(int(x * ratio), int(y * ratio));
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++red;
        }
        return red;
    }

    static inline QApplication* app = nullptr;
    std::unique_ptr<hosts::CanvasWidget> widget;
};

TEST_F(CanvasWidgetTest, AMouseDragPaints) {
    EXPECT_EQ(redAlong(100, 40, 260), 0);
    QTest::mousePress(widget.get(), Qt::LeftButton, {}, QPoint(50, 100));
    for (int x = 60; x <= 250; x += 10) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 100), widget->mapToGlobal(QPointF(x, 100)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget.get(), &move);
    }
    QTest::mouseRelease(widget.get(), Qt::LeftButton, {}, QPoint(250, 100));
    EXPECT_GT(redAlong(100, 60, 240), 150);
    EXPECT_EQ(redAlong(40, 40, 260), 0);
    EXPECT_EQ(widget->canvas()->data().elements.size(), 1u);
}

// The pictures kept for undo are taken once the event loop is idle after the stroke, not
// while it paints; then undoing the stroke is a swap of pictures and draws no dot.
TEST_F(CanvasWidgetTest, UndoPicturesWaitForTheStrokeToEndAndTheLoopToBeIdle) {
    auto canvas = widget->canvas();
    QTest::mousePress(widget.get(), Qt::LeftButton, {}, QPoint(50, 100));
    for (int x = 60; x <= 250; x += 10) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 100), widget->mapToGlobal(QPointF(x, 100)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget.get(), &move);
    }
    QTest::qWait(60);  // frames pass while the stroke is open
    EXPECT_EQ(canvas->redrawSnapshots().count(), 0u);
    QTest::mouseRelease(widget.get(), Qt::LeftButton, {}, QPoint(250, 100));
    EXPECT_EQ(canvas->redrawSnapshots().count(), 0u) << "a picture taken at pen-up";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->picturesDue(); }));
    EXPECT_EQ(canvas->redrawSnapshots().count(), 1u);

    QTest::mousePress(widget.get(), Qt::LeftButton, {}, QPoint(60, 180));
    QTest::mouseRelease(widget.get(), Qt::LeftButton, {}, QPoint(60, 180));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->picturesDue(); }));
    const uint64_t before = dotCounter::total();
    ASSERT_TRUE(canvas->undo());
    EXPECT_EQ(dotCounter::total(), before);
    EXPECT_GT(redAlong(100, 60, 240), 150);
    EXPECT_EQ(redAlong(180, 50, 70), 0);
}

TEST_F(CanvasWidgetTest, AFingerPaintsAndAMouseMoveWithoutAButtonDoesNot) {
    QPointingDevice* screen = QTest::createTouchDevice();
    QTest::touchEvent(widget.get(), screen).press(0, QPoint(40, 150));
    for (int x = 50; x <= 260; x += 15) QTest::touchEvent(widget.get(), screen).move(0, QPoint(x, 150));
    QTest::touchEvent(widget.get(), screen).release(0, QPoint(260, 150));
    EXPECT_GT(redAlong(150, 60, 240), 150);

    QTest::mouseMove(widget.get(), QPoint(100, 200));
    QTest::mouseMove(widget.get(), QPoint(200, 200));
    EXPECT_EQ(redAlong(200, 40, 260), 0);
}

TEST_F(CanvasWidgetTest, APenPaintsWithItsPressure) {
    widget->canvas()->defaultBrush()->forceSensitive = 1;
    auto send = [&](QEvent::Type type, QPointF at, double pressure) {
        QTabletEvent event(type, QPointingDevice::primaryPointingDevice(), at, widget->mapToGlobal(at), pressure, 0, 0,
                           0, 0, 0, Qt::NoModifier, Qt::LeftButton, type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
        QApplication::sendEvent(widget.get(), &event);
    };
    send(QEvent::TabletPress, {40, 60}, 1.0);
    for (int x = 50; x <= 260; x += 10) send(QEvent::TabletMove, {double(x), 60}, 1.0);
    send(QEvent::TabletRelease, {260, 60}, 1.0);
    EXPECT_GT(redAlong(60, 60, 240), 150);

    send(QEvent::TabletPress, {40, 200}, 0.0);  // a pen at rest leaves dots of size 0
    for (int x = 50; x <= 260; x += 10) send(QEvent::TabletMove, {double(x), 200}, 0.0);
    send(QEvent::TabletRelease, {260, 200}, 0.0);
    EXPECT_EQ(redAlong(200, 60, 240), 0);
}

TEST_F(CanvasWidgetTest, PenPressureBecomesAForceOnTheTouchScale) {
    // Qt reports 0…1; brushes expect 1 for an average touch and about 4.17 at full pressure.
    struct Row { const char* label; double pressure, force; };
    const Row rows[] = {
        {"a pen at rest", 0, 0},
        {"an average touch", 0.24, 1},
        {"half pressure", 0.5, 2.5 / 1.2},
        {"full pressure", 1, 25.0 / 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        QTabletEvent event(QEvent::TabletPress, QPointingDevice::primaryPointingDevice(), {10, 10}, {10, 10}, row.pressure,
                           0, 0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton, Qt::LeftButton);
        const auto batch = platform::qt::touchesFromTablet(event);
        ASSERT_EQ(batch.touches.size(), 1u);
        EXPECT_NEAR(batch.touches[0].force, row.force, 1e-9);
        EXPECT_EQ(batch.touches[0].type, platform::TouchType::stylus);
    }

    // A crayon (pressure exponent 1) pressed at 0.3 paints a little over its size, not at 30 % of it.
    auto pen = widget->canvas()->defaultBrush();
    pen->forceSensitive = 1;
    pen->pointSize = 8;
    for (int x = 40; x <= 200; x += 10) {
        const QEvent::Type type = x == 40 ? QEvent::TabletPress : x == 200 ? QEvent::TabletRelease : QEvent::TabletMove;
        QTabletEvent event(type, QPointingDevice::primaryPointingDevice(), QPointF(x, 120), widget->mapToGlobal(QPointF(x, 120)),
                           0.3, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton,
                           type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
        QApplication::sendEvent(widget.get(), &event);
    }
    auto* strip = dynamic_cast<LineStrip*>(widget->canvas()->data().elements.at(0).get());
    ASSERT_NE(strip, nullptr);
    ASSERT_FALSE(strip->lines.empty());
    for (const MLLine& line : strip->lines) EXPECT_NEAR(line.pointSize, 8 * 0.3 * 25.0 / 6, 1e-6);
}

// Two fingers from `a` and `b` to `a + da` and `b + db` in ten steps.
void twoFingers(QWidget* widget, QPointingDevice* screen, QPoint a, QPoint b, QPoint da, QPoint db) {
    QTest::touchEvent(widget, screen).press(0, a).press(1, b);
    for (int i = 1; i <= 10; ++i)
        QTest::touchEvent(widget, screen).move(0, a + da * i / 10).move(1, b + db * i / 10);
    QTest::touchEvent(widget, screen).release(0, a + da).release(1, b + db);
}

TEST_F(CanvasWidgetTest, TwoFingersZoomAndScrollAndStrokesStayPut) {
    auto* canvas = dynamic_cast<ScrollableCanvas*>(widget->canvas().get());
    ASSERT_NE(canvas, nullptr);
    QPointingDevice* screen = QTest::createTouchDevice();

    // Fingers spreading from 100 to 141 points apart: the pinch scale enters squared.
    twoFingers(widget.get(), screen, {110, 120}, {210, 120}, {-20, 0}, {21, 0});
    EXPECT_NEAR(canvas->zoom(), std::pow(141.0 / 100, 2), 0.05);
    const CGPoint afterPinch = canvas->contentOffset();
    EXPECT_GT(afterPinch.x, 0);

    // Fingers moving together: the drawing scrolls with them.
    twoFingers(widget.get(), screen, {100, 100}, {200, 100}, {-40, -30}, {-40, -30});
    EXPECT_NEAR(canvas->contentOffset().x, afterPinch.x + 40 - 8, 8.5);  // the threshold is not scrolled
    EXPECT_GT(canvas->contentOffset().y, afterPinch.y);
    EXPECT_TRUE(canvas->data().elements.empty());

    // A stroke while zoomed lands under the finger…
    QTest::touchEvent(widget.get(), screen).press(0, QPoint(60, 180));
    for (int x = 70; x <= 260; x += 10) QTest::touchEvent(widget.get(), screen).move(0, QPoint(x, 180));
    QTest::touchEvent(widget.get(), screen).release(0, QPoint(260, 180));
    EXPECT_GT(redAlong(180, 80, 240), 150);
    EXPECT_EQ(canvas->data().elements.size(), 1u);

    // …and stays at its content place at zoom 1.
    const double zoom = canvas->zoom();
    const CGPoint offset = canvas->contentOffset();
    canvas->setZoom(1);
    canvas->setScale(1);
    canvas->setContentOffset({0, 0});
    canvas->redraw();
    const int y = int(std::lround((180 + offset.y) / zoom));
    const int x0 = int((80 + offset.x) / zoom), x1 = int((240 + offset.x) / zoom);
    EXPECT_GT(redAlong(y, x0, x1), (x1 - x0) * 3 / 4);
    ASSERT_GT(std::abs(y - 180), 10);
    EXPECT_EQ(redAlong(180, x0, x1), 0);  // no longer where the finger was on the zoomed view
}

}  // namespace
