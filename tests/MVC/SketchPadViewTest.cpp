// The drawing screen's root view under a real X server, with real mouse and key events:
// set-up and the start brush, the highlight line, shapes onto the canvas, double taps, the
// rating prompt's count, full screen, the drawer's drag band, undo and redo, save and keys.
#include "Canvas.h"
#include "RedrawSnapshots.h"
#include "LineStrip.h"
#include "SketchPad/View/SketchPadView.h"
#include "core/Log.h"
#include "ui/Palette.h"
#include "ui/Shell.h"
#include "services/PhotoLibrary.h"
#include "services/testing/CountingRatingPrompt.h"
#include "services/testing/RecordingPhotoLibrary.h"
#include "../support/OwnSettings.h"
#include "../support/QtTestApp.h"

#include <QDir>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Button = sketchpad::SketchPadButton;

// Writes down what the view asks its controller for.
class RecordingDelegate final : public SketchPadDelegate {
public:
    // The labels recorded here are compared word for word in the tests. Most checks would fail on
    // a changed label, but the double tap test asks that "size and opacity" is absent for the
    // brush picker, and that check would pass unnoticed if the label were reworded here alone.
    void showTextPanel(QAbstractButton* from) override { asked("text", from); }
    void showShapePanel(QAbstractButton* from) override { asked("shapes", from); }
    void showPictureMenu(QAbstractButton* from) override { asked("pictures", from); }
    void showClearMenu(QAbstractButton* from) override { asked("clear", from); }
    void showColorPanel(QAbstractButton* from) override { asked("colour", from); }
    void showBrushPanel(QAbstractButton* from) override { asked("brushes", from); }
    void showSizeOpacityPanel(QAbstractButton* from) override { asked("size and opacity", from); }
    void showDrawings(QAbstractButton* from) override { asked("drawings", from); }
    // The three lists grow together, so index i in each belongs to the same save. An empty errors
    // list means no report has come yet; an entry without a value means the save succeeded. Tests
    // wait on errors first and then look inside the entry.
    void imageDidFinishSaving(const QImage& image, const std::optional<QString>& error, const QString& savedTo) override {
        saved.push_back(image);
        errors.push_back(error);
        paths.push_back(savedTo);
    }
    void asked(const std::string& what, QAbstractButton* from) { requests.emplace_back(what, from); }

    std::vector<std::pair<std::string, QAbstractButton*>> requests;
    std::vector<QImage> saved;
    std::vector<std::optional<QString>> errors;
    std::vector<QString> paths;
};

// Runs the view on its own, with no controller behind it: requests end up in the recorder, and a
// test that needs the controller's answer, such as picking a shape, makes that call itself.
class SketchPadViewTest : public ::testing::Test {
protected:
    // Runs once, ahead of the first SetUp, because Qt widgets can't be created before the
    // application object exists.
    static void SetUpTestSuite() { qtTestApp(true); }

    // The order matters: the prompt, the photo library and the log sink are replaced before the
    // view is created, so nothing it does during set-up reaches the real ones and its first log
    // lines are already recorded.
    void SetUp() override {
        previousPrompt = inkvale::setDefaultRatingPrompt(prompt);
        // The counter lives outside the fixture, so taps from an earlier test would carry over.
        // Starting at zero makes the fifth and the tenth counted tap the ones that ask for a
        // prompt.
        inkvale::reviewPromptCounter = 0;
        previousLibrary = inkvale::setDefaultPhotoLibrary(library);
        // The sink captures this, so it may not outlive the fixture object; TearDown puts the
        // previous one back.
        previousSink = platform::setLogSink([this](std::string_view line) { logged.emplace_back(line); });
        view = inkvale::View::create<SketchPadView>();
        view->delegate = delegate;
        view->resize(390, 844);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        // The canvas appears some time after the view is shown, and canvas() dereferences it
        // without a check. A failed ASSERT in SetUp makes googletest skip the test body, so no
        // test runs on a null canvas.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->canvas() != nullptr; }, 3000));
    }

    void TearDown() override {
        // The view goes first, while the doubles and the sink are still in place for whatever its
        // destruction calls or logs. The globals are then restored in the reverse order of SetUp,
        // which also removes a photo library that a test installed itself.
        delete view;
        platform::setLogSink(previousSink);
        inkvale::setDefaultPhotoLibrary(previousLibrary);
        inkvale::setDefaultRatingPrompt(previousPrompt);
    }

    // Waits until the bar has slid in and the drawer has closed after set-up.
    void settle() {
        // The log isn't cleared between steps, so this counts arrivals since the test began. A
        // later arrival has to be awaited as the second one, as the full screen tests do. A failed
        // ASSERT here leaves settle() but not the test that called it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return count("Animation In Complete") >= 1; }, 3000));
        QTest::qWait(350);  // the drawer's closing ends 0.2 s after the bar's arrival
    }
    int count(const std::string& line) const { return int(std::count(logged.begin(), logged.end(), line)); }

    // Positions in the bar: 0 pencil, 1 crayon, 2 bristle pen, 3 brush picker, 4 eraser. In the
    // drawer: 0 text, 1 shapes, 2 pictures, 3 clear, 4 colour. The tests rely on this order.
    Button* brushButton(int index) const { return view->arrBrushTypesButtons->at(index); }
    Button* optionButton(int index) const { return view->arrOptionsButtons->at(index); }
    // Strokes are sent to the viewport, so the points given to drag() are in its coordinates.
    QWidget* surface() const { return view->drawingArea->viewport(); }
    Canvas& canvas() const { return *view->canvas(); }
    // One stroke or one finished shape is one element, which makes this number the measure of what
    // undo, redo and clear did.
    size_t elements() const { return canvas().data().elements.size(); }

    // A button is listed once for each highlight line it carries, not once in total. If a second
    // tap on the pencil added another line, the result would be {pencil, pencil} and a comparison
    // with {pencil} would fail.
    static std::vector<Button*> highlighted(const std::vector<Button*>& buttons) {
        std::vector<Button*> marked;
        for (Button* b : buttons)
            for (int i = 0; i < int(b->findChildren<QWidget*>("layer_border", Qt::FindDirectChildrenOnly).size()); ++i)
                marked.push_back(b);
        return marked;
    }
    // Both rows are joined, the bar first, so equality with a single button also proves that the
    // other row has no line left.
    std::vector<Button*> allHighlighted() const {
        auto marked = highlighted(*view->arrBrushTypesButtons);
        for (Button* b : highlighted(*view->arrOptionsButtons)) marked.push_back(b);
        return marked;
    }

    // A mouse drag in `steps` moves, with the button held.
    static void drag(QWidget* target, QPoint from, QPoint to, int steps = 10) {
        // The press is at the start point, the moves follow at equal distances, and the last move
        // and the release are both at the end point. From (100, 300) to (300, 320) in 10 steps, a
        // move advances by (20, 2).
        QTest::mousePress(target, Qt::LeftButton, {}, from);
        for (int i = 1; i <= steps; ++i) {
            // The sum is done in floating point to keep fractions: 270 points in 40 steps are 6.75
            // a step, which whole-number points would round.
            const QPointF at = from + QPointF(to - from) * i / steps;
            // Built by hand so that the event reports the left button as held; a move without a
            // held button would look like hovering.
            QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &move);
        }
        QTest::mouseRelease(target, Qt::LeftButton, {}, to);
    }

    void activate() {
        // Qt delivers shortcuts to the active window, and SetUp waits just for the window to be
        // exposed. Tests that press keys call this first.
        QApplication::setActiveWindow(view);
        ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    }

    OwnSettings settings;
    std::shared_ptr<inkvale::CountingRatingPrompt> prompt = std::make_shared<inkvale::CountingRatingPrompt>();
    std::shared_ptr<inkvale::RecordingPhotoLibrary> library = std::make_shared<inkvale::RecordingPhotoLibrary>();
    // The fixture keeps its own reference, so the recorder can still be read after a test has
    // reset the view's delegate.
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<inkvale::RatingPrompt> previousPrompt;
    std::shared_ptr<inkvale::PhotoLibrary> previousLibrary;
    platform::LogSink previousSink;
    std::vector<std::string> logged;
    // Owned by the fixture and deleted in TearDown. A test that deletes it early has to replace or
    // clear the pointer, or it would be deleted twice.
    SketchPadView* view = nullptr;
};

TEST_F(SketchPadViewTest, SetUpHighlightsThePencilSlidesTheBarInAndPaintsWithTheStartPencil) {
    // The start brush is the textured pencil: size 8 (a line, not beads), opacity 1, black.
    const auto& brush = canvas().currentBrush();
    // Stops the test on a null brush, since the lines below dereference it.
    ASSERT_NE(brush, nullptr);
    EXPECT_NE(brush, canvas().defaultBrush());
    EXPECT_EQ(brush->pointSize, 8);
    EXPECT_EQ(brush->opacity(), 1);
    // A quarter of the size 8, the same proportion as the crayon's 3.75 for size 15.
    EXPECT_DOUBLE_EQ(brush->pointStep, 2);
    EXPECT_EQ(brush->forceSensitive, 0.3);
    EXPECT_EQ(brush->color(), platform::Color::black());
    EXPECT_EQ(count("Setting Brush Image Content Mode"), 5);

    settle();
    EXPECT_EQ(allHighlighted(), std::vector<Button*>{brushButton(0)});
    // The line shows in the accent under the icon.
    const QImage screen = view->screen()->grabWindow(view->winId()).toImage();
    // The line is two rows high and starts 10 above the button's lower edge, so height - 9 is its
    // lower row. Taking the middle of the width keeps clear of the line's ends.
    const QPoint line = brushButton(0)->mapTo(view, QPoint(brushButton(0)->width() / 2, brushButton(0)->height() - 9));
    const QColor seen = screen.pixelColor(line), accent = inkvale::palette::accent();
    // The largest of the three channel differences counts, and 3 steps out of 255 are allowed for
    // small shifts in the grabbed colour.
    EXPECT_LE(std::max({std::abs(seen.red() - accent.red()), std::abs(seen.green() - accent.green()), std::abs(seen.blue() - accent.blue())}), 3)
        << seen.name().toStdString();
    EXPECT_FALSE(view->shapesDrawView->isVisible());
    EXPECT_EQ(view->constBrushContainerViewBottom->constant, 0);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. A bar of height 80 in a
    // view of 844 has its top at 764 and bottom() at 843.
    EXPECT_EQ(view->brushContainerView->frame().bottom() + 1, view->height());
    // This fixture doesn't override isPad(), so the phone-sized window alone doesn't settle which
    // height applies.
    const double h = inkvale::isPad() ? 100 : 80;  // the bar's height on a tablet and on a phone
    EXPECT_EQ(view->brushContainerView->frame().height(), h);
    EXPECT_EQ(sketchpad::alpha(*view->brushContainerView), 1);
    EXPECT_EQ(sketchpad::alpha(*view->optionsContainerView), 1);
    // The drawer closed: its visible constraint at bar height ÷ −1.5, the toggle unselected.
    EXPECT_TRUE(view->constOptionsVisibleConstraint->isActive);
    EXPECT_FALSE(view->constOptionsOpenedConstraint->isActive);
    EXPECT_NEAR(view->constOptionsVisibleConstraint->constant, h / -1.5, 1e-9);
    EXPECT_FALSE(view->btnOptionsDrawer->isSelected());
    EXPECT_EQ(view->viewDrawingHolder->center(), QPointF(195, 422));

    // A drag on the drawing paints one stroke with it.
    drag(surface(), {100, 300}, {300, 320});
    EXPECT_EQ(elements(), 1u);
}

TEST_F(SketchPadViewTest, EveryControlIsNamedForScreenReaders) {
    const char* names[] = {"Pencil", "Crayon", "Bristle pen", "Brushes", "Eraser", "Text", "Shapes", "Pictures",
                           "Clear", "Colour", "Undo", "Redo", "Full screen", "Options", "Drawing"};
    // The trace adds the control's name to a failure message, which otherwise would not tell which
    // of the names went wrong.
    for (const char* name : names) {
        SCOPED_TRACE(name);
        QWidget* found = nullptr;
        for (QWidget* w : view->findChildren<QWidget*>())
            if (w->accessibleName() == name) found = w;
        // Has to be an ASSERT: the next two lines dereference the pointer, which stays null when
        // no widget carries the name.
        ASSERT_NE(found, nullptr);
        EXPECT_FALSE(found->toolTip().isEmpty());
        EXPECT_FALSE(found->objectName().isEmpty());
    }
    // The tag is 101 plus the index in the bar. The brush picker at index 3 is not part of this
    // check.
    struct Tagged { int index; int tag; } brushTags[] = {{0, 101}, {1, 102}, {2, 103}, {4, 105}};
    for (auto t : brushTags) EXPECT_EQ(brushButton(t.index)->tag(), t.tag);
    EXPECT_EQ(brushButton(0)->objectName(), "btnPencil");
    EXPECT_EQ(optionButton(1)->tag(), 202);
    for (const char* outlet : {"btnFullScreenPreview", "stackUndoRedoOptions", "brushContainerView", "optionsContainerView",
                               "btnOptionsDrawer", "stackViewOptions", "stackViewBrushes", "topOptionsView"})
        EXPECT_NE(view->findChild<QWidget*>(outlet), nullptr) << outlet;
    EXPECT_EQ(view->shapesDrawView->objectName(), "shapesDrawView");
    EXPECT_EQ(view->viewDrawingHolder->objectName(), "viewDrawingHolder");
    // Every icon draws something at a high scale.
    const QImage icon = Button::iconImage("pencil", 28, 3, Qt::black);
    // 28 points at scale 3 give 84 pixels.
    EXPECT_EQ(icon.width(), 84);
    // Counts the pixels that are more than half opaque. The limit of 200 is under 3 percent of the
    // 84 × 84 = 7056 pixels, enough to tell a drawn icon from an empty image without fixing its
    // shape.
    int inked = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) inked += qAlpha(icon.pixel(x, y)) > 128;
    EXPECT_GT(inked, 200);
}

TEST_F(SketchPadViewTest, OneHighlightLineAfterPencilPencilCrayon) {
    settle();
    // The pencil is already selected after set-up, so both taps select it again; neither may add a
    // second line or leave one behind when the crayon takes over.
    QTest::mouseClick(brushButton(0), Qt::LeftButton);
    QTest::qWait(QApplication::doubleClickInterval() + 50);  // two taps, not a double tap
    QTest::mouseClick(brushButton(0), Qt::LeftButton);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(brushButton(1), Qt::LeftButton);
    EXPECT_EQ(allHighlighted(), std::vector<Button*>{brushButton(1)});
    auto* line = brushButton(1)->findChild<QWidget*>("layer_border");
    // Inset by 12 on both sides, which takes 24 off the width. The line is 2 high and starts 10
    // above the lower edge, so 8 points stay free below it.
    EXPECT_EQ(line->geometry(), QRect(12, brushButton(1)->height() - 10, brushButton(1)->width() - 24, 2));
    EXPECT_EQ(line->palette().color(QPalette::Window), inkvale::palette::accent());
    EXPECT_EQ(view->brushSelectionType, BrushSelectionType::crayon);
    EXPECT_DOUBLE_EQ(canvas().currentBrush()->pointStep, 3.75);  // a quarter of its size 15: a line, not separate dots
    // Selecting a brush is the view's own business. This would also catch the two pencil taps
    // being taken for a double tap, which would ask for the size panel.
    EXPECT_TRUE(delegate->requests.empty());
}

TEST_F(SketchPadViewTest, ARectangleBecomesFourLinesOnTheCanvasAndOneUndoRemovesIt) {
    settle();
    // Called directly because the shape panel belongs to the controller, which the recorder stands
    // for here.
    view->selectShapeMode(VectorDrawView::DrawMode::rect);
    EXPECT_TRUE(view->shapesDrawView->isVisible());
    EXPECT_EQ(allHighlighted(), std::vector<Button*>{optionButton(1)});
    // Kept to show further down that the shape used the brush's size yet left the same brush in
    // place.
    const auto pencil = canvas().currentBrush();

    drag(surface(), {95, 300}, {295, 400});
    // An ASSERT, since the next line reads element 0. The 390 × 844 paper fills the window at zoom
    // 1, so window points can be compared with canvas points directly.
    ASSERT_EQ(elements(), 1u);
    auto& strip = static_cast<LineStrip&>(*canvas().data().elements[0]);
    ASSERT_EQ(strip.lines.size(), 4u);
    const CGPoint corners[] = {{95, 300}, {295, 300}, {295, 400}, {95, 400}};
    // The sides run from the start corner through the other three, and (i + 1) % 4 closes the
    // loop: side 3 goes from (95, 400) back to (95, 300).
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(strip.lines[i].begin.x, corners[i].x, 0.5);
        EXPECT_NEAR(strip.lines[i].begin.y, corners[i].y, 0.5);
        EXPECT_NEAR(strip.lines[i].end.x, corners[(i + 1) % 4].x, 0.5);
        EXPECT_NEAR(strip.lines[i].end.y, corners[(i + 1) % 4].y, 0.5);
        EXPECT_EQ(strip.lines[i].pointSize, pencil->pointSize);
        ASSERT_TRUE(strip.lines[i].color.has_value());
        EXPECT_EQ(strip.lines[i].color->alpha, 1.0f);
    }
    // The overlay's copy must go once the canvas has the shape, or the rectangle would be shown
    // twice and stay visible after undo.
    EXPECT_TRUE(view->shapesDrawView->drawItems.empty());
    EXPECT_EQ(canvas().currentBrush(), pencil);  // shapes change no canvas brush

    // The four lines share one element, which is why a single undo takes the whole rectangle away.
    QTest::mouseClick(view->btnUndo, Qt::LeftButton);
    EXPECT_EQ(elements(), 0u);
    QTest::mouseClick(view->btnRedo, Qt::LeftButton);
    EXPECT_EQ(elements(), 1u);
}

TEST_F(SketchPadViewTest, ALineThatNeverMovedDrawsNothing) {
    view->selectShapeMode(VectorDrawView::DrawMode::line);
    // A press and release at one point give a line whose two ends are equal. It must leave nothing
    // on the canvas and nothing waiting in the overlay.
    QTest::mouseClick(surface(), Qt::LeftButton, {}, {150, 300});
    EXPECT_EQ(elements(), 0u);
    EXPECT_TRUE(view->shapesDrawView->drawItems.empty());
    // A line that moved: one line from the first point to the last.
    drag(surface(), {100, 300}, {250, 350});
    ASSERT_EQ(elements(), 1u);
    auto& strip = static_cast<LineStrip&>(*canvas().data().elements[0]);
    ASSERT_EQ(strip.lines.size(), 1u);
    // The drag runs from x = 100 to x = 250, so the line has to span 150.
    EXPECT_NEAR(strip.lines[0].end.x - strip.lines[0].begin.x, 150, 0.5);
}

TEST_F(SketchPadViewTest, ADoubleTapOpensTheSizePanelOnlyForBrushTypes) {
    settle();
    QTest::mouseClick(brushButton(3), Qt::LeftButton);  // the brush picker
    QTest::mouseDClick(brushButton(3), Qt::LeftButton);
    // The picker may ask for its own panel on these taps, so the check excludes the size panel
    // alone and doesn't demand an empty list.
    for (auto& [what, from] : delegate->requests) EXPECT_NE(what, "size and opacity");
    delegate->requests.clear();
    // Lets the double click time run out before the eraser is tapped, so the next click starts a
    // new sequence.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(brushButton(4), Qt::LeftButton);  // the eraser
    QTest::mouseDClick(brushButton(4), Qt::LeftButton);
    // Exactly one request: the eraser's single tap asks for nothing, and the double tap asks once
    // although it consists of several mouse events.
    ASSERT_EQ(delegate->requests.size(), 1u);
    EXPECT_EQ(delegate->requests[0].first, "size and opacity");
    EXPECT_EQ(delegate->requests[0].second, brushButton(4));
}

TEST_F(SketchPadViewTest, EveryOptionButtonAsksItsDelegateAndFiveCountedTapsAskForOnePrompt) {
    settle();
    struct Case { int index; const char* asks; } cases[] = {{0, "text"}, {1, "shapes"}, {2, "pictures"}, {3, "clear"}, {4, "colour"}};
    for (auto c : cases) {
        SCOPED_TRACE(c.asks);
        // Cleared in each round so that element 0 is the answer to this button's tap.
        delegate->requests.clear();
        QTest::mouseClick(optionButton(c.index), Qt::LeftButton);
        QTest::qWait(QApplication::doubleClickInterval() / 4);
        ASSERT_EQ(delegate->requests.size(), 1u);
        EXPECT_EQ(delegate->requests[0].first, c.asks);
        EXPECT_EQ(delegate->requests[0].second, optionButton(c.index));
    }
    EXPECT_EQ(prompt->requests, 1);  // five counted taps
    // Undo and redo take taps only while there is something to undo or redo: a stroke first.
    EXPECT_FALSE(view->btnUndo->isEnabled());
    EXPECT_FALSE(view->btnRedo->isEnabled());
    drag(surface(), {95, 300}, {295, 400});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->btnUndo->isEnabled(); }, 1000));
    // Two rounds of undo and redo are counted taps six to nine, and the undo after the loop is the
    // tenth. The waits matter because a click on a disabled button does nothing, which would lose
    // a tap and shift the count. The loop ends on a redo, so there is something left for the tenth
    // tap to undo.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(view->btnUndo, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->btnRedo->isEnabled(); }, 1000));
        EXPECT_FALSE(view->btnUndo->isEnabled()) << "nothing left to undo";
        QTest::mouseClick(view->btnRedo, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->btnUndo->isEnabled(); }, 1000));
    }
    EXPECT_EQ(prompt->requests, 1);  // the sixth to ninth
    QTest::mouseClick(view->btnUndo, Qt::LeftButton);
    EXPECT_EQ(prompt->requests, 2);
}

TEST_F(SketchPadViewTest, FullScreenTwiceReturnsToTheStartLayout) {
    settle();
    // Taken after settle(); earlier values could be from the middle of the slide and would not
    // match the layout at rest.
    const QRect bar = view->brushContainerView->geometry(), drawer = view->optionsContainerView->geometry();
    QTest::mouseClick(view->btnFullScreenPreview, Qt::LeftButton);
    EXPECT_TRUE(view->btnFullScreenPreview->isSelected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("Animation out Complete") == 1; }, 2000));
    EXPECT_EQ(sketchpad::alpha(*view->brushContainerView), 0);
    EXPECT_EQ(sketchpad::alpha(*view->optionsContainerView), 0);
    EXPECT_EQ(sketchpad::alpha(*view->stackUndoRedoOptions), 0);
    // Being transparent isn't enough: the bar must also lie wholly below the view's lower edge.
    EXPECT_GE(view->brushContainerView->frame().top(), view->height());

    QTest::mouseClick(view->btnFullScreenPreview, Qt::LeftButton);
    EXPECT_FALSE(view->btnFullScreenPreview->isSelected());
    // The second arrival in this test, as the first was logged during set-up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("Animation In Complete") == 2; }, 2000));
    QTest::qWait(100);
    EXPECT_EQ(view->brushContainerView->geometry(), bar);
    EXPECT_EQ(view->optionsContainerView->geometry(), drawer);
    EXPECT_EQ(sketchpad::alpha(*view->brushContainerView), 1);
    EXPECT_EQ(sketchpad::alpha(*view->stackUndoRedoOptions), 1);
    // Nothing has been drawn, so there is nothing to undo or redo, yet both buttons must still
    // read as fully opaque after the return.
    EXPECT_EQ(inkvale::buttonAlpha(*view->btnUndo), 1);
    EXPECT_EQ(inkvale::buttonAlpha(*view->btnRedo), 1);
}

TEST_F(SketchPadViewTest, TheDrawerMovesOnlyWithinItsBandAndOpensWhenReleasedAboveTheMiddle) {
    settle();
    QWidget* drawer = view->optionsContainerView->contentView();
    const QPoint grip(20, 12);  // the handle strip, beside the toggle
    const int top = view->optionsContainerView->frame().top();
    // Sends a move with the left button held, at a point in the drawer's own coordinates.
    auto move = [&](QPoint at) {
        QMouseEvent event(QEvent::MouseMove, at, drawer->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(drawer, &event);
    };
    QTest::mousePress(drawer, Qt::LeftButton, {}, grip);
    // The move is refused as a position but still begins the drag: it is logged, and the closed
    // constraint is switched off while the frame stays where it was.
    move(grip + QPoint(0, -400));  // far beyond the band: stays
    EXPECT_EQ(count("Incoming here..."), 1);
    EXPECT_EQ(view->optionsContainerView->frame().top(), top);
    EXPECT_FALSE(view->constOptionsVisibleConstraint->isActive);
    // The distance counts from the previous move, not from the press. 400 then 440 above the grip
    // gives 40, which the band allows; measured from the grip it would be 440 and refused like the
    // first.
    move(grip + QPoint(0, -400 - 40));  // 40 up: within the band, past its middle
    EXPECT_EQ(view->optionsContainerView->frame().top(), top - 40);
    QTest::mouseRelease(drawer, Qt::LeftButton, {}, grip + QPoint(0, -440));
    EXPECT_TRUE(view->constOptionsOpenedConstraint->isActive);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->btnOptionsDrawer->isSelected(); }, 2000));
    // For a bar of height 80 the open constant is -16.
    EXPECT_NEAR(view->constOptionsOpenedConstraint->constant, view->constBrushContainerViewHeight->constant / -5, 1e-9);

    // The toggle closes it again; a short drag released low closes it too.
    QTest::mouseClick(view->btnOptionsDrawer, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->btnOptionsDrawer->isSelected(); }, 2000));
    EXPECT_EQ(view->optionsContainerView->frame().top(), top);
}

TEST_F(SketchPadViewTest, AFailedSaveReportsTheErrorWritesNothingAndUndoRestoresTheDrawing) {
    QTemporaryDir home;
    // A plain file takes the name of the folder the library needs. No folder can be created
    // beneath a file, so the save fails whatever rights the user running the test has.
    QFile blocker(QDir(home.path()).filePath("Pictures"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Replaces the recorder from SetUp for this test, so the real library's error path runs inside
    // the temporary folder.
    inkvale::setDefaultPhotoLibrary(std::make_shared<inkvale::DesktopPhotoLibrary>(QDir(home.path()).filePath("Pictures/Inkvale")));

    drag(surface(), {100, 300}, {300, 320});
    ASSERT_EQ(elements(), 1u);
    view->saveAndClear();
    EXPECT_EQ(elements(), 0u);  // cleared at once
    // The outcome is reported through the delegate later than the call returns, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate->errors.empty(); }, 2000));
    ASSERT_TRUE(delegate->errors[0].has_value());
    EXPECT_TRUE(delegate->errors[0]->contains("Could not create the folder")) << delegate->errors[0]->toStdString();
    // The blocking file is the sole entry, so the failed save left no partial folder or picture.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Pictures"});
    QTest::mouseClick(view->btnUndo, Qt::LeftButton);
    EXPECT_EQ(elements(), 1u);
}

TEST_F(SketchPadViewTest, SaveNeedsADelegate) {
    drag(surface(), {100, 300}, {300, 320});
    // Drops the view's reference to the recorder; the fixture's own keeps it alive.
    view->delegate.reset();
    view->saveAndClear();
    // Gives a save that was wrongly started time to show up before its absence is checked.
    QTest::qWait(20);
    EXPECT_TRUE(library->images.empty());
    EXPECT_EQ(elements(), 1u);  // not cleared either
}

TEST_F(SketchPadViewTest, KeysDoWhatTheirButtonsDo) {
    settle();
    activate();
    // The pencil comes last because it is the start brush. Tested first, its key would pass even
    // if it did nothing.
    struct Case { Qt::Key key; BrushSelectionType type; int button; } picks[] = {
        {Qt::Key_C, BrushSelectionType::crayon, 1}, {Qt::Key_B, BrushSelectionType::pen, 2},
        {Qt::Key_E, BrushSelectionType::eraser, 4}, {Qt::Key_P, BrushSelectionType::pencil, 0}};
    for (auto c : picks) {
        SCOPED_TRACE(c.button);
        QTest::keyClick(view, c.key);
        EXPECT_EQ(view->brushSelectionType, c.type);
        EXPECT_EQ(allHighlighted(), std::vector<Button*>{brushButton(c.button)});
    }
    // The four picks count towards the prompt like taps on the buttons, but stay one short of
    // five.
    EXPECT_EQ(prompt->requests, 0);
    drag(surface(), {100, 300}, {300, 320});
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(elements(), 0u);
    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(elements(), 1u);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(elements(), 1u);
    // The three keys after the fifth counted action bring the total to eight at most, short of the
    // ten that would ask again.
    EXPECT_EQ(prompt->requests, 1);  // four picks and an undo

    // Ctrl+S keeps the drawing; the saved picture shows it on white.
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    // The picture reaches the library during the key press, so no wait is needed here. The
    // delegate hears of it later, which is why its list is read after a short wait.
    ASSERT_EQ(library->images.size(), 1u);
    EXPECT_EQ(elements(), 1u);
    const QImage& saved = library->images[0];
    // The picture is in device pixels: at a ratio of 2 it would be 780 × 1688.
    EXPECT_EQ(saved.size(), QSize(int(390 * view->devicePixelRatioF()), int(844 * view->devicePixelRatioF())));
    EXPECT_EQ(saved.pixelColor(5, 5), QColor(Qt::white));
    const double s = view->devicePixelRatioF();
    int darkest = 255;  // the grainy pencil: the darkest pixel about the stroke's middle
    // The stroke runs from (100, 300) to (300, 320), so its middle is (200, 310). The search
    // covers 7 × 7 pixels around it because a single pixel may fall into a gap in the grain.
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) darkest = std::min(darkest, saved.pixelColor(int(200 * s) + dx, int(310 * s) + dy).lightness());
    EXPECT_LT(darkest, 128);
    QTest::qWait(20);
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_FALSE(delegate->errors[0].has_value());

    // F11: the full-screen toggle, and the window in full screen and back.
    QTest::keyClick(view, Qt::Key_F11);
    EXPECT_TRUE(view->btnFullScreenPreview->isSelected());
    // The button changes at once, but the window system decides when the window does, so that part
    // is awaited.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->isFullScreen(); }, 2000));
    QTest::keyClick(view, Qt::Key_F11);
    EXPECT_FALSE(view->btnFullScreenPreview->isSelected());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isFullScreen(); }, 2000));
}

// As a person would: crayon, paint, undo, redo, full screen and back, a rectangle with the
// shape tool, Ctrl+S; the PNG in the Pictures folder shows the drawing.
TEST_F(SketchPadViewTest, APersonPaintsDrawsARectangleAndSavesAPngThatShowsIt) {
    QTemporaryDir home;
    // The temporary folder starts empty, so a successful save also shows that the missing folders
    // get created.
    const QString folder = QDir(home.path()).filePath("Pictures/Inkvale");
    inkvale::setDefaultPhotoLibrary(std::make_shared<inkvale::DesktopPhotoLibrary>(folder));
    settle();
    activate();
    QTest::mouseClick(brushButton(1), Qt::LeftButton);
    drag(surface(), {60, 200}, {330, 200}, 40);
    QTest::mouseClick(view->btnUndo, Qt::LeftButton);
    EXPECT_EQ(elements(), 0u);
    QTest::mouseClick(view->btnRedo, Qt::LeftButton);
    EXPECT_EQ(elements(), 1u);
    QTest::mouseClick(view->btnFullScreenPreview, Qt::LeftButton);
    // Waiting for the bar to be gone before the second click keeps the two animations from
    // overlapping, and makes the counts exact.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("Animation out Complete") == 1; }, 2000));
    QTest::mouseClick(view->btnFullScreenPreview, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("Animation In Complete") == 2; }, 2000));
    QTest::mouseClick(optionButton(1), Qt::LeftButton);  // the shape panel is asked for...
    ASSERT_FALSE(delegate->requests.empty());
    EXPECT_EQ(delegate->requests.back().first, "shapes");
    view->selectShapeMode(VectorDrawView::DrawMode::rect);  // ...and picks the rectangle
    drag(surface(), {80, 300}, {300, 450});
    EXPECT_EQ(elements(), 2u);
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate->errors.empty(); }, 2000));
    EXPECT_FALSE(delegate->errors[0].has_value());
    EXPECT_EQ(elements(), 2u);  // a copy: the drawing stays

    // Matched by pattern because the middle of the name isn't fixed here; exactly one file shows
    // that one key press saved once.
    const QStringList files = QDir(folder).entryList({"Inkvale-*.png"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QImage png(QDir(folder).filePath(files[0]));
    ASSERT_FALSE(png.isNull());
    // Picture pixels per view point: a picture 780 wide for a view of 390 gives 2. The rectangles
    // below can then be given in points.
    const double s = png.width() / double(view->width());
    // Counts the pixels darker than lightness 160 in a rectangle given in points, its last row and
    // column included. QRect(60, 190, 270, 20) reaches from y = 190 to 209 and so encloses the
    // stroke at y = 200.
    auto darkIn = [&](QRect points) {
        int dark = 0;
        for (int y = int(points.top() * s); y <= int(points.bottom() * s); ++y)
            for (int x = int(points.left() * s); x <= int(points.right() * s); ++x) dark += png.pixelColor(x, y).lightness() < 160;
        return dark;
    };
    EXPECT_GT(darkIn(QRect(60, 190, 270, 20)), 20);   // the crayon stroke
    EXPECT_GT(darkIn(QRect(90, 295, 200, 10)), 20);   // the rectangle's top side
    EXPECT_GT(darkIn(QRect(295, 310, 10, 130)), 20);  // and its right side
    // The rectangle spans (80, 300) to (300, 450). This area stays at least 30 points away from
    // its sides, so grain along the edges can't reach it, and a filled shape would fail.
    EXPECT_EQ(darkIn(QRect(120, 340, 140, 80)), 0);   // inside it: paper
}

// The paper is the drawing's, not the window's: a larger window shows the same paper centred
// at the same zoom, with the area's grey around it.
TEST_F(SketchPadViewTest, TheHolderStaysCentredWhenTheWindowIsResized) {
    settle();
    const QSizeF paper = view->viewDrawingHolder->size();
    EXPECT_EQ(paper, QSizeF(390, 844));
    view->resize(1024, 768);
    // The drawing area takes its new size through the layout, so the positions are read after it
    // has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->drawingArea->size() == QSize(1024, 768); }, 2000));
    EXPECT_EQ(view->viewDrawingHolder->center(), QPointF(512, 384));
    EXPECT_EQ(view->viewDrawingHolder->size(), paper);
    EXPECT_EQ(view->viewDrawingHolder->zoomScale(), 1);
    EXPECT_EQ(view->brushContainerView->frame().bottom() + 1, 768);
    // A stroke still lands under the pointer.
    drag(surface(), {450, 300}, {650, 300});
    ASSERT_EQ(elements(), 1u);
    auto& strip = static_cast<LineStrip&>(*canvas().data().elements[0]);
    // The paper's left edge is now at 512 - 195 = 317, so x = 650 in the window is 333 on the
    // paper. Without that conversion the value would be 650, beyond the paper's width of 390.
    EXPECT_NEAR(strip.lines.back().end.x, 650 - (512 - 195), 20);
}

}  // namespace

namespace {

// Grabs of the screen at a phone's and a tablet's size, for a person to look at. Written only
// when INKVALE_SCREENSHOT_DIR names a folder.
// Opening a drawing holds the GUI thread, so the card paints at once when it is told how far
// the opening is; a quick opening shows nothing, a slow one shows the card after half a second.
TEST_F(SketchPadViewTest, ASlowOpeningShowsItsProgressAndAQuickOneShowsNothing) {
    settle();
    auto* card = view->openingProgress;
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->accessibleName(), "Opening your drawing");
    EXPECT_FALSE(card->toolTip().isEmpty());
    auto* bar = card->findChild<QProgressBar*>("openingProgressBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->accessibleName().isEmpty());
    EXPECT_FALSE(bar->toolTip().isEmpty());

    // 0 starts an opening and 1 ends it. The three reports follow one another without a pause, so
    // the delay before showing can't run out.
    card->report(0);
    card->report(0.4);
    card->report(1);
    EXPECT_FALSE(card->isVisible()) << "a quick opening";

    card->report(0);
    card->report(0.2);
    EXPECT_FALSE(card->isVisible());
    // Waiting alone isn't what is tested: the report after it, made once the delay has passed,
    // must leave the card visible.
    QTest::qWait(sketchpad::OpeningProgress::kShowAfterMs + 100);  // the opening goes on
    card->report(0.6);
    EXPECT_TRUE(card->isVisible());
    // The bar counts in thousandths, so 0.6 reads as 600.
    EXPECT_EQ(bar->value(), 600);
    EXPECT_EQ(card->geometry(), view->rect()) << "over the whole screen";
    auto* middle = card->findChild<QWidget*>("openingProgressCard");
    ASSERT_NE(middle, nullptr);
    EXPECT_LE((middle->geometry().center() - view->rect().center()).manhattanLength(), 2) << "the card in the middle";
    QWidget* top = nullptr;
    // Qt keeps child widgets in stacking order with the topmost last, so the last visible one
    // found is the one on top.
    for (QObject* child : view->children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && widget->isVisible()) top = widget;
    EXPECT_EQ(top, card) << "above the bars";
    card->report(1);
    EXPECT_FALSE(card->isVisible());
}

// The spare textures kept for the next undo pictures are let go after a while without input
// and when the drawing screen closes.
TEST_F(SketchPadViewTest, TheSpareTexturesGoAfterIdleAndWhenTheScreenCloses) {
    settle();
    // Hands in a small texture so that the store surely holds something. The store is reached
    // without an instance, so it isn't tied to this view's canvas, and its size can still be read
    // after the view is gone.
    auto spare = [&] {
        auto descriptor = gpu::TextureDescriptor::texture2D(canvas().colorPixelFormat(), 64, 64, false);
        descriptor.usage = gpu::TextureUsageShaderRead | gpu::TextureUsageRenderTarget;
        RedrawSnapshots::giveBack(canvas().device()->newTexture(descriptor));
        ASSERT_GT(RedrawSnapshots::spareBytes(), 0u);
    };
    // Shortened so the test needn't wait for the normal interval. It has to stay well above the
    // 100 ms pause below, after which the texture must still be there.
    view->drawingArea->setSpareIdleInterval(300);
    spare();
    drag(surface(), {60, 300}, {300, 340});
    QTest::qWait(100);
    EXPECT_GT(RedrawSnapshots::spareBytes(), 0u) << "kept while the person draws";
    EXPECT_TRUE(QTest::qWaitFor([] { return RedrawSnapshots::spareBytes() == 0; }, 2000)) << "let go after idle";

    spare();
    delete view;
    // Cleared at once so that the fixture never holds a pointer to the deleted view.
    view = nullptr;
    EXPECT_EQ(RedrawSnapshots::spareBytes(), 0u) << "let go when the screen closes";
    view = inkvale::View::create<SketchPadView>();  // for TearDown
}

TEST_F(SketchPadViewTest, ScreenGrabs) {
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "INKVALE_SCREENSHOT_DIR is not set";
    struct Size { const char* name; QSize size; bool open; } sizes[] = {
        {"phone", {390, 844}, false}, {"tablet", {1024, 768}, false}, {"tablet-drawer-open", {1024, 768}, true}};
    settle();
    for (const auto& s : sizes) {
        view->resize(s.size);
        QTest::qWait(200);
        // Resizing the window leaves the paper as it was, so it is set by hand, in device pixels.
        // It comes before the reset and the strokes, so that these start on an empty sheet of the
        // new size.
        canvas().setPaper({int(s.size.width() * view->devicePixelRatioF()), int(s.size.height() * view->devicePixelRatioF())},
                          view->devicePixelRatioF());  // the screen's paper at this size
        canvas().resetData(true);
        view->brushColor = platform::Color::black();
        view->btnCrayonTapped(brushButton(1));
        drag(surface(), {60, 200}, {s.size.width() - 60, 260}, 30);
        drag(surface(), {80, 330}, {s.size.width() / 2, 420}, 30);
        view->selectShapeMode(VectorDrawView::DrawMode::rect);
        // The right edge is 320 at both widths: 390 - 60 = 330 and 1024 - 60 = 964 are both above
        // the cap.
        drag(surface(), {100, 460}, {std::min(320, s.size.width() - 60), 560});
        // Returns from the shape tool to the crayon, so the grab shows a brush highlighted in the
        // bar.
        view->btnCrayonTapped(brushButton(1));
        if (s.open) view->openOptionsDrawer();
        else if (view->btnOptionsDrawer->isSelected()) view->closeOptionsDrawer(false);
        QTest::qWait(800);
        const QImage grab = view->screen()->grabWindow(view->winId()).toImage();
        // QImage::save() doesn't create folders; it returns false when the named one is missing,
        // which ends the test here.
        ASSERT_TRUE(grab.save(QDir(folder).filePath(QString("sketchpad-%1.png").arg(s.name))));
        if (!s.open) {
            view->openingProgress->report(0);
            view->openingProgress->report(0.4);
            // Shows the card without the usual half-second delay, so the grab doesn't depend on
            // timing.
            view->openingProgress->showNow();
            QTest::qWait(100);
            const QImage opening = view->screen()->grabWindow(view->winId()).toImage();
            // Ends the opening and hides the card; otherwise it would cover the drawing in the
            // next size's grab.
            view->openingProgress->report(1);
            ASSERT_TRUE(opening.save(QDir(folder).filePath(QString("opening-%1.png").arg(s.name))));
        }
    }
}

}  // namespace
