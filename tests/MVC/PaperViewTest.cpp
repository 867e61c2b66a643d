// The drawing on its paper in the drawing screen's window, under a real X server: every wheel,
// key, drag and touchpad gesture goes to the top-level window. The paper is fitted at first,
// zooms about the pointer, scrolls, moves and turns, and a stroke drawn after each lands where
// the pointer went, as the window shows it. Moving the view redraws nothing; a new window size
// keeps the zoom and the centre and never changes the drawing; Ctrl+S saves the whole paper.
//
// With INKVALE_SCREENSHOT_DIR set, the grabs test writes the screen at a phone's and a
// tablet's size with a large paper zoomed and turned (docs/screens/paper-*.png).
#include "SketchPadScreenFixture.h"

#include "LineStrip.h"
#include "Observers.h"
#include "SketchPad/View/PaperNavigation.h"

#include <QDir>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QTabletEvent>
#include <QWheelEvent>

#include <cmath>
#include <numbers>

namespace {

using namespace sketchpad_screen_test;

// Counts the redraws of the canvas's screen target.
class RedrawCounter final : public ActionObserver {
public:
    void canvasRedrawn(Canvas& canvas, RenderTarget& target) override {
        if (&target == canvas.screenTarget()) ++redraws;
    }
    int redraws = 0;
};

class PaperViewTest : public SketchPadScreenTest {
protected:
    DrawingArea* area() const { return view()->drawingArea; }
    sketchpad::PaperNavigation& nav() const { return *area()->navigation(); }
    QWidget* surface() const { return area()->viewport(); }
    QWindow* win() const { return person::windowOf(window.get()); }
    QPoint windowPoint(QPointF inArea) const { return surface()->mapTo(window.get(), inArea.toPoint()); }
    // The paper point (canvas points) shown under a point of the area, and the other way.
    QPointF paperUnder(QPointF inArea) const { return area()->canvasPoint(inArea); }
    QPointF onScreen(QPointF onPaper) const {
        return area()->viewportTransform().map(area()->canvasItem()->mapToScene(onPaper));
    }
    static double distance(QPointF a, QPointF b) { return QLineF(a, b).length(); }

    // The window on a paper of its own (as a drawing kept on it opens), fitted.
    void openOn(PaperSize paper, bool pad = true) {
        open(pad);
        canvas().setPaper(paper, surface()->devicePixelRatioF());
        QTest::qWait(100);
        ASSERT_EQ(canvas().paperSize(), paper);
    }

    // Input through the window.
    void wheel(QPointF inArea, QPoint notches, Qt::KeyboardModifiers modifiers = {}, QPoint pixels = {}) {
        const QPointF at = windowPoint(inArea);
        QWheelEvent event(at, window->mapToGlobal(at), pixels, notches, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(win(), &event);
        QTest::qWait(20);
    }
    void pinch(QPointF inArea, double change) {
        const QPointF at = windowPoint(inArea);
        const QPointF global = window->mapToGlobal(at);
        for (Qt::NativeGestureType type : {Qt::BeginNativeGesture, Qt::ZoomNativeGesture, Qt::EndNativeGesture}) {
            QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at, at, global,
                                      type == Qt::ZoomNativeGesture ? change : 0, QPointF(), 7);
            QApplication::sendEvent(win(), &event);
        }
        QTest::qWait(20);
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(win(), key, modifiers);
        QTest::qWait(20);
    }
    // A drag of `button` through the window along the points (area coordinates).
    void drag(std::vector<QPointF> points, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mousePress(win(), button, modifiers, windowPoint(points.front()));
        for (size_t i = 1; i < points.size(); ++i)
            for (int s = 1; s <= 8; ++s)
                QTest::mouseMove(win(), windowPoint(points[i - 1] + (points[i] - points[i - 1]) * s / 8.0), 5);
        QTest::mouseRelease(win(), button, modifiers, windowPoint(points.back()));
        QTest::qWait(30);
    }
    // A pen drag through the window (tablet events at window coordinates).
    void penDrag(std::vector<QPointF> points) {
        auto send = [&](QEvent::Type type, QPointF inArea) {
            const QPointF at = windowPoint(inArea);
            QTabletEvent event(type, QPointingDevice::primaryPointingDevice(), at, window->mapToGlobal(at), 0.6, 0, 0, 0, 0, 0,
                               Qt::NoModifier, Qt::LeftButton, type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
            QApplication::sendEvent(win(), &event);
        };
        send(QEvent::TabletPress, points.front());
        for (size_t i = 1; i < points.size(); ++i)
            for (int s = 1; s <= 8; ++s) send(QEvent::TabletMove, points[i - 1] + (points[i] - points[i - 1]) * s / 8.0);
        send(QEvent::TabletRelease, points.back());
        QTest::qWait(30);
    }
    // A drag while a key is held down.
    void dragHolding(Qt::Key held, std::vector<QPointF> points, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyPress(win(), held, modifiers);
        drag(std::move(points), Qt::LeftButton, modifiers);
        QTest::keyRelease(win(), held, modifiers);
        QTest::qWait(20);
    }
    // An arc about the area's centre from `from` to `to` radians (screen angles, clockwise).
    std::vector<QPointF> arc(double from, double to, double radius = 150) const {
        const QPointF c = QRectF(surface()->rect()).center();
        std::vector<QPointF> points;
        for (int i = 0; i <= 12; ++i) {
            const double a = from + (to - from) * i / 12;
            points.push_back(c + radius * QPointF(std::cos(a), std::sin(a)));
        }
        return points;
    }

    // A red stroke from `a` to `b` (area points); true when the window shows red along it, and
    // the stroke's recorded ends are the paper points that were under the pointer.
    ::testing::AssertionResult strokeLandsUnderThePointer(QPointF a, QPointF b) {
        // The round pen, solid red, about eight pixels wide on screen at any zoom.
        const auto& pen = canvas().defaultBrush();
        pen->setColor(platform::Color(0.9, 0.05, 0.05, 1));
        pen->setOpacity(1);
        pen->pointSize = 8 / nav().zoom();
        pen->makeCurrent();
        // The stroke's curve runs through the middles of the samples: it ends halfway between the
        // last two (the drag's last step is an eighth of the way).
        const QPointF paperA = paperUnder(a), paperB = paperUnder(a + (b - a) * 15 / 16.0);
        const size_t before = canvas().data().elements.size();
        drag({a, b});
        if (canvas().data().elements.size() != before + 1) return ::testing::AssertionFailure() << "no stroke was recorded";
        auto* strip = dynamic_cast<LineStrip*>(canvas().data().elements.back().get());
        if (!strip || strip->lines.empty()) return ::testing::AssertionFailure() << "the stroke has no lines";
        const QPointF first(strip->lines.front().begin.x, strip->lines.front().begin.y);
        const QPointF last(strip->lines.back().end.x, strip->lines.back().end.y);
        const double slack = 3 / std::min(1.0, nav().zoom());
        if (distance(first, paperA) > slack || distance(last, paperB) > slack)
            return ::testing::AssertionFailure() << "the stroke runs from (" << first.x() << ", " << first.y() << ") to (" << last.x()
                                                 << ", " << last.y() << "), the pointer was over (" << paperA.x() << ", "
                                                 << paperA.y() << ") and (" << paperB.x() << ", " << paperB.y() << ")";
        QTest::qWait(80);
        const QPoint origin = surface()->mapTo(window.get(), QPoint());
        const QImage shown = window->screen()->grabWindow(window->winId()).toImage().copy(QRect(origin, surface()->size()));
        int red = 0, samples = 0;
        for (int i = 2; i <= 18; ++i) {
            const QPointF p = a + (b - a) * i / 20.0;
            ++samples;
            bool found = false;
            for (int dy = -2; dy <= 2 && !found; ++dy)
                for (int dx = -2; dx <= 2 && !found; ++dx) {
                    const QColor c = shown.pixelColor(int(p.x()) + dx, int(p.y()) + dy);
                    found = c.red() > 170 && c.green() < 110 && c.blue() < 110;
                }
            red += found;
        }
        if (red < samples - 1) return ::testing::AssertionFailure() << "red under " << red << " of " << samples << " points";
        return ::testing::AssertionSuccess();
    }
};

// Each input through the window, with what it does to the view; after a zoom, a move and a
// turn, a stroke still lands under the pointer.
TEST_F(PaperViewTest, EveryInputMovesThePaperAndStrokesStillLandUnderThePointer) {
    openOn({2048, 2048});
    const QSizeF size = surface()->size();
    const QPointF centre(size.width() / 2, size.height() / 2), pointer(size.width() * 0.3, size.height() * 0.4);
    const double fitted = nav().zoom();
    EXPECT_LT(fitted, 0.5) << "a large paper is fitted to the window at first";
    EXPECT_EQ(nav().angle(), 0);

    // Ctrl + wheel: three notches in, about the pointer; the label shows the zoom.
    QPointF under = paperUnder(pointer);
    wheel(pointer, {0, 360}, Qt::ControlModifier);
    EXPECT_NEAR(nav().zoom(), fitted * std::pow(2, 0.75), 1e-9);
    EXPECT_LT(distance(paperUnder(pointer), under), 0.5) << "the paper point under the pointer stays";
    EXPECT_TRUE(nav().label()->isVisible());
    EXPECT_EQ(nav().label()->text(), QString("%1%").arg(std::lround(nav().zoom() * 100)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !nav().label()->isVisible(); }, 2500)) << "the label goes after a second";
    EXPECT_TRUE(strokeLandsUnderThePointer({size.width() * 0.25, size.height() * 0.45}, {size.width() * 0.7, size.height() * 0.5}));

    // A touchpad pinch: a tenth larger about where the fingers are.
    double zoom = nav().zoom();
    under = paperUnder(pointer);
    pinch(pointer, 0.1);
    EXPECT_NEAR(nav().zoom(), zoom * 1.1, 1e-9);
    EXPECT_LT(distance(paperUnder(pointer), under), 0.5);

    // The wheel scrolls; with Shift sideways. Two notches: the paper moves 96 points.
    under = paperUnder(centre);
    wheel(centre, {0, -240});
    EXPECT_NEAR(paperUnder(centre).y() - under.y(), 96 / nav().zoom() / 1, 1e-6);
    EXPECT_NEAR(paperUnder(centre).x(), under.x(), 1e-6);
    under = paperUnder(centre);
    wheel(centre, {0, -240}, Qt::ShiftModifier);
    EXPECT_NEAR(paperUnder(centre).x() - under.x(), 96 / nav().zoom(), 1e-6);
    EXPECT_NEAR(paperUnder(centre).y(), under.y(), 1e-6);

    // A middle drag and a Space drag move the paper with the pointer, and paint nothing.
    const size_t strokes = canvas().data().elements.size();
    under = paperUnder({200, 300});
    drag({{200, 300}, {260, 340}}, Qt::MiddleButton);
    EXPECT_LT(distance(paperUnder({260, 340}), under), 0.5);
    under = paperUnder({260, 340});
    dragHolding(Qt::Key_Space, {{260, 340}, {180, 250}});
    EXPECT_LT(distance(paperUnder({180, 250}), under), 0.5);
    // A pen with Space held moves it too; with R held it turns it.
    under = paperUnder({180, 250});
    QTest::keyPress(win(), Qt::Key_Space);
    penDrag({{180, 250}, {230, 300}});
    QTest::keyRelease(win(), Qt::Key_Space);
    EXPECT_LT(distance(paperUnder({230, 300}), under), 0.5);
    QTest::keyPress(win(), Qt::Key_R);
    penDrag(arc(0, 0.3));
    QTest::keyRelease(win(), Qt::Key_R);
    EXPECT_NEAR(nav().angle(), 0.3, 0.02);
    key(Qt::Key_Escape);
    EXPECT_EQ(canvas().data().elements.size(), strokes) << "moving the paper paints nothing";
    EXPECT_TRUE(strokeLandsUnderThePointer({size.width() * 0.2, size.height() * 0.6}, {size.width() * 0.8, size.height() * 0.55}));

    // R + drag turns about the centre as far as the pointer went round it; so does Shift + Space.
    under = paperUnder(centre);
    dragHolding(Qt::Key_R, arc(0, std::numbers::pi / 4));
    EXPECT_NEAR(nav().angle(), std::numbers::pi / 4, 0.02);
    EXPECT_LT(distance(paperUnder(centre), under), 0.5) << "turned about the centre";
    dragHolding(Qt::Key_Space, arc(std::numbers::pi, std::numbers::pi + std::numbers::pi / 6), Qt::ShiftModifier);
    EXPECT_NEAR(nav().angle(), std::numbers::pi / 4 + std::numbers::pi / 6, 0.02);
    EXPECT_EQ(canvas().data().elements.size(), strokes + 1) << "turning paints nothing";
    EXPECT_TRUE(strokeLandsUnderThePointer({size.width() * 0.25, size.height() * 0.35}, {size.width() * 0.75, size.height() * 0.4}));

    // Escape and a double-click on the zoom label turn the paper upright again.
    key(Qt::Key_Escape);
    EXPECT_EQ(nav().angle(), 0);
    dragHolding(Qt::Key_R, arc(0, 0.5));
    ASSERT_NE(nav().angle(), 0);
    ASSERT_TRUE(nav().label()->isVisible());
    QTest::mouseDClick(win(), Qt::LeftButton, {}, nav().label()->mapTo(window.get(), nav().label()->rect().center()));
    EXPECT_EQ(nav().angle(), 0);
    EXPECT_EQ(canvas().data().elements.size(), strokes + 2) << "the double-click paints nothing";

    // Ctrl + plus and Ctrl + minus step through the usual zooms about the centre; Ctrl + 1 is
    // 100%, Ctrl + 0 fits the whole paper again.
    key(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(nav().zoom(), 1);
    under = paperUnder(centre);
    key(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(nav().zoom(), 1.5);
    EXPECT_EQ(nav().label()->text(), "150%");
    key(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(nav().zoom(), 2);
    key(Qt::Key_Minus, Qt::ControlModifier);
    key(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(nav().zoom(), 1);
    EXPECT_LT(distance(paperUnder(centre), under), 0.5);
    key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(nav().zoom(), fitted);
    const QRectF shown = view()->viewDrawingHolder->mapRectToScene(QRectF(QPointF(), view()->viewDrawingHolder->size()));
    EXPECT_TRUE(QRectF(surface()->rect()).contains(shown)) << "all of the paper";
}

// Bad input is brought within bounds: the zoom stays within 5% and 6400% however hard the wheel
// turns, a wheel event of enormous deltas moves the paper at most a window's width and leaves
// some of it in sight, and a gesture with a value that is not a number does nothing.
TEST_F(PaperViewTest, ZoomAndMovesStayWithinTheirLimits) {
    openOn({2048, 2048}, false);
    const QSizeF size = surface()->size();
    const QPointF centre(size.width() / 2, size.height() / 2);
    for (int i = 0; i < 8; ++i) wheel(centre, {0, 120 * 1000}, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(nav().zoom(), sketchpad::PaperNavigation::kMostZoom);
    EXPECT_EQ(nav().label()->text(), "6400%");
    key(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(nav().zoom(), sketchpad::PaperNavigation::kMostZoom);
    for (int i = 0; i < 8; ++i) wheel(centre, {0, -120 * 1000}, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(nav().zoom(), sketchpad::PaperNavigation::kLeastZoom);
    EXPECT_EQ(nav().label()->text(), "5%");
    pinch(centre, 1e9);
    EXPECT_DOUBLE_EQ(nav().zoom(), sketchpad::PaperNavigation::kLeastZoom * 2) << "a pinch doubles at most";
    pinch(centre, std::nan(""));
    EXPECT_DOUBLE_EQ(nav().zoom(), sketchpad::PaperNavigation::kLeastZoom * 2);
    key(Qt::Key_1, Qt::ControlModifier);

    auto holder = view()->viewDrawingHolder;
    for (QPoint pixels : {QPoint(0, 1 << 30), QPoint(-(1 << 30), 0), QPoint(1 << 30, -(1 << 30))}) {
        SCOPED_TRACE(pixels.x());
        const QPointF before = holder->center();
        wheel(centre, {}, {}, pixels);
        const QPointF moved = holder->center() - before;
        EXPECT_LE(std::abs(moved.x()), size.width() + 1e-6);
        EXPECT_LE(std::abs(moved.y()), size.height() + 1e-6);
        const QRectF shown = holder->mapRectToScene(QRectF(QPointF(), holder->size()));
        EXPECT_TRUE(shown.intersects(QRectF(surface()->rect()).adjusted(40, 40, -40, -40))) << "some of the paper stays in sight";
    }
    key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_TRUE(strokeLandsUnderThePointer({size.width() * 0.2, size.height() * 0.5}, {size.width() * 0.8, size.height() * 0.5}));
}

// A zoom, a move or a turn shows the picture the canvas keeps under a new transform: nothing
// is drawn again, and the drawing's pixels stay as they were.
TEST_F(PaperViewTest, MovingTheViewRedrawsNothing) {
    openOn({2048, 2048});
    const QPointF centre = QRectF(surface()->rect()).center();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(strokeLandsUnderThePointer(centre + QPointF(-200 + 40 * i, -100), centre + QPointF(200, -50 + 50 * i)));
    QTest::qWait(100);
    const auto pixels = canvas().screenTarget()->texture()->getBytes();
    auto counter = std::make_shared<RedrawCounter>();
    canvas().addActionObserver(counter);
    wheel(centre, {0, 480}, Qt::ControlModifier);
    wheel(centre, {0, -240});
    drag({{300, 300}, {200, 250}}, Qt::MiddleButton);
    dragHolding(Qt::Key_R, arc(0, 1));
    key(Qt::Key_Minus, Qt::ControlModifier);
    key(Qt::Key_0, Qt::ControlModifier);
    key(Qt::Key_Escape);
    QTest::qWait(200);  // frames shown
    EXPECT_EQ(counter->redraws, 0);
    EXPECT_EQ(canvas().screenTarget()->texture()->getBytes(), pixels);
}

// A new window size (smaller, larger, full screen and back) keeps the paper, its pixels, the
// zoom and the point at the centre; nothing is cut, and Ctrl+0 shows all of it again.
TEST_F(PaperViewTest, ResizingTheWindowNeverChangesOrCutsTheDrawing) {
    open(true);
    const PaperSize paper = canvas().paperSize();
    const double ratio = surface()->devicePixelRatioF();
    EXPECT_EQ(paper, (PaperSize{int(1024 * ratio), int(768 * ratio)})) << "the screen's paper";
    EXPECT_EQ(nav().zoom(), 1);
    EXPECT_TRUE(strokeLandsUnderThePointer({60, 80}, {960, 640}));
    EXPECT_TRUE(strokeLandsUnderThePointer({960, 80}, {60, 640}));
    QTest::qWait(100);
    const auto pixels = canvas().screenTarget()->texture()->getBytes();
    key(Qt::Key_Plus, Qt::ControlModifier);
    const double zoom = nav().zoom();
    for (QSize size : {QSize(700, 500), QSize(1280, 900), QSize(390, 844)}) {
        SCOPED_TRACE(size.width());
        const QPointF middle = paperUnder(QRectF(surface()->rect()).center());
        window->resize(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return surface()->size() == size; }, 2000));
        QTest::qWait(100);
        EXPECT_EQ(canvas().paperSize(), paper);
        EXPECT_EQ(nav().zoom(), zoom);
        EXPECT_LT(distance(paperUnder(QRectF(surface()->rect()).center()), middle), 0.5);
        EXPECT_EQ(canvas().screenTarget()->texture()->getBytes(), pixels);
    }
    key(Qt::Key_F11);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isFullScreen(); }, 2000));
    QTest::qWait(300);
    key(Qt::Key_F11);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isFullScreen(); }, 2000));
    QTest::qWait(300);
    EXPECT_EQ(canvas().paperSize(), paper);
    EXPECT_EQ(nav().zoom(), zoom);
    EXPECT_EQ(canvas().screenTarget()->texture()->getBytes(), pixels);
    key(Qt::Key_0, Qt::ControlModifier);
    const QRectF shown = view()->viewDrawingHolder->mapRectToScene(QRectF(QPointF(), view()->viewDrawingHolder->size()));
    EXPECT_TRUE(QRectF(surface()->rect()).adjusted(-1, -1, 1, 1).contains(shown)) << "Fit brings all of it back";
}

// Ctrl+S after the window shrank writes the whole paper, drawn again from the record: every
// corner's stroke is in the picture, which is what the canvas shows of the paper; a stroke that
// ran off the paper is cut at its edge.
TEST_F(PaperViewTest, SavingAfterTheWindowShrankWritesTheWholePaper) {
    open(true);
    const double ratio = surface()->devicePixelRatioF();
    const QSizeF size = view()->viewDrawingHolder->size();  // the screen's paper, in points
    // At half size the paper's corners are clear of the bars: a stroke in each.
    key(Qt::Key_Minus, Qt::ControlModifier);
    key(Qt::Key_Minus, Qt::ControlModifier);
    ASSERT_EQ(nav().zoom(), 0.5);
    const QPointF corners[] = {{40, 40}, {size.width() - 40, 40}, {40, size.height() - 40}, {size.width() - 40, size.height() - 40}};
    for (QPointF c : corners) EXPECT_TRUE(strokeLandsUnderThePointer(onScreen(c + QPointF(-20, -10)), onScreen(c + QPointF(20, 10))));
    window->resize(700, 500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return surface()->size() == QSize(700, 500); }, 2000));
    ASSERT_EQ(nav().zoom(), 0.5);
    drag({{200, 250}, {690, 250}});  // on past the paper's right edge into the grey
    QTest::qWait(100);

    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(library->images.size(), 1u);
    const QImage saved = library->images[0].convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(saved.size(), QSize(int(1024 * ratio), int(768 * ratio))) << "the whole paper";
    auto darkNear = [&](QPointF at) {
        int dark = 0;
        for (int dy = -8; dy <= 8; ++dy)
            for (int dx = -18; dx <= 18; ++dx) dark += saved.pixelColor(int(at.x() * ratio) + dx, int(at.y() * ratio) + dy).lightness() < 160;
        return dark;
    };
    for (QPointF c : corners) EXPECT_GT(darkNear(c), 20) << c.x() << ", " << c.y();
    EXPECT_GT(darkNear({size.width() - 20, size.height() / 2}), 20) << "the stroke runs to the paper's edge";
    EXPECT_EQ(saved, pixels().convertToFormat(QImage::Format_RGB32)) << "what the canvas shows of its paper";
    QTest::qWait(50);
    UIAlertController* alert = waitForAlert();
    ASSERT_NE(alert, nullptr);
    const QStringList lines = alert->message().split('\n');
    ASSERT_EQ(lines.size(), 2) << alert->message().toStdString();
    EXPECT_EQ(lines[0], "Your Drawing has been saved to your photos.");
    EXPECT_EQ(lines[1], QDir::toNativeSeparators(RecordingPhotoLibrary::kFolder));
}

// ---------------------------------------------------------------- grabs

TEST_F(PaperViewTest, ScreenGrabs) {
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "INKVALE_SCREENSHOT_DIR is not set";
    for (bool pad : {false, true}) {
        openOn({2048, 2048}, pad);
        const QSizeF size = surface()->size();
        const QString name = pad ? "tablet" : "phone";
        // A few crayon strokes across the paper, as a person draws them.
        view()->brushColor = platform::Color::black();
        view()->btnCrayonTapped(brushType(1));
        const QRectF paper = view()->viewDrawingHolder->mapRectToScene(QRectF(QPointF(), view()->viewDrawingHolder->size()));
        for (int i = 0; i < 7; ++i) {
            std::vector<QPointF> wave;
            for (int k = 0; k <= 16; ++k)
                wave.push_back({paper.left() + paper.width() * (0.1 + 0.8 * k / 16),
                                paper.top() + paper.height() * (0.15 + 0.1 * i + 0.04 * std::sin(k / 2.5 + i))});
            drag(wave);
        }
        QTest::qWait(1200);
        window->screen()->grabWindow(window->winId()).toImage().save(QDir(folder).filePath(QString("paper-%1-fitted.png").arg(name)));
        wheel({size.width() * 0.4, size.height() * 0.45}, {0, 480}, Qt::ControlModifier);
        dragHolding(Qt::Key_R, arc(0, 0.35));
        QTest::qWait(150);
        window->screen()->grabWindow(window->winId()).toImage().save(
            QDir(folder).filePath(QString("paper-%1-zoomed-turned.png").arg(name)));
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
