// The overlay as the drawing area holds it: an item above a stand-in canvas in a graphics
// view, driven by real mouse, touch and tablet events on the view's viewport.
#include "VectorDrawView.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Type = VectorPath::ElementType;
using DrawMode = VectorDrawView::DrawMode;

// Each callback passes through record(), so a gesture reads as a short list of names that a test
// can compare as a whole. The types list gets one entry per callback and is not shortened, so it
// doesn't line up with calls by index.
struct RecordingDelegate final : VectorDrawViewDelegate {
    std::vector<std::string> calls;
    std::vector<platform::TouchType> types;
    // Returned from the should callback. A test sets it to false to have the next gesture refused.
    bool answer = true;
    bool vectorDrawShouldBeginDrawing(VectorDrawView&, const VectorTouch& t) override {
        record("should", t);
        return answer;
    }
    void vectorDrawDidBeginDrawing(VectorDrawView&, const VectorTouch& t) override { record("began", t); }
    void vectorDrawIsDrawing(VectorDrawView&, const VectorTouch& t) override { record("moving", t); }
    void vectorDrawDidFinishDrawing(VectorDrawView&, const VectorTouch& t) override { record("finished", t); }
    void vectorDrawDidCancelDrawing(VectorDrawView&, const VectorTouch& t) override { record("cancelled", t); }
    void record(const char* call, const VectorTouch& t) {
        // Any call that repeats the last one is dropped, not just moves. Four moves after a began
        // leave should, began, moving, and two gestures that each report only finished leave a
        // single finished.
        if (calls.empty() || calls.back() != call) calls.emplace_back(call);  // runs of moves count once
        types.push_back(t.type);
    }
};

// Pure red differs from the blue brush in both channels, so one pixel tells whether the overlay or
// the canvas shows there.
const QColor kCanvasRed(255, 0, 0);

// Builds a fresh scene, view and overlay for each test. Drag helpers take points in the overlay's
// own coordinates and send events to the viewport. Results are read from the overlay's items, from
// the recorded calls and from rendered pixels.
class VectorDrawViewTest : public ::testing::Test {
protected:
    // QApplication keeps referring to argc and argv for as long as it lives, so they are static
    // and not locals that end with this call. An application that already exists in the process is
    // reused, since Qt permits only one.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "overlay_view_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    // The view has no frame or scroll bars, is aligned to the top left and is as large as the
    // scene, so a scene point and a viewport pixel have the same coordinates unless a test
    // transforms the holder.
    void SetUp() override {
        scene = std::make_unique<QGraphicsScene>(0, 0, 300, 200);
        scene->addRect(0, 0, 300, 200, Qt::NoPen, kCanvasRed);  // stands in for the canvas
        // The rectangle is empty and has no pen, so it paints nothing itself; it only carries the
        // position, rotation and scale that the overlay inherits.
        holder = new QGraphicsRectItem(0, 0, 0, 0);             // the drawing area's container
        holder->setPen(Qt::NoPen);
        scene->addItem(holder);
        overlay = new VectorDrawView({{0, 0}, {300, 200}}, holder);
        view = std::make_unique<QGraphicsView>(scene.get());
        view->setFrameShape(QFrame::NoFrame);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view->setSceneRect(0, 0, 300, 200);
        view->resize(300, 200);
        // QGraphicsScene passes no tablet events on to its items, so without this step penDrag()
        // would never reach the overlay.
        overlay->attachTabletInput(*view);
        view->show();
        // Events and grabs need a window that is really on screen, so setup stops here if it is
        // not exposed in time.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        delegate = std::make_shared<RecordingDelegate>();
        overlay->setDelegate(delegate);
        overlay->setBrush(std::make_shared<VectorBrush>(platform::Color{0, 0, 1, 1}, 6, 1));
    }

    // Goes from item to scene to view and rounds to a whole pixel. Events and pixel checks both
    // use it, so they agree even when the holder is turned or scaled.
    QPoint viewPoint(QPointF itemPoint) const { return view->mapFromScene(overlay->mapToScene(itemPoint)); }

    // Presses at the first point, moves to each later one and releases at the last, so the final
    // point gets both a move and a release. The list must not be empty.
    void mouseDrag(std::initializer_list<QPointF> points) {
        QWidget* viewport = view->viewport();
        auto it = points.begin();
        QTest::mousePress(viewport, Qt::LeftButton, {}, viewPoint(*it));
        for (++it; it != points.end(); ++it) {
            const QPoint at = viewPoint(*it);
            // The event is built by hand so that it reports the left button as held during the
            // move, while no button changes state.
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, viewPoint(*(points.end() - 1)));
    }

    void touchDrag(std::initializer_list<QPointF> points) {
        // One touch device is created on first use and shared by later drags and tests.
        static QPointingDevice* screen = QTest::createTouchDevice();
        auto it = points.begin();
        // The temporary returned by touchEvent() sends its event when it is destroyed at the end
        // of the statement, so each statement here delivers one separate touch event.
        QTest::touchEvent(view->viewport(), screen).press(0, viewPoint(*it));
        for (++it; it != points.end(); ++it) QTest::touchEvent(view->viewport(), screen).move(0, viewPoint(*it));
        QTest::touchEvent(view->viewport(), screen).release(0, viewPoint(*(points.end() - 1)));
    }

    // Follows the same press, move, release pattern as mouseDrag(), with a constant pressure of
    // 0.8. The release reports no button as still held.
    void penDrag(std::initializer_list<QPointF> points) {
        auto send = [&](QEvent::Type type, QPointF itemPoint) {
            const QPointF at = viewPoint(itemPoint);
            QTabletEvent event(type, QPointingDevice::primaryPointingDevice(), at, view->viewport()->mapToGlobal(at), 0.8,
                               0, 0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton,
                               type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
            QApplication::sendEvent(view->viewport(), &event);
        };
        auto it = points.begin();
        send(QEvent::TabletPress, *it);
        for (++it; it != points.end(); ++it) send(QEvent::TabletMove, *it);
        send(QEvent::TabletRelease, *(points.end() - 1));
    }

    // What the window shows at a point of the overlay.
    QColor shown(QPointF itemPoint) const {
        // The grab renders the viewport again, so it shows the canvas and the overlay composited.
        // View coordinates serve directly as pixel positions, which relies on a device pixel ratio
        // of 1.
        const QImage grab = view->viewport()->grab().toImage();
        return grab.pixelColor(viewPoint(itemPoint));
    }
    // Reads the overlay's own layer without the canvas behind it, which tells an erased or empty
    // pixel (alpha 0) from a painted one.
    int overlayAlpha(QPointF itemPoint) const { return overlay->layerImage().pixelColor(itemPoint.toPoint()).alpha(); }

    // Members are destroyed in reverse order, so the view goes before the scene it shows. The
    // holder is owned by the scene, which is why it is a plain pointer.
    std::unique_ptr<QGraphicsScene> scene;
    std::unique_ptr<QGraphicsView> view;
    QGraphicsRectItem* holder = nullptr;
    VectorDrawView* overlay = nullptr;
    std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(VectorDrawViewTest, AFilledRectDragLeavesTheRectangle) {
    overlay->drawMode = DrawMode::rect;
    overlay->shouldFillPath = true;
    mouseDrag({{10, 20}, {30, 12}, {45, 8}, {60, 5}});

    ASSERT_EQ(overlay->drawItems.size(), 1u);
    const auto& item = overlay->drawItems.front();
    EXPECT_TRUE(item.isFillPath);
    // The drag goes up and to the right, from (10, 20) to (60, 5), so the box starts at the
    // smaller y: origin (10, 5), width 60 - 10 = 50, height 20 - 5 = 15. The points in between
    // leave no trace.
    EXPECT_EQ(item.path->boundingBox(), (CGRect{{10, 5}, {50, 15}}));
    EXPECT_EQ(*item.path, VectorDrawView::shapePath(VectorDrawView::ShapeType::rectangle, {10, 20}, {60, 5}));
    EXPECT_EQ(overlay->drawingHistory(), overlay->drawItems);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should", "began", "moving", "finished"}));

    EXPECT_EQ(shown({35, 12}), QColor(0, 0, 255));
    EXPECT_EQ(shown({35, 30}), kCanvasRed);  // the overlay is transparent elsewhere
    EXPECT_EQ(shown({5, 12}), kCanvasRed);
}

TEST_F(VectorDrawViewTest, EachModeMakesItsPath) {
    struct Row {
        const char* label;
        DrawMode mode;
        std::initializer_list<QPointF> drag;
        std::vector<Type> elements;
        QPointF painted;    // a point the item covers, or (-1, -1)
    };
    // The line row has three drag points but one segment, because a move replaces the end point;
    // (50, 40) is halfway from (20, 20) to (80, 60). The flat ellipse ends at its starting x, so
    // its path is empty although it passed x = 60. The free stroke adds a move and a curve for
    // each of its three moves.
    const Row rows[] = {
        {"line follows the finger", DrawMode::line, {{20, 20}, {40, 30}, {80, 60}}, {Type::moveToPoint, Type::addLineToPoint}, {50, 40}},
        {"ellipse, same x", DrawMode::ellipse, {{50, 20}, {60, 40}, {50, 80}}, {}, {-1, -1}},
        {"ellipse", DrawMode::ellipse, {{20, 20}, {120, 80}},
         {Type::moveToPoint, Type::addCurveToPoint, Type::addCurveToPoint, Type::addCurveToPoint, Type::addCurveToPoint, Type::closeSubpath},
         {20, 50}},
        {"free stroke", DrawMode::draw, {{10, 100}, {30, 100}, {50, 100}, {70, 100}},
         {Type::moveToPoint, Type::addQuadCurveToPoint, Type::moveToPoint, Type::addQuadCurveToPoint, Type::moveToPoint,
          Type::addQuadCurveToPoint},
         {40, 100}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // Starts each row without items, so that index 0 is the item this row has drawn.
        overlay->loadItems({});
        overlay->drawMode = row.mode;
        mouseDrag(row.drag);
        ASSERT_EQ(overlay->drawItems.size(), 1u);
        std::vector<Type> elements;
        for (const auto& e : overlay->drawItems[0].path->elements()) elements.push_back(e.type);
        EXPECT_EQ(elements, row.elements);
        EXPECT_FALSE(overlay->drawItems[0].isFillPath);
        if (row.painted.x() >= 0) {
            EXPECT_EQ(shown(row.painted), QColor(0, 0, 255));
        } else {
            // An empty path still makes an item, but it must not colour a single pixel of the
            // layer, so the whole layer is scanned.
            const QImage layer = overlay->layerImage();
            int painted = 0;
            for (int y = 0; y < layer.height(); ++y)
                for (int x = 0; x < layer.width(); ++x) painted += layer.pixelColor(x, y).alpha() > 0;
            EXPECT_EQ(painted, 0);
        }
    }
    // The free stroke's first piece runs from the start to the middle of the first move.
    const auto& first = overlay->drawItems[0].path->elements();
    EXPECT_EQ(first[0].points[0], (CGPoint{10, 100}));
    // Halfway between (10, 100) and (30, 100). These checks depend on the free stroke being the
    // last row, since its item is the one left in drawItems.
    EXPECT_EQ(first[1].points[1], (CGPoint{20, 100}));
    EXPECT_EQ(overlay->firstPoint(), (CGPoint{10, 100}));
    // The last three points come from the moves alone. Had the release at (70, 100) counted as
    // another point, previousPoint would be 70 as well, not 50.
    EXPECT_EQ(overlay->currentPoint(), (CGPoint{70, 100}));
    EXPECT_EQ(overlay->previousPoint(), (CGPoint{50, 100}));
    EXPECT_EQ(overlay->previousPreviousPoint(), (CGPoint{30, 100}));
}

TEST_F(VectorDrawViewTest, UndoRedoAndClearKeepTheHistory) {
    overlay->drawMode = DrawMode::line;
    // Three horizontal lines, each 100 long and 60 apart, so with a width of 6 they never touch
    // and each can be checked by a pixel of its own.
    const QPointF rows[] = {{20, 40}, {20, 100}, {20, 160}};
    for (QPointF start : rows) mouseDrag({start, start + QPointF(100, 0)});
    const auto three = overlay->drawItems;
    ASSERT_EQ(three.size(), 3u);

    overlay->undo();
    overlay->undo();
    EXPECT_EQ(overlay->drawItems, std::vector(three.begin(), three.begin() + 1));
    EXPECT_EQ(shown({70, 100}), kCanvasRed);
    EXPECT_TRUE(overlay->canRedo());
    overlay->redo();
    EXPECT_EQ(shown({70, 100}), QColor(0, 0, 255));
    overlay->undo();
    mouseDrag({{150, 60}, {250, 60}});  // a new gesture drops what redo could bring back
    EXPECT_FALSE(overlay->canRedo());
    EXPECT_EQ(overlay->drawingHistory().size(), 2u);
    EXPECT_EQ(overlay->drawingHistory()[0], three[0]);

    // Loading replaces the history too, so nothing from before can be redone.
    overlay->loadItems(three);
    EXPECT_FALSE(overlay->canRedo());
    overlay->clear();
    EXPECT_FALSE(overlay->canUndo());
    for (QPointF start : rows) EXPECT_EQ(shown(start + QPointF(50, 0)), kCanvasRed);
    // Clearing works like undoing everything: the items move to the redo side, and three redos
    // return them in their first order.
    for (int i = 0; i < 3; ++i) overlay->redo();
    EXPECT_EQ(overlay->drawItems, three);
    EXPECT_FALSE(overlay->canRedo());
    overlay->redo();  // nothing left to bring back
    EXPECT_EQ(overlay->drawItems.size(), 3u);

    // Assigning the items is a plain store: shown only after the caller asks for a redraw.
    ASSERT_EQ(shown({70, 40}), QColor(0, 0, 255));
    overlay->drawItems.clear();
    EXPECT_GT(overlayAlpha({70, 40}), 0);
    // The history still has three items here while drawItems is empty, so the undo below must
    // leave drawItems empty and not restore two items from the history.
    EXPECT_EQ(overlay->drawingHistory().size(), 3u);
    overlay->setNeedsDisplay();
    EXPECT_EQ(overlayAlpha({70, 40}), 0);
    overlay->undo();  // nothing to undo
    EXPECT_TRUE(overlay->drawItems.empty());
}

TEST_F(VectorDrawViewTest, TouchTypesOutsideTheAllowedOnesReachOnlyTheFinish) {
    overlay->drawMode = DrawMode::line;
    overlay->allowedTouchTypes = {VectorDrawView::TouchType::pencil};
    touchDrag({{20, 20}, {60, 60}, {100, 100}});
    mouseDrag({{20, 150}, {100, 150}});
    // Both the touch and the mouse drag report only finished, and record() merges the two into one
    // entry. The mouse does not pass as a pencil.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"finished"}));
    EXPECT_TRUE(overlay->drawItems.empty());
    EXPECT_EQ(shown({60, 60}), kCanvasRed);

    delegate->calls.clear();
    penDrag({{20, 20}, {60, 60}, {100, 100}});
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should", "began", "moving", "finished"}));
    EXPECT_EQ(delegate->types.back(), platform::TouchType::stylus);
    ASSERT_EQ(overlay->drawItems.size(), 1u);
    EXPECT_EQ(overlay->drawItems[0].path->boundingBox(), (CGRect{{20, 20}, {80, 80}}));

    overlay->allowedTouchTypes = {VectorDrawView::TouchType::finger};
    delegate->calls.clear();
    penDrag({{150, 20}, {200, 60}});
    touchDrag({{150, 100}, {250, 120}});
    // The first finished belongs to the pen, now the type left out; the other four calls are the
    // finger's complete gesture.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"finished", "should", "began", "moving", "finished"}));
    ASSERT_EQ(overlay->drawItems.size(), 2u);
    EXPECT_EQ(overlay->drawItems[1].path->boundingBox(), (CGRect{{150, 100}, {100, 20}}));
}

TEST_F(VectorDrawViewTest, WhileDisabledNoDelegateCallHappens) {
    overlay->setEnabled(false);
    mouseDrag({{20, 20}, {100, 100}});
    touchDrag({{20, 20}, {100, 100}});
    // Calling the handlers directly bypasses Qt's event delivery, so this shows that they check
    // the enabled state themselves.
    const std::vector<VectorTouch> touch{{{50, 50}, {50, 50}}};
    overlay->touchesBegan(touch);
    overlay->touchesMoved(touch);
    overlay->touchesEnded(touch);
    overlay->touchesCancelled(touch);
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_TRUE(overlay->drawItems.empty());

    overlay->setEnabled(true);
    overlay->touchesBegan(touch);
    overlay->touchesCancelled(touch);
    // A cancelled gesture ends with cancelled and gets no finished call.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should", "began", "cancelled"}));
}

TEST_F(VectorDrawViewTest, ARefusedGestureDrawsNothingAndLeavesEarlierItemsAlone) {
    overlay->drawMode = DrawMode::line;
    mouseDrag({{20, 20}, {120, 20}});
    const auto drawn = overlay->drawItems;
    // A copy of the path's value. Items hold their path through a pointer, so comparing the items
    // alone could miss a path that was changed in place.
    const VectorPath firstPath = *drawn[0].path;
    delegate->answer = false;
    delegate->calls.clear();
    mouseDrag({{20, 100}, {60, 120}, {120, 140}});
    // A refusal suppresses began and moving, but the release still reports finished.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"should", "finished"}));
    EXPECT_EQ(overlay->drawItems, drawn);
    EXPECT_EQ(*overlay->drawItems[0].path, firstPath);
    // A free stroke grows piece by piece, so a refused one must not append its pieces to the last
    // accepted item.
    overlay->drawMode = DrawMode::draw;
    mouseDrag({{20, 30}, {60, 40}});
    EXPECT_EQ(*overlay->drawItems[0].path, firstPath);
}

TEST_F(VectorDrawViewTest, AClearBrushErasesOverlayPixelsOnly) {
    overlay->drawMode = DrawMode::line;
    // At width 20 the line covers y 40 to 60, and the eraser stroke at x = 150 covers x 140 to
    // 160. The point (100, 50) is only in the first and (150, 50) is in both.
    overlay->brush()->width = 20;
    mouseDrag({{20, 50}, {280, 50}});
    overlay->pencilInteraction().preferredTapAction = VectorDrawView::PencilPreferredAction::switchEraser;
    overlay->pencilDoubleTapped();
    ASSERT_EQ(overlay->brush()->blendMode, VectorColorBlendMode::clear);
    mouseDrag({{150, 10}, {150, 190}});
    ASSERT_EQ(overlay->drawItems.size(), 2u);
    // The eraser stroke is an ordinary item that keeps its blend mode. The earlier line keeps its
    // own too, as it stays blue after the switch.
    EXPECT_EQ(overlay->drawItems[1].brush->blendMode, VectorColorBlendMode::clear);

    EXPECT_EQ(shown({100, 50}), QColor(0, 0, 255));
    EXPECT_EQ(shown({150, 50}), kCanvasRed);  // the canvas shows through the erased stroke
    EXPECT_EQ(shown({150, 150}), kCanvasRed);
    EXPECT_EQ(overlayAlpha({150, 50}), 0);
    EXPECT_EQ(overlayAlpha({100, 50}), 255);

    overlay->pencilDoubleTapped();
    EXPECT_EQ(overlay->brush()->blendMode, VectorColorBlendMode::normal);
}

// All three input kinds must undo the holder's move, rotation and scale to arrive at the same item
// coordinates.
TEST_F(VectorDrawViewTest, TouchesAreMappedThroughTheHoldersTransform) {
    holder->setPos(150, 10);
    holder->setRotation(30);
    holder->setScale(1.5);
    // The smaller frame keeps the turned overlay inside the 300 by 200 view. Its corner (100, 80),
    // for instance, lands near (220, 189).
    overlay->setFrame({{0, 0}, {100, 80}});
    overlay->drawMode = DrawMode::rect;
    overlay->shouldFillPath = true;
    struct Row {
        const char* label;
        std::function<void()> drag;
    };
    const Row rows[] = {
        {"mouse", [&] { mouseDrag({{10, 20}, {40, 10}, {60, 5}}); }},
        {"touch", [&] { touchDrag({{10, 20}, {40, 10}, {60, 5}}); }},
        {"pen", [&] { penDrag({{10, 20}, {40, 10}, {60, 5}}); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        overlay->loadItems({});
        row.drag();
        ASSERT_EQ(overlay->drawItems.size(), 1u);
        const auto box = overlay->drawItems[0].path->boundingBox();
        ASSERT_TRUE(box);
        // View pixels are whole: a point lands within a pixel of the turned, scaled target.
        EXPECT_NEAR(box->origin.x, 10, 0.8);
        EXPECT_NEAR(box->origin.y, 5, 0.8);
        EXPECT_NEAR(box->size.width, 50, 1.2);
        EXPECT_NEAR(box->size.height, 15, 1.2);
        EXPECT_EQ(shown({35, 12}), QColor(0, 0, 255));
        EXPECT_EQ(shown({35, 40}), kCanvasRed);
    }
}

TEST_F(VectorDrawViewTest, ThePensDoubleTapSwapsBrushesOrTogglesTheEraser) {
    const auto first = overlay->brush();
    const auto before = overlay->previousBrush();
    overlay->pencilInteraction().preferredTapAction = VectorDrawView::PencilPreferredAction::switchPrevious;
    overlay->pencilDoubleTapped();
    // The two brushes trade places as objects, so a second tap would bring the first one back.
    EXPECT_EQ(overlay->brush(), before);
    EXPECT_EQ(overlay->previousBrush(), first);

    overlay->pencilInteraction().preferredTapAction = VectorDrawView::PencilPreferredAction::showColorPalette;
    overlay->pencilDoubleTapped();
    // The palette action leaves the current brush as it is.
    EXPECT_EQ(overlay->brush(), before);

    overlay->setPencilInteractive(false);
    EXPECT_FALSE(overlay->pencilInteraction().isEnabled);
    overlay->pencilInteraction().preferredTapAction = VectorDrawView::PencilPreferredAction::switchEraser;
    overlay->pencilDoubleTapped();
    // With the interaction disabled the tap is ignored, even though an eraser action is set.
    EXPECT_EQ(overlay->brush()->blendMode, VectorColorBlendMode::normal);
}

TEST(VectorDrawViewDefaults, ANewViewStartsAsDocumented) {
    VectorDrawView view({{5, 6}, {70, 80}});
    EXPECT_EQ(view.frame(), (CGRect{{5, 6}, {70, 80}}));
    EXPECT_EQ(view.brush()->width, 3);
    EXPECT_EQ(view.brush()->opacity, 1);
    EXPECT_EQ(view.brush()->color, (VectorColor{0, 0, 0, 1}));
    // They are two separate objects with the same width, so editing the current brush does not
    // alter the previous one.
    EXPECT_NE(view.brush(), view.previousBrush());
    EXPECT_EQ(view.previousBrush()->width, 3);
    EXPECT_TRUE(view.isEnabled());
    EXPECT_EQ(view.drawMode, DrawMode::draw);
    EXPECT_FALSE(view.shouldFillPath);
    EXPECT_TRUE(view.isPencilInteractive());
    EXPECT_EQ(view.allowedTouchTypes,
              (std::vector<VectorDrawView::TouchType>{VectorDrawView::TouchType::finger, VectorDrawView::TouchType::pencil}));
    EXPECT_TRUE(view.drawItems.empty());
    EXPECT_FALSE(view.delegate());
    auto replaced = view.brush();
    view.setBrush(std::make_shared<VectorBrush>(platform::Color::white(), 2, 1));
    // Setting a brush keeps the replaced object itself as the previous brush, which is what the
    // pen's switchPrevious action returns to.
    EXPECT_EQ(view.previousBrush(), replaced);
}

}  // namespace
