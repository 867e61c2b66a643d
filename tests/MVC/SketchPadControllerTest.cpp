// The drawing screen's controller in a real window with real clicks and keys: the menus
// and the permission refusals, clearing and saving with undo, the panels' choices on the
// canvas's brush, the panels' anchors and styles, and stamping text and pictures.
#include "SketchPadScreenFixture.h"

#include "fader/LiveFaderView.h"

#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>

namespace {

using namespace inkvale;
using namespace sketchpad_screen_test;

// An empty subclass that gives these tests a suite name of their own while the window, the canvas
// and the recording services come from the fixture. GoogleTest builds a new object for each
// TEST_F, so the fixture's members do not carry over between tests. The loops inside a test do
// share one object, which is why their passes must leave the screen ready for the next one.
class SketchPadControllerTest : public SketchPadScreenTest {};

// Each row goes from the drawer's button through the menu and the permission answer to the alert,
// all in one window. A pass has to end with its alert answered, or the next click on the button
// would meet a screen that is still up.
TEST_F(SketchPadControllerTest, PictureMenuRefusalsAreExplained) {
    struct Row {
        const char* action;
        AuthorizationStatus libraryAnswer;
        bool cameraGrant;
        const char* message;
    };
    // Limited access to the photos is refused with the same message as denied access. The camera
    // row has the photo library authorized, so its message can come only from the camera's
    // refusal.
    const Row rows[] = {
        {"Gallery", AuthorizationStatus::limited, false, "Please allow to access Photo Gallery from Settings"},
        {"Gallery", AuthorizationStatus::denied, false, "Please allow to access Photo Gallery from Settings"},
        {"Camera", AuthorizationStatus::authorized, false, "Please allow Camera Access from Settings"},
    };
    open();
    openDrawer();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.action) + " " + toString(row.libraryAnswer));
        // Set again for each row, so that the refusal comes from the answer given in this pass and
        // not from a status the previous row left behind.
        permissions->library = AuthorizationStatus::notDetermined;
        permissions->libraryAnswer = row.libraryAnswer;
        permissions->camera = AuthorizationStatus::denied;
        permissions->cameraGrant = row.cameraGrant;
        permissions->answerOnOtherThread = true;  // the platform may answer on any queue
        // The wait below asks for exactly one "option menu presented" line. With the line of the
        // first row still in the log the second row would count two, and the wait would run out.
        logged.clear();

        person::click(option(2));
        auto* menu = presented<UIAlertController>();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), "Pick an Image");
        EXPECT_TRUE(menu->message().isEmpty());
        EXPECT_EQ(titles(*menu), QStringList({"Gallery", "Camera", "Cancel"}));
        EXPECT_EQ(menu->actions()[2].style, UIAlertActionStyle::cancel);
        ASSERT_TRUE(QTest::qWaitFor([&] { return count("option menu presented") == 1; }, 2000));
        tapAction(menu, row.action);

        // The answer may arrive from another thread after the tap has returned, so the alert is
        // waited for instead of being read at once.
        UIAlertController* alert = waitForAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), "Inkvale App");
        EXPECT_EQ(alert->message(), row.message);
        EXPECT_EQ(titles(*alert), QStringList({"OK"}));
        tapAction(alert, "OK");
        // Joined before the next row writes the permission fields, so that the answering thread is
        // not still at work while they change.
        permissions->join();
    }
}

// The menu and the shortcut must have the same effect. Both passes use one window, and the undo at
// the end of the first leaves its stroke on the canvas, so the second pass paints on top of it.
// That is why the picture and the element count are taken anew after each paint().
TEST_F(SketchPadControllerTest, ClearAllIsRecordedSoUndoRestoresTheDrawing) {
    struct Row { const char* how; bool key; };
    open();
    for (const Row row : {Row{"menu", false}, Row{"Ctrl+Shift+Delete", true}}) {
        SCOPED_TRACE(row.how);
        paint();
        // The reference is the replayed drawing, not the live pixels: after the undo the canvas
        // must equal it exactly, since comparing two QImages compares their contents.
        const QImage drawn = replayed();
        const size_t elements = canvas().data().elements.size();
        if (row.key) {
            // The shortcut clears at once: no menu is answered between the key press and the check
            // that the canvas changed.
            person::pressKey(window.get(), Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
        } else {
            openDrawer();
            person::click(option(3));
            auto* menu = presented<UIAlertController>();
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->title(), "Clear Drawing");
            EXPECT_EQ(titles(*menu), QStringList({"Save & Clear", "Clear All", "Cancel"}));
            tapAction(menu, "Clear All");
        }
        EXPECT_NE(pixels(), drawn) << "cleared";
        person::click(view()->btnUndo);
        EXPECT_EQ(pixels(), drawn) << "undo brings the drawing back";
        // Equal pixels alone could hide a lost or doubled record, so the number of elements must
        // be back as well.
        EXPECT_EQ(canvas().data().elements.size(), elements);
        EXPECT_EQ(library->images.size(), 0u) << "clearing saves nothing";
    }
}

// The drawing is cleared whether or not the save worked, and the alert tells which it was. In both
// rows one undo must bring the drawing back, which matters most when no picture was saved.
TEST_F(SketchPadControllerTest, SaveAndClearReportsTheOutcomeAndUndoRestores) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // A Pictures folder that cannot be made: its parent is a file.
    QFile blocker(scratch.filePath("not-a-folder"));
    // Opening for writing creates the file. A file in the parent's place stops the folder from
    // being made without relying on permission bits, which an administrator account could ignore.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto unwritable = std::make_shared<DesktopPhotoLibrary>(scratch.filePath("not-a-folder/Pictures"));

    struct Row {
        const char* name;
        std::shared_ptr<PhotoLibrary> library;
        QString message;  // empty: the library's error text
    };
    // The saved row shows the folder with the platform's own separators, so the expected text is
    // converted the same way; on Windows the slashes become backslashes.
    const Row rows[] = {
        {"saved", library, "Your Drawing has been saved to your photos.\n" + QDir::toNativeSeparators(RecordingPhotoLibrary::kFolder)},
        {"unwritable Pictures", unwritable, {}},
    };
    open();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The library is swapped while the window is already open, so the controller has to use
        // the default that is current when it saves, not one it took when it was opened.
        setDefaultPhotoLibrary(row.library);
        paint();
        const QImage drawn = replayed();
        openDrawer();
        person::click(option(3));
        auto* menu = presented<UIAlertController>();
        ASSERT_NE(menu, nullptr);
        tapAction(menu, "Save & Clear");
        UIAlertController* alert = waitForAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), "Inkvale App");
        // For the failed save only the folder's path is looked for, so the library may reword the
        // rest of its error without breaking this test.
        if (row.message.isEmpty()) {
            EXPECT_TRUE(alert->message().contains(QDir::toNativeSeparators(scratch.filePath("not-a-folder/Pictures"))))
                << alert->message().toStdString();
        } else {
            EXPECT_EQ(alert->message(), row.message);
        }
        EXPECT_EQ(titles(*alert), QStringList({"OK"}));
        tapAction(alert, "OK");
        EXPECT_NE(pixels(), drawn);
        person::click(view()->btnUndo);
        EXPECT_EQ(pixels(), drawn);
    }
    // Two saves were asked for, but the second went to the unwritable library. One recorded
    // picture therefore means that the good save ran once and not twice.
    ASSERT_EQ(library->images.size(), 1u);
}

// The catalog brushes are a tool of their own: the picker shows and sets their size and
// opacity, and a pick paints with them; the pencil keeps what was set for it.
TEST_F(SketchPadControllerTest, CatalogPickHighlightsTheFourthButtonAndPaintsWithTheBrushesOwnSettings) {
    open();
    // These three go to the pencil, the tool in use after open(). Size 21, opacity 0.6 and blue
    // differ from what the catalog brush is expected to have, so a value that leaks from one tool
    // to the other shows up below.
    controller->didSelectWithSize(21);
    controller->didSelectWithOpacity(0.6);
    controller->didSelectWithColor(QColor(0, 128, 255));
    const auto before = canvas().currentBrush();

    person::click(brushType(3));
    auto* picker = presented<BrushSelectionVC>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->currentSize, toolDefaults(BrushSelectionType::brush).size);
    EXPECT_EQ(picker->currentOpacity, 1);
    EXPECT_EQ(picker->popoverPresentationController()->sourceRect, controller->brushBarAnchor(brushType(3)));
    QTest::qWait(150);
    QAbstractButton* cell = picker->rootView()->collectionViewBrushes->cellForItem(1);
    ASSERT_NE(cell, nullptr);
    // The name is copied before the click, because the pick closes the picker and the cell may go
    // with it.
    const QString picked = cell->accessibleName();
    person::click(cell);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));

    EXPECT_EQ(view()->brushSelectionType, BrushSelectionType::brush);
    ASSERT_NE(view()->brushSelectionModel, nullptr);
    EXPECT_EQ(picked.toStdString(), view()->brushSelectionModel->brushDetail->name);
    // The highlight is a direct child named "layer_border". One on the fourth button and none on
    // the first shows that the highlight moved and that borders do not pile up.
    EXPECT_EQ(brushType(3)->findChildren<QWidget*>("layer_border", Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_EQ(brushType(0)->findChildren<QWidget*>("layer_border", Qt::FindDirectChildrenOnly).size(), 0);
    const auto brush = canvas().currentBrush();
    ASSERT_NE(brush, nullptr);
    EXPECT_NE(brush, before);
    EXPECT_TRUE(brush->textureID().has_value());
    EXPECT_DOUBLE_EQ(brush->pointSize, toolDefaults(BrushSelectionType::brush).size);
    EXPECT_DOUBLE_EQ(brush->opacity(), 1);
    // The blue chosen earlier stays with the pencil: the catalog brush paints in black, just as it
    // has its own size and an opacity of 1.
    EXPECT_TRUE(sameColour(brush->color(), platform::Color::black()));
    const ToolSetting pencil = toolsettings::kept(BrushSelectionType::pencil);
    EXPECT_DOUBLE_EQ(pencil.size, 21);
    EXPECT_DOUBLE_EQ(pencil.opacity, 0.6);
    // The 8-bit green of 128 becomes 128 / 255, about 0.502, and the blue of 255 becomes 1.
    EXPECT_TRUE(sameColour(pencil.colour, platform::Color(0, 128 / 255.0, 1, 1)));
}

// Each category, as a person picks it: its tab clicked at its visible middle shows the
// category from its first brush, whole and in sight, and a click there takes that brush.
TEST_F(SketchPadControllerTest, EveryBrushCategoryOpensAtItsFirstBrush) {
    for (const bool pad : {true, false}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        open(pad);
        for (const BrushCategories category : kAllBrushCategories) {
            // Built from the pointer and the length, so the text needs no terminating zero.
            const QString name = QString::fromUtf8(rawValue(category).data(), qsizetype(rawValue(category).size()));
            SCOPED_TRACE(name.toStdString());
            person::click(brushType(3));
            auto* picker = presented<BrushSelectionVC>();
            ASSERT_NE(picker, nullptr);
            QTest::qWait(300);  // the popover settles
            QWidget* tab = person::named(picker->rootView(), name);
            ASSERT_NE(tab, nullptr);
            person::click(tab);
            QTest::qWait(400);  // the tab row's scroll ends
            EXPECT_EQ(picker->rootView()->currenSelCategory, category);
            QAbstractButton* first = picker->rootView()->collectionViewBrushes->cellForItem(0);
            ASSERT_NE(first, nullptr);
            // at() throws for a category the catalog lacks, which fails the test, and front()
            // needs at least one brush in the category.
            const auto& entry = brushCatalog().at(category).front();
            EXPECT_EQ(first->accessibleName().toStdString(), entry->name);
            // The visible part must equal the cell's full rectangle in window coordinates. A cell
            // 80 pixels high with 10 scrolled out of sight would give a region 70 high and fail,
            // although a click on it might still work.
            EXPECT_EQ(person::visibleRegion(first), QRegion(QRect(first->mapTo(window.get(), QPoint()), first->size())))
                << "the first brush is whole and in sight";
            person::click(first);
            ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
            ASSERT_NE(view()->brushSelectionModel, nullptr);
            // Compares the catalog entry itself, so another brush that happened to have the same
            // name would not pass.
            EXPECT_EQ(view()->brushSelectionModel->brushDetail, entry);
            QTest::qWait(300);  // a click on "Brushes" this soon would be a double click
        }
        // The old window goes first, and then the deletions Qt has put off are carried out, so
        // nothing scheduled with deleteLater() lives on into the next pass and its new window.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A colour chosen with the eraser in hand changes the eraser's brush in place and is also kept by
// the view, from where it must reach the pencil picked afterwards.
TEST_F(SketchPadControllerTest, ColourChosenForTheEraserIsUsedByTheNextPencil) {
    open();
    person::click(brushType(4));
    const auto eraser = canvas().currentBrush();
    ASSERT_NE(eraser, nullptr);
    const double eraserSize = eraser->pointSize;

    openDrawer();
    person::click(option(4));
    auto* panel = presented<ColorSelectionVC>();
    ASSERT_NE(panel, nullptr);
    QTest::qWait(100);
    QAbstractButton* preset = panel->rootView()->collectionViewColors->cellForItem(1);  // #800000
    ASSERT_NE(preset, nullptr);
    person::click(preset);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));

    // Hex 80 is 128, so the red part is 128 / 255, about 0.502, and the other two are 0.
    const platform::Color maroon(128 / 255.0, 0, 0, 1);
    EXPECT_EQ(canvas().currentBrush(), eraser) << "still the eraser";
    EXPECT_TRUE(sameColour(eraser->color(), maroon));
    EXPECT_DOUBLE_EQ(eraser->pointSize, eraserSize) << "only the colour changed";
    EXPECT_TRUE(sameColour(view()->brushColor, maroon));

    person::click(brushType(0));
    ASSERT_NE(canvas().currentBrush(), eraser);
    EXPECT_TRUE(sameColour(canvas().currentBrush()->color(), maroon));
}

// The colour panel is a popover on both devices, while the text panel changes its style with the
// device. Each pass opens its own window, because the layout is chosen in open().
TEST_F(SketchPadControllerTest, PanelAnchorsAndStylesOnPhoneAndTablet) {
    for (const bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        open(pad);
        openDrawer();
        QAbstractButton* colour = option(4);
        person::click(colour);
        auto* panel = presented<ColorSelectionVC>();
        ASSERT_NE(panel, nullptr);
        const QRect anchor = panel->popoverPresentationController()->sourceRect;
        const int x = colour->mapTo(view(), QPoint()).x();
        // The anchor mixes two sources: x and the size come from the button, y from the bar that
        // holds it. On the phone it is moved 4 to the right, so a button at x 200 gives 204 there
        // and 200 on the tablet.
        EXPECT_EQ(anchor, QRect(x + (pad ? 0 : 4), view()->optionsContainerView->y(), colour->width(), colour->height()));
        // An arrow that may only point down keeps the popover above its button.
        EXPECT_EQ(panel->popoverPresentationController()->permittedArrowDirections, UIPopoverArrowDirection::down);
        EXPECT_EQ(panel->popoverPresentationController()->sourceView, view());
        // A click outside the popover closes it.
        auto* host = window->findChild<QWidget*>("presentationHost");
        ASSERT_NE(host, nullptr);
        // A point near the left edge and a third of the way down, clear of the popover above the
        // options bar.
        person::clickAt(host, QPoint(8, host->height() / 3));
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));

        person::pressKey(window.get(), Qt::Key_T, Qt::ControlModifier);
        auto* text = presented<TextSelectionController>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->modalPresentationStyle, pad ? UIModalPresentationStyle::pageSheet : UIModalPresentationStyle::popover);
        QTest::qWait(100);
        person::pressKey(window.get(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The element count tells what was stamped: it rises by one for the text placed with Done, and
// stays there after the cancelled photo and after the empty picture.
TEST_F(SketchPadControllerTest, TextAndPicturesArePlacedAsChartlets) {
    open();
    const size_t start = canvas().data().elements.size();

    // Ctrl+T, type, Ctrl+Return: the placement screen without pinch scaling; Done stamps it.
    person::pressKey(window.get(), Qt::Key_T, Qt::ControlModifier);
    auto* text = presented<TextSelectionController>();
    ASSERT_NE(text, nullptr);
    QTest::qWait(100);
    person::typeKeys(window.get(), "Hello");
    EXPECT_EQ(text->rootView()->textView->toPlainText(), "Hello") << "the text panel's keyboard is its text view";
    person::pressKey(window.get(), Qt::Key_Return, Qt::ControlModifier);
    ImageEditorVC* editor = nullptr;
    // The text panel has to go before the placement screen comes, so the lambda asks again until
    // the type matches and keeps the pointer it found.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (editor = presented<ImageEditorVC>()) != nullptr; }, 2000));
    EXPECT_FALSE(editor->isScaleGesture);
    ASSERT_NE(editor->texture, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sketchpad::alpha(*view()->stackUndoRedoOptions) == 0; }, 2000)) << "the bars make way";
    QTest::qWait(400);
    person::click(editor->rootView()->btnDone);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
    EXPECT_EQ(canvas().data().elements.size(), start + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sketchpad::alpha(*view()->stackUndoRedoOptions) == 1; }, 2000));

    // A picked photo: pinch scaling; Cancel stamps nothing and brings the bars back.
    QImage photo(60, 40, QImage::Format_ARGB32);
    photo.fill(Qt::red);
    // Handing the picture to the controller directly stands in for the file dialog, which a test
    // cannot answer.
    controller->didPickImage(photo);
    ASSERT_NE(editor = presented<ImageEditorVC>(), nullptr);
    EXPECT_TRUE(editor->isScaleGesture);
    QTest::qWait(400);
    person::click(editor->rootView()->btnCancel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
    EXPECT_EQ(canvas().data().elements.size(), start + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sketchpad::alpha(*view()->stackUndoRedoOptions) == 1; }, 2000));

    // No texture (the picture gave no PNG data): the screen opens, says so, and stamps nothing.
    controller->didPickImage(QImage());
    ASSERT_NE(editor = presented<ImageEditorVC>(), nullptr);
    EXPECT_EQ(editor->texture, nullptr);
    UIAlertController* alert = nullptr;
    // This alert is presented by the placement screen, not by the drawing screen's controller, so
    // it is looked for on the editor.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (alert = qobject_cast<UIAlertController*>(editor->presentedViewController())); }, 2000));
    EXPECT_EQ(alert->title(), "Inkvale App");
    EXPECT_EQ(alert->message(), SketchPadVC::kNoPictureMessage);
    QTest::qWait(300);
    person::click(alert->buttonForAction("OK"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->presentedViewController() == nullptr; }, 2000));
    EXPECT_FALSE(editor->rootView()->btnDone->isEnabled());
    // Called directly to get past the disabled button: without a texture confirming must stamp
    // nothing and must leave the screen open, since Cancel is clicked next.
    editor->rootView()->confirmAction();
    person::click(editor->rootView()->btnCancel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
    EXPECT_EQ(canvas().data().elements.size(), start + 1);
}

// Each screen over the drawing takes the keyboard, and gives it back to the drawing screen
// when it closes: the placement screen places on Return and Enter and cancels on Escape.
TEST_F(SketchPadControllerTest, ThePlacementScreenTakesReturnEnterAndEscape) {
    struct Row { const char* key; Qt::Key code; bool stamps; };
    const Row rows[] = {{"Return", Qt::Key_Return, true}, {"Enter", Qt::Key_Enter, true}, {"Escape", Qt::Key_Escape, false}};
    open();
    QImage photo(60, 40, QImage::Format_ARGB32);
    photo.fill(Qt::red);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        const size_t before = canvas().data().elements.size();
        controller->didPickImage(photo);
        ImageEditorVC* editor = presented<ImageEditorVC>();
        ASSERT_NE(editor, nullptr);
        QTest::qWait(400);
        // The window's own focus widget is read, which does not depend on the desktop having made
        // this window the active one.
        QWidget* focus = window->focusWidget();
        // isAncestorOf() is false for the widget itself, so focus on the screen's own view is
        // tested separately.
        EXPECT_TRUE(focus && (focus == editor->view() || editor->view()->isAncestorOf(focus)))
            << "the keyboard is in the placement screen, not in " << (focus ? focus->metaObject()->className() : "nothing");
        person::pressKey(window.get(), row.code);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
        EXPECT_EQ(canvas().data().elements.size(), before + (row.stamps ? 1 : 0));
        focus = window->focusWidget();
        EXPECT_TRUE(focus && (focus == view() || view()->isAncestorOf(focus))) << "the keyboard is back on the drawing screen";
    }
    // Text: the panel's text view has the keyboard at once; the placement screen then takes Return.
    person::pressKey(window.get(), Qt::Key_T, Qt::ControlModifier);
    ASSERT_NE(presented<TextSelectionController>(), nullptr);
    person::typeKeys(window.get(), "Hi");
    EXPECT_EQ(presented<TextSelectionController>()->rootView()->textView->toPlainText(), "Hi");
    person::pressKey(window.get(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return presented<ImageEditorVC>() != nullptr; }, 2000));
    QTest::qWait(400);
    // Counted once the placement screen is up, so the one added element can only come from the
    // Return that follows.
    const size_t before = canvas().data().elements.size();
    person::pressKey(window.get(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
    EXPECT_EQ(canvas().data().elements.size(), before + 1);
}

// The left button comes last as a control: the same paint() that must do nothing with the other
// buttons does make a stroke here, so the empty results before it mean something.
TEST_F(SketchPadControllerTest, OnlyTheLeftButtonPaints) {
    open();
    const QImage blank = pixels();
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(button == Qt::RightButton ? "right" : "middle");
        paint(button);
        EXPECT_TRUE(canvas().data().elements.empty());
        EXPECT_EQ(canvas().data().currentElement, nullptr) << "no stroke began, so none is left open";
        EXPECT_EQ(pixels(), blank);
    }
    paint(Qt::LeftButton);
    EXPECT_EQ(canvas().data().elements.size(), 1u);
    // The finished stroke has moved into the elements, and none is left open.
    EXPECT_EQ(canvas().data().currentElement, nullptr);
    EXPECT_NE(pixels(), blank);
}

TEST_F(SketchPadControllerTest, ASizePickedInThePanelReachesTheCurrentBrushAtOnce) {
    open();
    person::doubleClick(brushType(1));  // the crayon, chosen by the first click
    auto* panel = presented<SizeOpactiySelectorVC>();
    ASSERT_NE(panel, nullptr);
    QTest::qWait(300);
    LiveFaderView* fader = nullptr;
    // The panel may hold several faders of one class, so the size fader is told apart by its
    // accessible name.
    for (auto* f : panel->view()->findChildren<LiveFaderView*>())
        if (f->accessibleName() == "Size") fader = f;
    ASSERT_NE(fader, nullptr);
    const auto brush = canvas().currentBrush();
    const double before = brush->pointSize;
    // Four fifths along the track: a fader 200 wide is clicked at 160. The product comes before
    // the division, since 4 / 5 in whole numbers is 0. The check below needs the crayon's size to
    // lie elsewhere on the track beforehand.
    person::clickAt(fader, QPoint(fader->width() * 4 / 5, fader->height() / 2));
    EXPECT_NE(view()->brushSize, before);
    EXPECT_EQ(canvas().currentBrush(), brush) << "the same brush, not picked again";
    EXPECT_DOUBLE_EQ(brush->pointSize, view()->brushSize);
}

TEST_F(SketchPadControllerTest, AnAlertRaisedWhileAMenuIsUpIsShownOnceTheMenuHasGone) {
    open();
    controller->showClearMenu(option(3));
    auto* menu = presented<UIAlertController>();
    ASSERT_NE(menu, nullptr);
    controller->showAlert("Shown after the menu");
    // The menu and the alert have the same class, so only comparing the pointers shows that the
    // menu has not been replaced.
    EXPECT_EQ(presented<UIAlertController>(), menu) << "the menu stays until it is answered";
    tapAction(menu, "Cancel");
    UIAlertController* alert = waitForAlert();
    ASSERT_NE(alert, nullptr) << "the alert was lost";
    EXPECT_EQ(alert->message(), "Shown after the menu");
    tapAction(alert, "OK");
}

// Ctrl+O and Ctrl+Shift+Delete belong to the drawing screen alone: with a panel, a menu or
// the placement screen over it they do nothing.
TEST_F(SketchPadControllerTest, DrawingKeysDoNothingWhileAScreenIsOverTheDrawing) {
    struct Cover { const char* name; std::function<void()> show; };
    QImage photo(60, 40, QImage::Format_ARGB32);
    photo.fill(Qt::blue);
    // The lambdas are built before open() but read the controller only when they run, so they find
    // the one that open() made. The photo is captured by copy.
    const Cover covers[] = {
        {"colour panel", [this] { controller->showColorPanel(option(4)); }},
        {"clear menu", [this] { controller->showClearMenu(option(3)); }},
        {"placement screen", [this, photo] { controller->openImageEditor(photo, true); }},
    };
    open();
    paint();
    const QImage drawn = replayed();
    // With access already granted, no refusal can mask a shortcut that gets through: it would show
    // as a request or as a file dialog.
    permissions->library = AuthorizationStatus::authorized;
    permissions->libraryAnswer = AuthorizationStatus::authorized;
    for (const Cover& cover : covers) {
        SCOPED_TRACE(cover.name);
        cover.show();
        ViewControllerBase* shown = controller->presentedViewController();
        ASSERT_NE(shown, nullptr);
        QTest::qWait(300);
        // Zeroed after the cover is up, so that only requests caused by the keys are counted.
        permissions->libraryRequests = 0;
        person::pressKey(window.get(), Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
        person::pressKey(window.get(), Qt::Key_O, Qt::ControlModifier);
        QTest::qWait(200);
        EXPECT_EQ(pixels(), drawn) << "nothing cleared";
        EXPECT_EQ(controller->presentedViewController(), shown);
        EXPECT_EQ(permissions->libraryRequests, 0) << "no picture asked for";
        // A file dialog is a window of its own and not a presented controller, so it is searched
        // for among the application's top-level widgets.
        for (QWidget* top : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<QFileDialog*>(top) && top->isVisible()) << "no file dialog";
        // Closed from code, so the loop need not know how each kind of cover is answered.
        controller->dismiss(false);
        QTest::qWait(100);
    }
}

TEST_F(SketchPadControllerTest, OrientationIsLoggedAndTheCancelOfPickingToo) {
    open();
    logged.clear();
    controller->orientationChanged(UIInterfaceOrientationLandscapeLeft);
    controller->orientationChanged(UIInterfaceOrientationPortraitUpsideDown);
    controller->didCancelPicking();
    // The whole log is compared, so the order counts and an extra line fails. Each change of
    // orientation logs two lines, and upside down counts as portrait.
    EXPECT_EQ(logged, (std::vector<std::string>{"Is Landscape: true", "Is Portrait: false", "Is Landscape: false",
                                                "Is Portrait: true", "Cancelled the selection"}));
    EXPECT_TRUE(controller->prefersStatusBarHidden());
}

}  // namespace
