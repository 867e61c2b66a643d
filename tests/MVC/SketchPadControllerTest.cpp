// The drawing screen's controller in a real window with real clicks and keys: the menus
// and the permission refusals, clearing and saving with undo, the panels' choices on the
// canvas's brush, the panels' anchors and styles, and stamping text and pictures.
#include "BrushSelectionVC.h"
#include "Canvas.h"
#include "ColorSelectionVC.h"
#include "ImageEditor/ImageEditorVC.h"
#include "ShapeSelectorController.h"
#include "SizeOpactiySelectorVC.h"
#include "SketchPad/SketchPadVC.h"
#include "TextSelection/TextSelectionController.h"
#include "core/Log.h"
#include "permissions/testing/ScriptedPermissions.h"
#include "services/PhotoLibrary.h"
#include "services/testing/CountingRatingPrompt.h"
#include "services/testing/RecordingPhotoLibrary.h"
#include "ui/Fonts.h"
#include "ui/Shell.h"
#include "ui/Window.h"
#include "View/ViewAnimation.h"
#include "../support/QtTestApp.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace inkvale;

// Colours compared to the 16 bits a QColor keeps per channel.
::testing::AssertionResult sameColour(const platform::Color& a, const platform::Color& b) {
    double ar, ag, ab, aa, br, bg, bb, ba;
    if (!a.getRed(ar, ag, ab, aa) || !b.getRed(br, bg, bb, ba)) return ::testing::AssertionFailure() << "no RGB form";
    const double d = std::max({std::abs(ar - br), std::abs(ag - bg), std::abs(ab - bb), std::abs(aa - ba)});
    if (d < 1e-3) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << ar << ", " << ag << ", " << ab << ", " << aa << ") vs (" << br << ", " << bg
                                         << ", " << bb << ", " << ba << ")";
}

class SketchPadControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qtTestApp(true);
        registerBundleFonts(interfaceFonts());
        Storyboard::define("Main", "BrushSelectionVC", [] { return new BrushSelectionVC; });
        Storyboard::define("Main", "SizeOpactiySelectorVC", [] { return new SizeOpactiySelectorVC; });
        Storyboard::define("Main", "ColorSelectionVC", [] { return new ColorSelectionVC; });
        Storyboard::define("Main", "ShapeSelectorController", [] { return new ShapeSelectorController; });
        Storyboard::define("Main", "TextSelectionController", [] { return new TextSelectionController; });
        Storyboard::define("Main", "ImageEditorVC", [] { return new ImageEditorVC; });
    }

    void SetUp() override {
        previousPrompt = setDefaultRatingPrompt(prompt);
        previousLibrary = setDefaultPhotoLibrary(library);
        previousPermissions = setDefaultPermissions(permissions);
        previousSink = platform::setLogSink([this](std::string_view line) { logged.emplace_back(line); });
    }

    void TearDown() override {
        permissions->join();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::setLogSink(previousSink);
        setDefaultPermissions(previousPermissions);
        setDefaultPhotoLibrary(previousLibrary);
        setDefaultRatingPrompt(previousPrompt);
        overrideIsPad(std::nullopt);
    }

    // A phone- or tablet-sized window showing the drawing screen, settled after set-up.
    void open(bool pad = false) {
        overrideIsPad(pad);
        window = std::make_unique<Window>();
        window->resize(pad ? QSize(1024, 768) : QSize(390, 844));
        controller = new SketchPadVC;
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitFor([&] { return view()->canvas() != nullptr; }, 3000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return count("Animation In Complete") >= 1; }, 3000));
        QTest::qWait(350);  // the drawer closes 0.2 s after the bar arrives
    }

    SketchPadView* view() const { return controller->rootView(); }
    Canvas& canvas() const { return *view()->canvas(); }
    QAbstractButton* option(int index) const { return view()->arrOptionsButtons->at(index); }
    QAbstractButton* brushType(int index) const { return view()->arrBrushTypesButtons->at(index); }
    int count(const std::string& line) const { return int(std::count(logged.begin(), logged.end(), line)); }

    void openDrawer() {
        QTest::mouseClick(view()->btnOptionsDrawer, Qt::LeftButton);
        QTest::qWait(700);
    }
    template <class Kind>
    Kind* presented() const { return qobject_cast<Kind*>(controller->presentedViewController()); }
    // Waits for an alert (not an action sheet) to be on screen.
    UIAlertController* waitForAlert() {
        UIAlertController* alert = nullptr;
        // The caller checks what came: no alert is a failure it reports itself.
        (void)QTest::qWaitFor([&] {
            alert = presented<UIAlertController>();
            return alert && alert->preferredStyle() == UIAlertControllerStyle::alert && alert->isViewLoaded();
        }, 3000);
        return alert;
    }
    void tapAction(UIAlertController* alert, const QString& title) {
        QAbstractButton* button = alert->buttonForAction(title);
        ASSERT_NE(button, nullptr) << title.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() != alert; }, 3000));
        QTest::qWait(50);
    }
    static QStringList titles(const UIAlertController& alert) {
        QStringList list;
        for (const auto& action : alert.actions()) list << action.title;
        return list;
    }
    // A stroke across the middle of the canvas.
    void paint() {
        QWidget* surface = view()->drawingArea->viewport();
        const QPoint from(surface->width() / 4, surface->height() / 2), to(surface->width() * 3 / 4, surface->height() / 2 + 40);
        QTest::mousePress(surface, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i) QTest::mouseMove(surface, from + (to - from) * i / 10);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
    }
    // The drawing as a replay from its record draws it (what undo and redo show).
    QImage replayed() const {
        canvas().redraw();
        return pixels();
    }
    QImage pixels() const {
        const auto snapshot = canvas().snapshot();
        return snapshot ? SketchPadView::pictureFromSnapshot(*snapshot) : QImage();
    }

    std::unique_ptr<Window> window;
    SketchPadVC* controller = nullptr;
    std::shared_ptr<CountingRatingPrompt> prompt = std::make_shared<CountingRatingPrompt>();
    std::shared_ptr<RecordingPhotoLibrary> library = std::make_shared<RecordingPhotoLibrary>();
    std::shared_ptr<ScriptedPermissions> permissions = std::make_shared<ScriptedPermissions>();
    std::shared_ptr<RatingPrompt> previousPrompt;
    std::shared_ptr<PhotoLibrary> previousLibrary;
    std::shared_ptr<Permissions> previousPermissions;
    std::vector<std::string> logged;
    platform::LogSink previousSink;
};

TEST_F(SketchPadControllerTest, PictureMenuRefusalsAreExplained) {
    struct Row {
        const char* action;
        AuthorizationStatus libraryAnswer;
        bool cameraGrant;
        const char* message;
    };
    const Row rows[] = {
        {"Gallery", AuthorizationStatus::limited, false, "Please allow to access Photo Gallery from Settings"},
        {"Gallery", AuthorizationStatus::denied, false, "Please allow to access Photo Gallery from Settings"},
        {"Camera", AuthorizationStatus::authorized, false, "Please allow Camera Access from Settings"},
    };
    open();
    openDrawer();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.action) + " " + toString(row.libraryAnswer));
        permissions->library = AuthorizationStatus::notDetermined;
        permissions->libraryAnswer = row.libraryAnswer;
        permissions->camera = AuthorizationStatus::denied;
        permissions->cameraGrant = row.cameraGrant;
        permissions->answerOnOtherThread = true;  // the platform may answer on any queue
        logged.clear();

        QTest::mouseClick(option(2), Qt::LeftButton);
        auto* menu = presented<UIAlertController>();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), "Pick an Image");
        EXPECT_TRUE(menu->message().isEmpty());
        EXPECT_EQ(titles(*menu), QStringList({"Gallery", "Camera", "Cancel"}));
        EXPECT_EQ(menu->actions()[2].style, UIAlertActionStyle::cancel);
        ASSERT_TRUE(QTest::qWaitFor([&] { return count("option menu presented") == 1; }, 2000));
        tapAction(menu, row.action);

        UIAlertController* alert = waitForAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), "Inkvale App");
        EXPECT_EQ(alert->message(), row.message);
        EXPECT_EQ(titles(*alert), QStringList({"OK"}));
        tapAction(alert, "OK");
        permissions->join();
    }
}

TEST_F(SketchPadControllerTest, ClearAllIsRecordedSoUndoRestoresTheDrawing) {
    struct Row { const char* how; bool key; };
    open();
    for (const Row row : {Row{"menu", false}, Row{"Ctrl+Shift+Delete", true}}) {
        SCOPED_TRACE(row.how);
        paint();
        const QImage drawn = replayed();
        const size_t elements = canvas().data().elements.size();
        if (row.key) {
            QTest::keyClick(window.get(), Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
        } else {
            openDrawer();
            QTest::mouseClick(option(3), Qt::LeftButton);
            auto* menu = presented<UIAlertController>();
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->title(), "Clear Drawing");
            EXPECT_EQ(titles(*menu), QStringList({"Save & Clear", "Clear All", "Cancel"}));
            tapAction(menu, "Clear All");
        }
        EXPECT_NE(pixels(), drawn) << "cleared";
        QTest::mouseClick(view()->btnUndo, Qt::LeftButton);
        EXPECT_EQ(pixels(), drawn) << "undo brings the drawing back";
        EXPECT_EQ(canvas().data().elements.size(), elements);
        EXPECT_EQ(library->images.size(), 0u) << "clearing saves nothing";
    }
}

TEST_F(SketchPadControllerTest, SaveAndClearReportsTheOutcomeAndUndoRestores) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // A Pictures folder that cannot be made: its parent is a file.
    QFile blocker(scratch.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto unwritable = std::make_shared<DesktopPhotoLibrary>(scratch.filePath("not-a-folder/Pictures"));

    struct Row {
        const char* name;
        std::shared_ptr<PhotoLibrary> library;
        QString message;  // empty: the library's error text
    };
    const Row rows[] = {
        {"saved", library, "Your Drawing has been saved to your photos."},
        {"unwritable Pictures", unwritable, {}},
    };
    open();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setDefaultPhotoLibrary(row.library);
        paint();
        const QImage drawn = replayed();
        openDrawer();
        QTest::mouseClick(option(3), Qt::LeftButton);
        auto* menu = presented<UIAlertController>();
        ASSERT_NE(menu, nullptr);
        tapAction(menu, "Save & Clear");
        UIAlertController* alert = waitForAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), "Inkvale App");
        if (row.message.isEmpty()) {
            EXPECT_TRUE(alert->message().contains(QDir::toNativeSeparators(scratch.filePath("not-a-folder/Pictures"))))
                << alert->message().toStdString();
        } else {
            EXPECT_EQ(alert->message(), row.message);
        }
        EXPECT_EQ(titles(*alert), QStringList({"OK"}));
        tapAction(alert, "OK");
        EXPECT_NE(pixels(), drawn);
        QTest::mouseClick(view()->btnUndo, Qt::LeftButton);
        EXPECT_EQ(pixels(), drawn);
    }
    ASSERT_EQ(library->images.size(), 1u);
}

TEST_F(SketchPadControllerTest, CatalogPickHighlightsTheFourthButtonAndKeepsSizeOpacityAndColour) {
    open();
    controller->didSelectWithSize(21);
    controller->didSelectWithOpacity(0.6);
    controller->didSelectWithColor(QColor(0, 128, 255));
    const auto before = canvas().currentBrush();

    QTest::mouseClick(brushType(3), Qt::LeftButton);
    auto* picker = presented<BrushSelectionVC>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->currentSize, 21);
    EXPECT_EQ(picker->currentOpacity, 0.6);
    EXPECT_EQ(picker->popoverPresentationController()->sourceRect, controller->brushBarAnchor(brushType(3)));
    QTest::qWait(150);
    QAbstractButton* cell = picker->rootView()->collectionViewBrushes->cellForItem(1);
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(cell, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));

    EXPECT_EQ(view()->brushSelectionType, BrushSelectionType::brush);
    ASSERT_NE(view()->brushSelectionModel, nullptr);
    EXPECT_EQ(cell->accessibleName().toStdString(), view()->brushSelectionModel->brushDetail->name);
    EXPECT_EQ(brushType(3)->findChildren<QWidget*>("layer_border", Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_EQ(brushType(0)->findChildren<QWidget*>("layer_border", Qt::FindDirectChildrenOnly).size(), 0);
    const auto brush = canvas().currentBrush();
    ASSERT_NE(brush, nullptr);
    EXPECT_NE(brush, before);
    EXPECT_TRUE(brush->textureID().has_value());
    EXPECT_DOUBLE_EQ(brush->pointSize, 21);
    EXPECT_DOUBLE_EQ(brush->opacity(), 0.6);
    EXPECT_TRUE(sameColour(brush->color(), platform::Color(0, 128 / 255.0, 1, 1)));
}

TEST_F(SketchPadControllerTest, ColourChosenForTheEraserIsUsedByTheNextPencil) {
    open();
    QTest::mouseClick(brushType(4), Qt::LeftButton);
    const auto eraser = canvas().currentBrush();
    ASSERT_NE(eraser, nullptr);
    const double eraserSize = eraser->pointSize;

    openDrawer();
    QTest::mouseClick(option(4), Qt::LeftButton);
    auto* panel = presented<ColorSelectionVC>();
    ASSERT_NE(panel, nullptr);
    QTest::qWait(100);
    QAbstractButton* preset = panel->rootView()->collectionViewColors->cellForItem(1);  // #800000
    ASSERT_NE(preset, nullptr);
    QTest::mouseClick(preset, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));

    const platform::Color maroon(128 / 255.0, 0, 0, 1);
    EXPECT_EQ(canvas().currentBrush(), eraser) << "still the eraser";
    EXPECT_TRUE(sameColour(eraser->color(), maroon));
    EXPECT_DOUBLE_EQ(eraser->pointSize, eraserSize) << "only the colour changed";
    EXPECT_TRUE(sameColour(view()->brushColor, maroon));

    QTest::mouseClick(brushType(0), Qt::LeftButton);
    ASSERT_NE(canvas().currentBrush(), eraser);
    EXPECT_TRUE(sameColour(canvas().currentBrush()->color(), maroon));
}

TEST_F(SketchPadControllerTest, PanelAnchorsAndStylesOnPhoneAndTablet) {
    for (const bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        open(pad);
        openDrawer();
        QAbstractButton* colour = option(4);
        QTest::mouseClick(colour, Qt::LeftButton);
        auto* panel = presented<ColorSelectionVC>();
        ASSERT_NE(panel, nullptr);
        const QRect anchor = panel->popoverPresentationController()->sourceRect;
        const int x = colour->mapTo(view(), QPoint()).x();
        EXPECT_EQ(anchor, QRect(x + (pad ? 0 : 4), view()->optionsContainerView->y(), colour->width(), colour->height()));
        EXPECT_EQ(panel->popoverPresentationController()->permittedArrowDirections, UIPopoverArrowDirection::down);
        EXPECT_EQ(panel->popoverPresentationController()->sourceView, view());
        // A click outside the popover closes it.
        auto* host = window->findChild<QWidget*>("presentationHost");
        ASSERT_NE(host, nullptr);
        QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(8, host->height() / 3));
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));

        QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier);
        auto* text = presented<TextSelectionController>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->modalPresentationStyle, pad ? UIModalPresentationStyle::pageSheet : UIModalPresentationStyle::popover);
        QTest::qWait(100);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SketchPadControllerTest, TextAndPicturesArePlacedAsChartlets) {
    open();
    const size_t start = canvas().data().elements.size();

    // Ctrl+T, type, Ctrl+Return: the placement screen without pinch scaling; Done stamps it.
    QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier);
    auto* text = presented<TextSelectionController>();
    ASSERT_NE(text, nullptr);
    QTest::qWait(100);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClicks(focus, "Hello");
    QTest::keyClick(focus, Qt::Key_Return, Qt::ControlModifier);
    ImageEditorVC* editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (editor = presented<ImageEditorVC>()) != nullptr; }, 2000));
    EXPECT_FALSE(editor->isScaleGesture);
    ASSERT_NE(editor->texture, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sketchpad::alpha(*view()->stackUndoRedoOptions) == 0; }, 2000)) << "the bars make way";
    QTest::qWait(400);
    QTest::mouseClick(editor->rootView()->btnDone, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
    EXPECT_EQ(canvas().data().elements.size(), start + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sketchpad::alpha(*view()->stackUndoRedoOptions) == 1; }, 2000));

    // A picked photo: pinch scaling; Cancel stamps nothing and brings the bars back.
    QImage photo(60, 40, QImage::Format_ARGB32);
    photo.fill(Qt::red);
    controller->didPickImage(photo);
    ASSERT_NE(editor = presented<ImageEditorVC>(), nullptr);
    EXPECT_TRUE(editor->isScaleGesture);
    QTest::qWait(400);
    QTest::mouseClick(editor->rootView()->btnCancel, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
    EXPECT_EQ(canvas().data().elements.size(), start + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sketchpad::alpha(*view()->stackUndoRedoOptions) == 1; }, 2000));

    // No texture (the picture gave no PNG data): the screen opens, says so, and stamps nothing.
    controller->didPickImage(QImage());
    ASSERT_NE(editor = presented<ImageEditorVC>(), nullptr);
    EXPECT_EQ(editor->texture, nullptr);
    UIAlertController* alert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (alert = qobject_cast<UIAlertController*>(editor->presentedViewController())); }, 2000));
    EXPECT_EQ(alert->title(), "Inkvale App");
    EXPECT_EQ(alert->message(), SketchPadVC::kNoPictureMessage);
    QTest::qWait(300);
    QTest::mouseClick(alert->buttonForAction("OK"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->presentedViewController() == nullptr; }, 2000));
    EXPECT_FALSE(editor->rootView()->btnDone->isEnabled());
    editor->rootView()->confirmAction();
    QTest::mouseClick(editor->rootView()->btnCancel, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
    EXPECT_EQ(canvas().data().elements.size(), start + 1);
}

TEST_F(SketchPadControllerTest, OrientationIsLoggedAndTheCancelOfPickingToo) {
    open();
    logged.clear();
    controller->orientationChanged(UIInterfaceOrientationLandscapeLeft);
    controller->orientationChanged(UIInterfaceOrientationPortraitUpsideDown);
    controller->didCancelPicking();
    EXPECT_EQ(logged, (std::vector<std::string>{"Is Landscape: true", "Is Portrait: false", "Is Landscape: false",
                                                "Is Portrait: true", "Cancelled the selection"}));
    EXPECT_TRUE(controller->prefersStatusBarHidden());
}

}  // namespace
