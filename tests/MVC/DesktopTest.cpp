// The drawing screen as a person meets it on a desktop, through its window: each tool keeps its
// own size, opacity and colour across a switch and a restart, and "[", "]", Shift+"[" and
// Shift+"]" step them.
#include "Keeping/DrawingLibrary.h"
#include "colormap/ColorMapView.h"
#include "SketchPadScreenFixture.h"
#include "View/KeyboardShortcutsVC.h"
#include "View/PaperNavigation.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QLabel>
#include <QPainter>
#include <QMenu>
#include <QShortcut>
#include <QTemporaryDir>

namespace sketchpad_screen_test {
namespace {

// Adds to the screen fixture the three steps the tests share: picking a preset, pressing a key and
// starting again. A test body that opens more than one window ends the first one itself, by
// resetting it and delivering the deferred deletions, before it calls open() again.
class DesktopTest : public SketchPadScreenTest {
protected:
    // The colour panel's preset `index` clicked as a person would (the panel closes).
    void pickPreset(int index) {
        openDrawer();
        person::click(view()->findChild<QAbstractButton*>("btnColor"));
        auto* panel = presented<ColorSelectionVC>();
        // An ASSERT in a helper returns from the helper alone: the test is marked failed, but the
        // calling test goes on with its next line.
        ASSERT_NE(panel, nullptr);
        QTest::qWait(100);
        // The cell is asked for after a pause in which the event loop ran, because the click needs
        // a cell that has its place on the screen.
        QAbstractButton* preset = panel->rootView()->collectionViewColors->cellForItem(index);
        ASSERT_NE(preset, nullptr);
        person::click(preset);
        // Returns once the panel has gone, so that the next key or click of the test meets the
        // drawing screen and not the panel.
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
    }
    // The key goes to the window rather than to a chosen widget, so what is on the screen decides
    // its effect: Escape closes a panel in one test and disarms the eyedropper in another.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { person::pressKey(window.get(), key, modifiers); }
    // A new window on the same settings, as the app is when started again.
    void restart() {
        // The old window must be gone before the new one opens. Objects given to deleteLater()
        // wait for a DeferredDelete event, and sending those events here destroys them now instead
        // of at some later turn of the event loop. The settings object is left alone, which is how
        // the tools' values reach the new window.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        open();
    }
};

TEST_F(DesktopTest, EachToolKeepsItsOwnSizeOpacityAndColourAcrossASwitchAndARestart) {
    open();
    // The pencil: two sizes up, one opacity step down, a preset colour.
    person::click(brushType(0));
    // The start size is read from the screen and later sizes are compared with it, so this test
    // does not depend on how large a step is.
    const double pencilStart = view()->brushSize;
    key(Qt::Key_BracketRight);
    key(Qt::Key_BracketRight);
    key(Qt::Key_BraceLeft, Qt::ShiftModifier);  // Shift+"[" as an X keyboard reports it
    pickPreset(1);                               // #800000
    const double pencilSize = view()->brushSize;
    EXPECT_GT(pencilSize, pencilStart);
    // One step down is 0.1, so 1 becomes 0.9. The tolerance is there because 0.1 has no exact
    // binary form.
    EXPECT_NEAR(view()->brushOpacity, 0.9, 1e-9);
    // The view holds the value that is shown and the canvas's brush the value that paints. Both
    // are checked, as a key could change one without the other.
    EXPECT_DOUBLE_EQ(canvas().currentBrush()->pointSize, pencilSize);
    EXPECT_NEAR(canvas().currentBrush()->opacity(), 0.9, 1e-9);
    // The preset's red byte is 0x80, which is 128 of 255 or about 0.502.
    const platform::Color maroon(128 / 255.0, 0, 0, 1);
    EXPECT_TRUE(sameColour(canvas().currentBrush()->color(), maroon));

    // The crayon is not touched by any of it, and what is set for it stays its own.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // The wait above outlasts the double-click interval, so this click and the last one on the
    // tools are not paired into a double click. The same wait stands before the later tool clicks
    // for this reason.
    person::click(brushType(1));
    // Had the pencil's values leaked, the size would be two steps up, the opacity 0.9 and the
    // colour maroon. The crayon has to show its defaults instead.
    EXPECT_DOUBLE_EQ(view()->brushSize, toolDefaults(BrushSelectionType::crayon).size);
    EXPECT_DOUBLE_EQ(view()->brushOpacity, 1);
    EXPECT_TRUE(sameColour(canvas().currentBrush()->color(), platform::Color::black()));
    key(Qt::Key_BracketLeft);
    key(Qt::Key_BracketRight, Qt::ShiftModifier);  // at full opacity already: stays 1
    const double crayonSize = view()->brushSize;
    // This needs a crayon default above the lowest size, since a brush already at 1 cannot shrink.
    EXPECT_LT(crayonSize, toolDefaults(BrushSelectionType::crayon).size);
    EXPECT_DOUBLE_EQ(view()->brushOpacity, 1);

    // The eraser: its own width, no colour of its own.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    person::click(brushType(4));
    // The eraser's size is left at its default and only its opacity is changed, so the restart
    // below checks one default value and one changed value for the same tool.
    EXPECT_DOUBLE_EQ(view()->brushSize, toolDefaults(BrushSelectionType::eraser).size);
    key(Qt::Key_BraceLeft, Qt::ShiftModifier);
    key(Qt::Key_BraceLeft, Qt::ShiftModifier);
    // Two steps down from full opacity: 1, 0.9, 0.8.
    EXPECT_NEAR(canvas().currentBrush()->opacity(), 0.8, 1e-9);

    QTest::qWait(QApplication::doubleClickInterval() + 50);
    person::click(brushType(0));
    // Nothing is set again after the switch back, so these values can only come from what was kept
    // for the pencil.
    EXPECT_DOUBLE_EQ(view()->brushSize, pencilSize);
    EXPECT_NEAR(view()->brushOpacity, 0.9, 1e-9);
    EXPECT_TRUE(sameColour(canvas().currentBrush()->color(), maroon));

    // Started again: the pencil as it was left, each other tool as it was set.
    restart();
    // No tool has been clicked in the new window yet. The pencil was the last one chosen in the
    // old window, so the selection itself is remembered along with the values.
    EXPECT_EQ(view()->brushSelectionType, BrushSelectionType::pencil);
    EXPECT_DOUBLE_EQ(canvas().currentBrush()->pointSize, pencilSize);
    EXPECT_NEAR(canvas().currentBrush()->opacity(), 0.9, 1e-9);
    EXPECT_TRUE(sameColour(canvas().currentBrush()->color(), maroon));
    person::click(brushType(1));
    // The crayon and the eraser were not in use when the window closed, so their values must have
    // been kept as well as those of the current tool.
    EXPECT_DOUBLE_EQ(canvas().currentBrush()->pointSize, crayonSize);
    EXPECT_TRUE(sameColour(canvas().currentBrush()->color(), platform::Color::black()));
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    person::click(brushType(4));
    EXPECT_DOUBLE_EQ(canvas().currentBrush()->pointSize, toolDefaults(BrushSelectionType::eraser).size);
    EXPECT_NEAR(canvas().currentBrush()->opacity(), 0.8, 1e-9);
}

TEST_F(DesktopTest, SizeAndOpacityKeysStepWithinTheirRanges) {
    open();
    // Each row gives the size and opacity before one key press and both values after it, so a size
    // key that moved the opacity, or the reverse, fails its row.
    struct Row {
        const char* label;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double startSize, startOpacity, size, opacity;
    };
    // Sizes stay within 1 to 100 and opacities within 0.1 to 1; at an end the key leaves the value
    // as it is. Around 8 a step is 2 (6, 8, 10), and 13, which is off that row of values, goes to
    // 15. Shift+"[" appears twice because a keyboard may report it as the brace key or as the
    // bracket with Shift held, and both must fade.
    const Row rows[] = {
        {"] grows", Qt::Key_BracketRight, {}, 8, 1, 10, 1},
        {"[ shrinks", Qt::Key_BracketLeft, {}, 8, 1, 6, 1},
        {"[ stops at 1", Qt::Key_BracketLeft, {}, 1, 1, 1, 1},
        {"] stops at 100", Qt::Key_BracketRight, {}, 100, 1, 100, 1},
        {"] from between steps", Qt::Key_BracketRight, {}, 13, 1, 15, 1},
        {"Shift+[ fades", Qt::Key_BraceLeft, Qt::ShiftModifier, 8, 0.5, 8, 0.4},
        {"Shift+[ as Shift and [", Qt::Key_BracketLeft, Qt::ShiftModifier, 8, 0.5, 8, 0.4},
        {"Shift+] stops at 1", Qt::Key_BraceRight, Qt::ShiftModifier, 8, 1, 8, 1},
        {"Shift+[ stops at 0.1", Qt::Key_BraceLeft, Qt::ShiftModifier, 8, 0.1, 8, 0.1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The start values are set straight on the view, so a row does not depend on what the row
        // before it left behind.
        view()->setBrushSize(row.startSize);
        view()->setBrushOpacity(row.startOpacity);
        key(row.key, row.modifiers);
        EXPECT_DOUBLE_EQ(view()->brushSize, row.size);
        EXPECT_NEAR(view()->brushOpacity, row.opacity, 1e-9);
        // The canvas's brush has to follow the step too, or the next stroke would be painted at
        // the old size.
        EXPECT_DOUBLE_EQ(canvas().currentBrush()->pointSize, row.size);
    }
}

// The pointer's picture: its width in points (the outline is its diameter and 4 points of
// rings), or 0 for a cursor of a shape.
double pointerWidth(const QCursor& pointer) {
    // A cursor with a standard shape has no picture to measure. For the others the pixel width is
    // divided by the screen's pixel ratio: a picture 48 pixels wide at a ratio of 2 gives 24
    // points, the outline of a brush 20 points across.
    if (pointer.shape() != Qt::BitmapCursor) return 0;
    const QPixmap picture = pointer.pixmap();
    return picture.width() / picture.devicePixelRatio();
}

TEST_F(DesktopTest, TheBarShowsTheColourAndTheSizeAndTheSwatchOpensTheColourPanel) {
    for (const bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        open(pad);
        QWidget* swatch = person::named(window.get(), "Colour #000000");
        ASSERT_NE(swatch, nullptr) << "a swatch of the start colour";
        ASSERT_FALSE(person::visibleRegion(swatch).isEmpty());
        QWidget* dot = person::named(window.get(), "Size 8");
        ASSERT_NE(dot, nullptr) << "the pencil's start size";
        // Kept before the size changes, since the dot's diameter is compared with its own earlier
        // value and not with a fixed number.
        const double small = view()->sizeDot->diameter();

        pickPreset(1);
        EXPECT_NE(person::named(window.get(), "Colour #800000"), nullptr) << "the swatch names the preset";
        // The new name being found and the old one being absent together show that one swatch
        // changed, rather than a second one being added beside it.
        EXPECT_EQ(person::named(window.get(), "Colour #000000"), nullptr);
        key(Qt::Key_BracketRight);
        key(Qt::Key_BracketRight);
        // Two steps up from the pencil's 8: 10, then 12.
        EXPECT_NE(person::named(window.get(), "Size 12"), nullptr);
        EXPECT_GT(view()->sizeDot->diameter(), small) << "the dot grows with the size";
        EXPECT_FALSE(view()->sizeDot->toolTip().isEmpty());

        // The swatch is a way to the colour panel, the dot to the size and opacity panel.
        person::click(view()->colourSwatch);
        ASSERT_TRUE(QTest::qWaitFor([&] { return presented<ColorSelectionVC>() != nullptr; }, 2000));
        person::pressKey(window.get(), Qt::Key_Escape);
        // The panel has to be gone before the next click, which would otherwise meet the panel
        // instead of the dot in the bar.
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        person::click(view()->sizeDot);
        ASSERT_TRUE(QTest::qWaitFor([&] { return presented<SizeOpactiySelectorVC>() != nullptr; }, 2000));
        person::pressKey(window.get(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The tablet pass starts from fresh settings. With the phone pass's settings it would open
        // with the maroon and size 12 set above, and the lookups of "Colour #000000" and "Size 8"
        // would fail. The window that used the old settings is destroyed first.
        settings = std::make_unique<OwnSettings>();
    }
}

TEST_F(DesktopTest, ThePointerOverThePaperIsTheBrushOutlineAtItsSizeOnScreen) {
    open();
    QWidget* paper = view()->drawingArea->viewport();
    const QPoint middle(paper->width() / 2, paper->height() / 2);
    int moves = 0;
    // Returns the cursor after a real move over the paper, so the tests read what a person would
    // see at that moment and not a cursor left from an earlier size.
    auto pointer = [&] {
        // A move each time (a pointer that stays put reports nothing).
        QTest::mouseMove(person::windowOf(paper), paper->mapTo(paper->window(), middle + QPoint(++moves % 2, 0)));
        // Gives the move time to arrive and the cursor time to be set.
        QTest::qWait(30);
        return paper->cursor();
    };
    // How many points on the screen one point of brush size covers, measured because the paper's
    // scale depends on the window. If a brush of 8 is 6 points wide on the screen, the zoom is
    // 0.75.
    const double zoom = view()->brushDiameterOnScreen() / view()->brushSize;
    ASSERT_GT(zoom, 0);
    struct Row {
        const char* label;
        double size;
    };
    for (const Row& row : {Row{"pencil start size", 8}, Row{"large", 60}}) {
        SCOPED_TRACE(row.label);
        view()->setBrushSize(row.size);
        // With a zoom of 0.75 a brush of 60 covers 45 points, and its picture is 49 wide with the
        // rings. The tolerance leaves room for a picture made of whole pixels.
        EXPECT_NEAR(pointerWidth(pointer()), row.size * zoom + 4, 1.5);
    }
    // Under 4 points on screen: a crosshair.
    view()->setBrushSize(1);
    // Size 1 covers as many points as the zoom itself, so this check relies on the fitted paper
    // being shown at less than four times its size.
    EXPECT_EQ(pointer().shape(), Qt::CrossCursor);

    // The paper zoomed: the outline grows with it.
    view()->setBrushSize(20);
    const double before = pointerWidth(pointer());
    view()->drawingArea->scale(2, 2);
    // The rings keep their width when the paper is zoomed, so their 4 points are taken off both
    // sides before the doubling. An outline of 24 points is 20 of brush and 4 of rings; at twice
    // the zoom it is 40 and 4, so 44 and not 48.
    EXPECT_NEAR(pointerWidth(pointer()) - 4, 2 * (before - 4), 2);

    // Shapes draw with a crosshair.
    view()->selectShapeMode(VectorDrawView::DrawMode::line);
    EXPECT_EQ(pointer().shape(), Qt::CrossCursor);
}

TEST_F(DesktopTest, TheWindowIsTitledAfterTheOpenDrawing) {
    QTemporaryDir folder;
    DrawingLibrary library(folder.path());
    library.load();
    const QString harbour = library.create("Harbour at dusk").id;
    library.setOpenID(harbour);
    // Installed before open(), so the new screen finds this library when it is built.
    DrawingLibrary::install(&library);
    open();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Harbour at dusk — Inkvale"));
    library.rename(harbour, "Harbour at night");
    // Read directly after the rename, with no turn of the event loop between, so the title has to
    // change within the call to rename().
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Harbour at night — Inkvale"));
    const QString other = library.create("Fox").id;
    library.setOpenID(other);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Fox — Inkvale"));
    // The library is a local of this test and the screen uses it. The window and its deferred
    // objects therefore go first, then the installed pointer is cleared, and only then does the
    // library leave its scope.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DrawingLibrary::install(nullptr);
}

TEST_F(DesktopTest, TheToolInUseIsMarkedInsideItsButtonNotAtTheDrawersEdge) {
    open();
    openDrawer();
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    person::click(brushType(1));
    auto* crayon = qobject_cast<SketchPadView::Button*>(brushType(1));
    ASSERT_TRUE(crayon->isMarked());
    // The mark has to leave the pencil when the crayon takes it, so that one tool is shown as in
    // use.
    EXPECT_FALSE(qobject_cast<SketchPadView::Button*>(brushType(0))->isMarked());
    auto* line = crayon->findChild<QWidget*>("layer_border");
    ASSERT_NE(line, nullptr);
    // The line's place is turned into window coordinates, the common ground on which it can be
    // compared with the drawer's buttons.
    const QRect mark(line->mapTo(window.get(), QPoint()), line->size());
    // The lowest visible edge of any drawer button lies well above the mark.
    int drawerBottom = -1;
    for (auto* option : *view()->arrOptionsButtons) {
        // Buttons with no visible part do not count. If none is visible the value stays -1 and the
        // assertion below stops the test, because the distance would then mean nothing.
        const QRegion seen = person::visibleRegion(option);
        if (!seen.isEmpty()) drawerBottom = std::max(drawerBottom, seen.boundingRect().bottom());
    }
    ASSERT_GE(drawerBottom, 0);
    // If the lowest drawer button ends at 500, a mark that starts at 524 passes and one at 523
    // fails.
    EXPECT_GE(mark.top() - drawerBottom, 24) << "the mark reads as the crayon's, not as a drawer button's";
    // The mark belongs in the lower half of its button: for a button 60 high that starts at 540,
    // it may start at 570 or below.
    EXPECT_GE(mark.top(), crayon->mapTo(window.get(), QPoint()).y() + crayon->height() / 2) << "under the icon";
}

TEST_F(DesktopTest, CtrlClickPicksAndTheArmedEyedropperShowsItselfUntilEscape) {
    open();
    // A wide red stroke with the pen, then the black pencil.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    person::click(brushType(2));
    view()->setBrushSize(40);
    view()->setBrushColour({1, 0, 0, 1});
    paint();
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    person::click(brushType(0));
    // The pencil must still be black before the click, otherwise finding red afterwards would not
    // show that the click picked it.
    ASSERT_TRUE(sameColour(view()->brushColor, platform::Color::black()));
    QWidget* paper = view()->drawingArea->viewport();
    const QPoint onStroke(paper->width() / 2, paper->height() / 2 + 20);
    // Counted before the click, so that the same number afterwards proves that no stroke was
    // added.
    const size_t strokes = canvas().data().elements.size();

    auto* eyedropper = view()->findChild<SketchPadView::Button*>("btnEyedropper");
    ASSERT_NE(eyedropper, nullptr);
    EXPECT_TRUE(eyedropper->toolTip().contains("Ctrl+click"));
    EXPECT_TRUE(eyedropper->toolTip().contains("Alt+click"));

    person::clickAt(paper, onStroke, Qt::LeftButton, Qt::ControlModifier);
    // The red as seen over the paper.
    auto reddish = [](const platform::Color& colour) {
        // The bounds are loose, not an exact match, because the picked colour is what the paper
        // shows and may be blended with what lies below it.
        double r = 0, g = 0, b = 0, a = 0;
        colour.getRed(r, g, b, a);
        return r > 0.9 && g < 0.2 && b < 0.2;
    };
    EXPECT_TRUE(reddish(view()->brushColor)) << "Ctrl + click picks";
    EXPECT_TRUE(reddish(canvas().currentBrush()->color()));
    // Picking and painting use the same mouse button, so the modifier alone decides which of the
    // two happens.
    EXPECT_EQ(canvas().data().elements.size(), strokes) << "and paints nothing";

    // "I" arms it: the pointer is the eyedropper and the button is lit until Escape.
    const QCursor outline = paper->cursor();
    key(Qt::Key_I);
    ASSERT_TRUE(view()->drawingArea->isEyedropperArmed());
    EXPECT_TRUE(eyedropper->isSelected());
    EXPECT_EQ(paper->cursor().shape(), Qt::BitmapCursor);
    // The brush outline and the eyedropper are both bitmap cursors, so the shape cannot tell them
    // apart. Their widths can, as long as the outline is not as wide as the eyedropper's picture.
    EXPECT_NE(pointerWidth(paper->cursor()), pointerWidth(outline)) << "not the brush's outline";
    // Kept as pixels, so that the comparison after Escape proves a visible change of the button
    // and not just a changed flag.
    const QImage lit = eyedropper->grab().toImage();
    key(Qt::Key_Escape);
    EXPECT_FALSE(view()->drawingArea->isEyedropperArmed());
    EXPECT_FALSE(eyedropper->isSelected());
    EXPECT_NE(eyedropper->grab().toImage(), lit) << "the button shows it is off again";
    // Disarming has to bring back the outline for the current brush, not a plain arrow.
    EXPECT_EQ(pointerWidth(paper->cursor()), pointerWidth(outline));

    // The button arms it too; Escape again disarms.
    openDrawer();
    person::click(eyedropper);
    EXPECT_TRUE(view()->drawingArea->isEyedropperArmed());
    key(Qt::Key_Escape);
    EXPECT_FALSE(view()->drawingArea->isEyedropperArmed());
}

TEST_F(DesktopTest, ReturnChoosesTheDefaultButtonOfEveryAlert) {
    open();
    struct Row {
        const char* label;
        std::vector<UIAlertAction> actions;
        QString chosen;  // empty: nothing chosen, the alert stays
    };
    // Holds the title of the action that ran. The actions refer to it, so it is declared before
    // them and outlives them.
    QString ran;
    auto action = [&ran](const char* title, UIAlertActionStyle style) {
        return UIAlertAction{title, style, [&ran, title] { ran = title; }};
    };
    // The rows spell out the rule: an action of the default style wins, without one the cancel
    // action is taken, and a destructive action is not run by Return. In the row with Delete and
    // Cancel, Delete is added first and Cancel is still chosen, so the order of adding does not
    // decide.
    const Row rows[] = {
        {"one OK of the cancel style", {action("OK", UIAlertActionStyle::cancel)}, "OK"},
        {"one OK", {action("OK", UIAlertActionStyle::defaultStyle)}, "OK"},
        {"Cancel and Save", {action("Cancel", UIAlertActionStyle::cancel), action("Save", UIAlertActionStyle::defaultStyle)}, "Save"},
        {"Cancel and a destructive Delete", {action("Delete", UIAlertActionStyle::destructive), action("Cancel", UIAlertActionStyle::cancel)},
         "Cancel"},
        {"only a destructive Delete", {action("Delete", UIAlertActionStyle::destructive)}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ran.clear();
        auto* alert = UIAlertController::make("Inkvale App", "A question", UIAlertControllerStyle::alert);
        for (const auto& a : row.actions) alert->addAction(a);
        // A guarded pointer becomes null when the alert is deleted, so the check after Return can
        // tell a closed alert from one that is still there.
        const QPointer<UIAlertController> shown = alert;
        controller->present(alert, true);
        ASSERT_NE(waitForAlert(), nullptr);
        QTest::qWait(100);
        key(Qt::Key_Return);
        // That nothing happens cannot be waited for, so this branch allows 200 ms, checks that the
        // same alert is still presented and then dismisses it itself. Left open, it would stand in
        // the way of the next row.
        if (row.chosen.isEmpty()) {
            QTest::qWait(200);
            EXPECT_TRUE(shown && controller->presentedViewController() == shown) << "Return chose nothing";
            controller->dismiss(false);
        } else {
            // The action's own effect is waited for, since the alert could also close without
            // running it.
            EXPECT_TRUE(QTest::qWaitFor([&] { return ran == row.chosen; }, 2000)) << "ran " << ran.toStdString();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
    }
}

TEST_F(DesktopTest, ALongMessageFitsItsAlertWhole) {
    for (const bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        open(pad);
        // The path and file name form one long run without spaces. Wrapping at spaces alone would
        // leave it wider than the card on a phone.
        const QString message = QString::fromUtf8(
            "\u201cHarbour at dusk\u201d could not be opened. The file "
            "/home/someone/.local/share/Inkvale/drawings/7f3c2a91-5b0e-4c6d-9a8f-2e1d0c4b3a29-unreadable-20261214-201530.inkvale "
            "is damaged: a drawing.json entry is missing. The file was kept and a new drawing was started.");
        controller->showAlert(message);
        UIAlertController* alert = waitForAlert();
        ASSERT_NE(alert, nullptr);
        QTest::qWait(150);
        auto* text = alert->view()->findChild<QLabel*>("alertMessage");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->accessibleName(), message) << "read out as written";
        EXPECT_LE(text->minimumSizeHint().width(), text->width()) << "no word wider than the card";
        // heightForWidth() is the height the wrapped text needs at the width it has been given. If
        // that is more than the label's height, the last lines are cut off.
        EXPECT_LE(text->heightForWidth(text->width()), text->height()) << "every line in sight";
        const QRect card(alert->view()->mapTo(window.get(), QPoint()), alert->view()->size());
        EXPECT_TRUE(window->rect().contains(card)) << "the card inside the window";
        // The alert is answered before the window is destroyed, so the next pass starts without
        // one.
        tapAction(alert, "OK");
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(DesktopTest, ADesktopSaysWhatIsWrongWithTheCameraNotToOpenSettings) {
    open();
    openDrawer();
    // The refusal is set up before "Camera" is tapped, because the tap is what asks for the
    // permission. The alert must then show this refusal text word for word.
    permissions->camera = AuthorizationStatus::denied;
    permissions->cameraGrant = false;
    permissions->cameraRefusalText = "No camera was found on this computer.";
    person::click(option(2));
    auto* menu = presented<UIAlertController>();
    ASSERT_NE(menu, nullptr);
    tapAction(menu, "Camera");
    UIAlertController* alert = waitForAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "No camera was found on this computer.");
    EXPECT_FALSE(alert->message().contains("Settings"));
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
}

// A picture of 12000 × 9000: the file dialog is gone as soon as the file is chosen, the screen
// stays live while the picture is read and scaled on a worker, and the progress card shows
// once the reading has taken half a second; then the placement screen shows the picture.
TEST_F(DesktopTest, ALargePictureIsReadOffTheScreensThreadWithTheProgressCard) {
    QTemporaryDir folder;
    const QString path = folder.filePath("harbour.jpg");
    {
        // Lives in a block of its own: at 4 bytes a pixel, 12000 × 9000 pixels take 432,000,000
        // bytes, which are given back before the screen reads the file. The file is written once
        // and serves both passes.
        QImage large(12000, 9000, QImage::Format_RGB32);
        QPainter painter(&large);
        painter.fillRect(large.rect(), QColor(40, 90, 160));
        painter.fillRect(QRect(0, 0, 6000, 9000), QColor(200, 60, 60));
        // The painter must let go of the image before it is saved.
        painter.end();
        ASSERT_TRUE(large.save(path, "JPEG", 90));
    }
    for (const bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        open(pad);
        openDrawer();
        // Granted before "Gallery" is tapped, so the tap leads straight to the file dialog.
        permissions->library = AuthorizationStatus::authorized;
        person::click(option(2));
        auto* menu = presented<UIAlertController>();
        ASSERT_NE(menu, nullptr);
        tapAction(menu, "Gallery");
        QFileDialog* dialog = nullptr;
        // The dialog is a window of its own and not a child of the view, so it is looked for among
        // the application's top-level widgets.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<QFileDialog*>(top); found && found->isVisible()) dialog = found;
            return dialog != nullptr;
        }, 3000));
        // Typed keys go to the active window, so the dialog has to be active before the path is
        // entered.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        // This is the object name that Qt's own file dialog gives its name field. A dialog drawn
        // by the platform would not have it.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, path);
        // The dialog may be deleted as soon as a file is chosen; the guarded pointer lets the next
        // check ask about it either way.
        const QPointer<QFileDialog> chosen = dialog;
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(!chosen || !chosen->isVisible()) << "the dialog closes at once";
        // If the picture were read within the key press, the placement screen could already be up
        // at this point.
        EXPECT_EQ(presented<ImageEditorVC>(), nullptr) << "the picture is still being read, while the screen goes on";

        // While the picture is read the screen's event loop runs: the card comes by a timer.
        QWidget* card = view()->pictureProgress;
        // Started after the key press was handled, so it runs a little behind the reading itself.
        QElapsedTimer reading;
        reading.start();
        bool cardShown = false;
        qint64 cardAt = -1;
        // The condition is tried again and again between turns of the event loop. It notes the
        // first time the card is seen and ends when the placement screen is up. If the reading
        // held the screen's thread, the loop could not turn and the card would not be seen.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            if (card->isVisible() && !cardShown) {
                cardShown = true;
                cardAt = reading.elapsed();
                // INKVALE_GRAB_DIR keeps the screen with the card for a person to look at.
                if (qEnvironmentVariableIsSet("INKVALE_GRAB_DIR"))
                    window->screen()->grabWindow(window->winId()).save(
                        qEnvironmentVariable("INKVALE_GRAB_DIR") + (pad ? "/picture-progress-tablet.png" : "/picture-progress-phone.png"));
            }
            return presented<ImageEditorVC>() != nullptr;
        }, 60000));
        EXPECT_TRUE(cardShown) << "reading took " << reading.elapsed() << " ms without the card";
        // The bound is 400 and not 500 because this clock starts slightly later than the card's
        // timer. It also fails when the card was not seen, as cardAt is then still -1.
        EXPECT_GE(cardAt, 400) << "not before half a second";
        EXPECT_EQ(card->accessibleName(), "Opening the picture");
        EXPECT_FALSE(card->isVisible()) << "the card goes when the picture is there";
        ImageEditorVC* editor = presented<ImageEditorVC>();
        ASSERT_NE(editor->texture, nullptr);
        // The proportions are compared and not the size, because the picture is scaled down on its
        // way in: 12000 to 9000 is about 1.333.
        EXPECT_NEAR(editor->texture->size().width / editor->texture->size().height, 12000.0 / 9000.0, 1e-3);
        key(Qt::Key_Escape);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A picture too large to open is refused in the app's alert over the drawing screen (not in a
// box of the system's), which Return answers.
TEST_F(DesktopTest, AnOversizePictureIsRefusedInTheAppsAlert) {
    // A PNG that declares 20000 × 20000 pixels: its header is all that is read.
    QTemporaryDir folder;
    const QString path = folder.filePath("poster.png");
    {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // A real PNG of one pixel is the base, so everything but the declared size is well formed.
        ASSERT_TRUE(QImage(1, 1, QImage::Format_RGB32).save(&buffer, "PNG"));
        // Writes a number with its highest byte first, the order PNG uses: 20000 is 0x4E20, so the
        // bytes are 00, 00, 4E, 20.
        auto put32 = [&](int at, quint32 value) {
            for (int i = 0; i < 4; ++i) png[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
        };
        put32(16, 20000);  // IHDR width and height, after the signature, length and type
        put32(20, 20000);
        quint32 crc = 0xFFFFFFFFu;  // the chunk's CRC over its type and data
        // Bytes 12 to 28 are the chunk's 4 bytes of type and 13 of data. With the old checksum a
        // reader could reject the header as damaged before it looked at the size.
        for (int i = 12; i < 29; ++i) {
            crc ^= quint8(png[i]);
            // One bit of the standard CRC-32. The bracket on the right is all ones when the lowest
            // bit is set and zero when it is not, so the polynomial is applied only for a set bit,
            // without a branch.
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        // The checksum is stored complemented, in the 4 bytes that follow the data.
        put32(29, ~crc);
        // The file is closed at the end of this block, so its bytes are written out before the
        // dialog opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png);
    }
    open();
    openDrawer();
    permissions->library = AuthorizationStatus::authorized;
    person::click(option(2));
    auto* menu = presented<UIAlertController>();
    ASSERT_NE(menu, nullptr);
    tapAction(menu, "Gallery");
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<QFileDialog*>(top); found && found->isVisible()) dialog = found;
        return dialog != nullptr;
    }, 3000));
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    QTest::keyClicks(dialog->findChild<QLineEdit*>("fileNameEdit"), path);
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    UIAlertController* alert = waitForAlert();
    ASSERT_NE(alert, nullptr) << "the app's alert, over the drawing screen";
    // The message has to name the file and its size in pixels, so that a person can see which
    // picture was refused and why.
    EXPECT_TRUE(alert->message().contains("poster.png")) << alert->message().toStdString();
    EXPECT_TRUE(alert->message().contains("20000 × 20000")) << alert->message().toStdString();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && top->inherits("QMessageBox")) << "no box of the system's";
    // The window is the active one again once the dialog has gone (a window manager's part; the
    // test's X server has none).
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
}

// The "Choose any colour" picker over a drawing: nothing of the drawing shows through the
// panel, and Qt reports no painter at work twice on one device while it fades in and is used.
TEST_F(DesktopTest, TheColourPickerIsOpaqueAndPaintsWithoutPainterWarnings) {
    // Static because the message handler is a plain function pointer: a lambda that captured a
    // local could not be installed. It is cleared since a static keeps its content if the test is
    // repeated.
    static QStringList warnings;
    warnings.clear();
    // The handler serves the whole process, so the previous one is kept and put back at the end.
    // Debug and information messages are left out, and the rest is collected.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg) warnings << text;
    });
    for (const bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        open(pad);
        // Wide strokes over the lower part of the paper, where the panel opens.
        for (int i = 0; i < 48; ++i) key(Qt::Key_BracketRight);
        QWidget* surface = view()->drawingArea->viewport();
        for (int y = surface->height() / 3; y < surface->height(); y += 30)
            person::drag(surface, {QPoint(10, y), QPoint(surface->width() - 10, y + 5)}, Qt::LeftButton, 6);
        QTest::qWait(200);
        openDrawer();
        person::click(view()->findChild<QAbstractButton*>("btnColor"));
        auto* panel = presented<ColorSelectionVC>();
        ASSERT_NE(panel, nullptr);
        QTest::qWait(150);
        // The panel's margin, all around the picker, before and after the picker is chosen.
        QWidget* content = panel->view();
        // Kept in window coordinates, which are also those of the window grabs below.
        const QRect shown(content->mapTo(window.get(), QPoint()), content->size());
        std::vector<QPoint> margin;
        // Sample points every 6 points along the left and bottom edges, just inside the panel and
        // 12 away from the corners, where the edge may be rounded.
        for (int y = shown.top() + 12; y < shown.bottom() - 12; y += 6) margin.push_back({shown.left() + 3, y});
        for (int x = shown.left() + 12; x < shown.right() - 12; x += 6) margin.push_back({x, shown.bottom() - 2});
        // What lies there without the panel.
        key(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
        QTest::qWait(150);
        // Grabbed from the screen, so the picture shows what is really seen there, with whatever
        // lies on top of what.
        const QImage under = window->screen()->grabWindow(window->winId()).toImage();
        person::click(view()->findChild<QAbstractButton*>("btnColor"));
        panel = presented<ColorSelectionVC>();
        ASSERT_NE(panel, nullptr);
        QTest::qWait(150);
        // The panel has to open at exactly the same place again, or the points sampled before
        // would no longer lie on its margin.
        ASSERT_EQ(QRect(panel->view()->mapTo(window.get(), QPoint()), panel->view()->size()), shown);
        int inkedUnder = 0;
        for (const QPoint& p : margin) inkedUnder += qGray(under.pixel(p)) < 200;
        // More than a quarter of the points must be dark without the panel: of 100 points, at
        // least 26. Over blank paper a see-through panel would look the same as an opaque one and
        // the test would prove nothing.
        ASSERT_GT(inkedUnder, int(margin.size()) / 4) << "the drawing lies under the panel's edge";

        // The first cell opens the picker inside the panel; unlike a preset, it does not close it.
        person::click(panel->rootView()->collectionViewColors->cellForItem(0));
        // Waits out the fade and a little more, since a half-faded panel lets the drawing through
        // by design.
        QTest::qWait(ColorSelectionView::kFadeDurationMs + 250);
        ASSERT_TRUE(panel->rootView()->isPickerShown());
        // Drag the brightness once, as a person trying it would.
        ColorMapView* disc = panel->rootView()->colorPicker->colorMap();
        person::drag(disc, {disc->rect().center(), disc->rect().center() + QPoint(15, 10)}, Qt::LeftButton, 4);
        QTest::qWait(150);
        const QImage over = window->screen()->grabWindow(window->winId()).toImage();
        int showingThrough = 0;
        // The bound is stricter than the 200 used above: a light margin with a faint tint of ink,
        // say a grey of 220, already counts as showing through.
        for (const QPoint& p : margin) showingThrough += qGray(over.pixel(p)) < 235;
        EXPECT_EQ(showingThrough, 0) << "of " << margin.size() << " points of the panel's margin";
        key(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Put back before the result is checked, so later tests report their messages in the usual
    // way.
    qInstallMessageHandler(previous);
    // Only messages that mention painting decide the result, but a failure prints all that were
    // collected.
    EXPECT_TRUE(warnings.filter("paint", Qt::CaseInsensitive).isEmpty()) << warnings.join("\n").toStdString();
}

TEST_F(DesktopTest, F1AndQuestionMarkShowEveryRegisteredKey) {
    open();
    // Every shortcut of the drawing screen is in the table the sheet is made from.
    QStringList listed;
    // An entry may name several keys in one text, which is why a shortcut below is searched for
    // inside the entries and not compared with them.
    for (const auto& entry : view()->keyTable()) listed << entry.keys;
    for (QShortcut* shortcut : view()->findChildren<QShortcut*>()) {
        const QString first = shortcut->key().toString(QKeySequence::NativeText);
        // The brace keys are the one exception: a keyboard reports "{" where the sheet says
        // Shift+"[", the way a person would press it.
        const bool found = std::any_of(listed.begin(), listed.end(), [&](const QString& keys) { return keys.contains(first); }) ||
                           (first == "{" && listed.contains("Shift+[")) || (first == "}" && listed.contains("Shift+]"));
        EXPECT_TRUE(found) << first.toStdString() << " is registered but not in the sheet";
    }
    // These are gestures and not shortcut objects, so the loop above cannot find them and they are
    // checked by name.
    for (const char* gesture : {"Ctrl+click or Alt+click", "Ctrl+wheel", "Pen held still"})
        EXPECT_TRUE(listed.contains(gesture)) << gesture;

    struct Row {
        const char* label;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Row& row : {Row{"F1", Qt::Key_F1, {}}, Row{"?", Qt::Key_Question, Qt::ShiftModifier}}) {
        SCOPED_TRACE(row.label);
        key(row.key, row.modifiers);
        ASSERT_TRUE(QTest::qWaitFor([&] { return presented<KeyboardShortcutsVC>() != nullptr; }, 2000));
        auto* sheet = presented<KeyboardShortcutsVC>();
        QTest::qWait(150);
        int lines = 0;
        // Counts the labels that are not hidden within the sheet; each true adds one.
        for (auto* label : sheet->view()->findChildren<QLabel*>("shortcutKeys")) lines += label->isVisibleTo(sheet->view());
        // One line for each entry of the table, so neither a dropped entry nor a doubled one goes
        // unnoticed.
        EXPECT_EQ(lines, int(view()->keyTable().size()));
        EXPECT_NE(person::named(sheet->view(), "[: Smaller brush"), nullptr);
        key(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
    }
}

TEST_F(DesktopTest, ARightClickOnThePaperOpensASmallMenu) {
    open();
    QWidget* paper = view()->drawingArea->viewport();
    // Right-clicks the paper and returns the menu once it is visible. The menu is found by its
    // object name, so an earlier one has to be gone first or it could be taken for the new one.
    auto menuAt = [&]() -> QMenu* {
        person::clickAt(paper, QPoint(paper->width() / 2, paper->height() / 3), Qt::RightButton);
        QMenu* menu = nullptr;
        (void)QTest::qWaitFor([&] {
            menu = view()->findChild<QMenu*>("paperMenu");
            return menu && menu->isVisible();
        }, 2000);
        return menu;
    };
    // Gives null when no entry has the text. The list of texts is checked below, and a missing
    // entry shows up there.
    auto item = [](QMenu* menu, const QString& text) -> QAction* {
        for (QAction* action : menu->actions())
            if (action->text() == text) return action;
        return nullptr;
    };
    QMenu* menu = menuAt();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) texts << action->text();
    // Compared as a whole list, so the order of the entries counts as well; separators are left
    // out.
    EXPECT_EQ(texts, QStringList({"Undo", "Redo", "Eyedropper", "Layers", "Keyboard shortcuts"}));
    EXPECT_FALSE(item(menu, "Undo")->isEnabled()) << "nothing to undo yet";
    EXPECT_EQ(canvas().data().elements.size(), 0u) << "the right click painted nothing";
    QTest::keyClick(menu, Qt::Key_Escape);
    // The closed menu is deleted and not just hidden. The next right click then builds a new one,
    // with Undo enabled or not according to the drawing at that time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view()->findChild<QMenu*>("paperMenu"); }, 2000));

    paint();
    ASSERT_EQ(canvas().data().elements.size(), 1u);
    menu = menuAt();
    ASSERT_NE(menu, nullptr);
    QAction* undo = item(menu, "Undo");
    ASSERT_TRUE(undo->isEnabled());
    // An entry of a menu is not a widget, so the click goes to the menu itself, at the middle of
    // the area the entry takes up.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(undo).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return canvas().data().elements.empty(); }, 2000)) << "Undo from the menu";

    menu = menuAt();
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item(menu, "Keyboard shortcuts")).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return presented<KeyboardShortcutsVC>() != nullptr; }, 2000));
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));

    menu = menuAt();
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item(menu, "Eyedropper")).center());
    // Read without a wait, so the menu entry has to arm the eyedropper within the click.
    EXPECT_TRUE(view()->drawingArea->isEyedropperArmed());
}

// Escape on the drawing: an armed eyedropper is put away first; only then does the key turn a
// turned paper upright.
TEST_F(DesktopTest, EscapeDisarmsTheEyedropperBeforeItTurnsThePaperBack) {
    open();
    auto* navigation = view()->drawingArea->navigation();
    navigation->turnBy(0.5);
    // The paper must really be turned at the start, or finding it upright at the end would show
    // nothing.
    ASSERT_NE(navigation->angle(), 0);
    key(Qt::Key_I);
    ASSERT_TRUE(view()->drawingArea->isEyedropperArmed());
    key(Qt::Key_Escape);
    EXPECT_FALSE(view()->drawingArea->isEyedropperArmed());
    EXPECT_NE(navigation->angle(), 0) << "the paper stays turned";
    key(Qt::Key_Escape);
    // Waited for and not read at once, so the paper may take some time to turn back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return navigation->angle() == 0; }, 2000)) << "then upright";
}

// The pictures in docs/screens/: the bar with its swatch and size dot, the brush outline over a
// stroke (the pointer is drawn into the grab where it is), the shortcuts sheet and the paper's
// menu, at a phone and a tablet size. Only with INKVALE_SCREENSHOT_DIR set.
TEST_F(DesktopTest, ScreenGrabs) {
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    // Skipped rather than passed, so a run without the folder does not look as if pictures had
    // been made.
    if (folder.isEmpty()) GTEST_SKIP() << "INKVALE_SCREENSHOT_DIR is not set";
    for (const bool pad : {false, true}) {
        const QString size = pad ? "tablet" : "phone";
        open(pad);
        // Waits for the screen to settle, then saves the window under its size and the given name.
        // With a pointer position, the paper's current cursor is painted in as well.
        auto grab = [&](const QString& name, std::optional<QPoint> pointer = std::nullopt) {
            QTest::qWait(500);
            QImage picture = window->screen()->grabWindow(window->winId()).toImage();
            if (pointer) {
                const QCursor cursor = view()->drawingArea->viewport()->cursor();
                const QPixmap shape = cursor.pixmap();
                QPainter painter(&picture);
                const double scale = picture.devicePixelRatio();
                // The cursor's hot spot, not its corner, belongs on the point. At a pixel ratio of
                // 1, a cursor with its hot spot at (12, 12) shown at (200, 300) is drawn from
                // (188, 288).
                painter.drawPixmap(QPointF(*pointer) * scale - QPointF(cursor.hotSpot()) * scale, shape);
            }
            ASSERT_TRUE(picture.save(QDir(folder).filePath(QString("desktop-%1-%2.png").arg(size, name))));
        };
        // A maroon crayon a few sizes up, one stroke.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        person::click(brushType(1));
        pickPreset(1);
        // The drawer was opened to pick the colour; it is closed so that it is not in the picture
        // of the bar.
        view()->closeOptionsDrawer(false);
        key(Qt::Key_BracketRight);
        key(Qt::Key_BracketRight);
        paint();
        grab("bar");
        QWidget* paper = view()->drawingArea->viewport();
        // Kept in window coordinates, since the grab is of the whole window. The right click below
        // turns it back into the paper's own.
        const QPoint at = paper->mapTo(window.get(), QPoint(paper->width() / 2 + 30, paper->height() / 2 - 60));
        QTest::mouseMove(person::windowOf(paper), at);
        QTest::qWait(50);
        grab("outline-pointer", at);
        key(Qt::Key_I);
        // Moved by one point because a pointer that stays put reports nothing.
        QTest::mouseMove(person::windowOf(paper), at + QPoint(1, 0));
        grab("eyedropper-pointer", at + QPoint(1, 0));
        key(Qt::Key_Escape);
        key(Qt::Key_F1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return presented<KeyboardShortcutsVC>() != nullptr; }, 2000));
        grab("shortcuts");
        key(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
        person::clickAt(paper, paper->mapFrom(window.get(), at), Qt::RightButton);
        QTest::qWait(300);
        if (QMenu* menu = view()->findChild<QMenu*>("paperMenu")) {
            // The menu is a window of its own: drawn into the grab where it stands.
            QImage picture = window->screen()->grabWindow(window->winId()).toImage();
            QPainter painter(&picture);
            painter.drawImage(window->mapFromGlobal(menu->pos()) * picture.devicePixelRatio(), menu->grab().toImage());
            // Painting has to end before the picture is saved.
            painter.end();
            ASSERT_TRUE(picture.save(QDir(folder).filePath(QString("desktop-%1-paper-menu.png").arg(size))));
            menu->close();
        }
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Fresh settings, so the tablet pictures start from the same state as the phone ones and
        // not from the crayon as it was left.
        settings = std::make_unique<OwnSettings>();
    }
}

}  // namespace
}  // namespace sketchpad_screen_test
