// One sitting with the whole app under a real X server, as a person would use it: the size
// and opacity picker, a catalog brush, a colour, a stroke, a typed text in another face, a
// picture from the file dialog placed and turned, a rectangle, undo and redo, then Save &
// Clear. The saved PNG must hold all of it. With INKVALE_SITTING_SHOTS set to a folder,
// every step is grabbed there as controller-<idiom>-NN-<step>.png, with every brush category
// and the open drawer besides.
#include "BrushSelection/BrushSelectionVC.h"
#include "Canvas.h"
#include "ColorSelection/ColorSelectionVC.h"
#include "ImageEditor/ImageEditorVC.h"
#include "ShapeSelection/ShapeSelectorController.h"
#include "SizeOpacity/SizeOpactiySelectorVC.h"
#include "SketchPad/SketchPadVC.h"
#include "TextSelection/TextSelectionController.h"
#include "TextSelection/View/TextStampFonts.h"
#include "app/AppDelegate.h"
#include "fader/LiveFaderView.h"
#include "picker/CollectionPickerView.h"
#include "permissions/testing/ScriptedPermissions.h"
#include "services/PhotoLibrary.h"
#include "ui/Fonts.h"
#include "ui/Shell.h"
#include "ui/Window.h"
#include "../support/OwnSettings.h"
#include "../support/PersonInput.h"
#include "../support/QtTestApp.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace inkvale;

template <class Kind = QWidget>
Kind* named(QWidget* root, const QString& name) {
    for (Kind* widget : root->findChildren<Kind*>())
        if (widget->accessibleName() == name && widget->isVisible()) return widget;
    return nullptr;
}

class SittingTest : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() {
        QApplication& app = qtTestApp(true);
        installButtonAlphaRule(app);
        registerBundleFonts(interfaceFonts());  // the faces the app registers as it starts
        registerBundleFonts(textStampFonts());
        defineStoryboards();
        SketchPadVC::accelerometerFactory() = [] { return std::make_unique<platform::FakeAccelerometer>(); };
    }
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        pictures = scratch.filePath("Pictures");
        previousLibrary = setDefaultPhotoLibrary(std::make_shared<DesktopPhotoLibrary>(pictures));
        permissions->library = AuthorizationStatus::notDetermined;
        permissions->libraryAnswer = AuthorizationStatus::authorized;
        previousPermissions = setDefaultPermissions(permissions);
        shots = qEnvironmentVariable("INKVALE_SITTING_SHOTS");
        if (!shots.isEmpty()) QDir().mkpath(shots);
    }
    void TearDown() override {
        delegate.window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setDefaultPermissions(previousPermissions);
        setDefaultPhotoLibrary(previousLibrary);
        overrideIsPad(std::nullopt);
    }

    SketchPadVC* controller() const {
        auto* navigation = qobject_cast<BaseNavigationController*>(delegate.window->rootViewController());
        return navigation ? navigation->rootViewController() : nullptr;
    }
    SketchPadView* view() const { return controller()->rootView(); }
    template <class Kind>
    Kind* presented() const { return qobject_cast<Kind*>(controller()->presentedViewController()); }
    bool waitPresented(bool yes) {
        return QTest::qWaitFor([&] { return (controller()->presentedViewController() != nullptr) == yes; }, 3000);
    }
    // What the X server shows of the window (or of `widget`'s own window).
    void shot(const QString& step, QWidget* widget = nullptr) {
        ++shotNumber;
        if (shots.isEmpty()) return;
        QTest::qWait(450);  // animations and the next frames
        QWidget* top = widget ? widget->window() : delegate.window.get();
        const QImage grab = top->screen()->grabWindow(top->winId()).toImage();
        const QString name = QString("controller-%1-%2-%3.png").arg(pad ? "tablet" : "phone").arg(shotNumber, 2, 10, QChar('0')).arg(step);
        grab.save(QDir(shots).filePath(name));
    }
    // A grab outside the numbered steps (only when grabs are asked for).
    void extraShot(const QString& name) {
        if (shots.isEmpty()) return;
        QTest::qWait(450);
        QWidget* top = delegate.window.get();
        top->screen()->grabWindow(top->winId()).toImage().save(
            QDir(shots).filePath(QString("controller-%1-%2.png").arg(pad ? "tablet" : "phone", name)));
    }
    // Every click, drag and key goes through the window, as a person's does.
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        person::click(widget);
    }
    static void clickFader(LiveFaderView* fader, double value) {
        ASSERT_NE(fader, nullptr);
        const double share = (value - fader->minValue()) / (fader->maxValue() - fader->minValue());
        person::clickAt(fader, QPoint(int(std::ceil(share * fader->width())), fader->height() / 2));
    }
    // "Options" clicked as a person would when the drawer is closed; the drawer's spring settles.
    void openDrawer() {
        if (!view()->btnOptionsDrawer->isSelected()) person::click(view()->btnOptionsDrawer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view()->btnOptionsDrawer->isSelected(); }, 2000)) << "the drawer opens";
        QTest::qWait(100);
    }
    QAbstractButton* option(const char* name) const { return view()->findChild<QAbstractButton*>(name); }
    QWidget* surface() const { return view()->drawingArea->viewport(); }

    bool pad = false;
    OwnSettings settings;  // before the app, which reads them
    AppDelegate delegate;
    QTemporaryDir scratch;
    QString pictures, shots;
    int shotNumber = 0;
    std::shared_ptr<ScriptedPermissions> permissions = std::make_shared<ScriptedPermissions>();
    std::shared_ptr<PhotoLibrary> previousLibrary;
    std::shared_ptr<Permissions> previousPermissions;
};

// Counts the pixels of `image` close to `colour`.
int pixelsNear(const QImage& image, QColor colour, int tolerance = 40) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) < tolerance) ++n;
        }
    return n;
}

// Counts the clearly blue pixels of `image`.
int bluish(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > c.red() + 60 && c.blue() > c.green() + 60) ++n;
        }
    return n;
}

TEST_P(SittingTest, EveryPanelOnceThenSaveAndClear) {
    pad = GetParam();
    overrideIsPad(pad);
    delegate.launch();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate.window.get()));
    delegate.window->resize(pad ? QSize(1024, 768) : QSize(390, 844));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller() != nullptr; }, 4000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->canvas() != nullptr; }, 3000));
    QTest::qWait(1200);  // the bar slides in, the drawer closes
    QApplication::setActiveWindow(delegate.window.get());
    Canvas& canvas = *view()->canvas();
    EXPECT_EQ(delegate.window->windowHandle()->title(), "Inkvale") << "the title the window manager shows";
    shot("start");

    // 1. A double tap on the pencil: the size and opacity picker.
    QAbstractButton* pencil = view()->arrBrushTypesButtons->at(0);
    person::doubleClick(pencil);
    ASSERT_TRUE(waitPresented(true));
    auto* sizePicker = presented<SizeOpactiySelectorVC>();
    ASSERT_NE(sizePicker, nullptr);
    QTest::qWait(150);
    clickFader(named<LiveFaderView>(sizePicker->view(), "Size"), 0.3);
    clickFader(named<LiveFaderView>(sizePicker->view(), "Opacity"), 0.8);
    shot("size-opacity");
    // A click outside the popover closes it.
    auto* host = delegate.window->findChild<QWidget*>("presentationHost");
    ASSERT_NE(host, nullptr);
    person::clickAt(host, QPoint(8, host->height() / 3));
    ASSERT_TRUE(waitPresented(false));
    const double size = view()->brushSize, opacity = view()->brushOpacity;
    EXPECT_NEAR(opacity, 0.8, 0.02);

    // 2. The brush picker: a catalog brush.
    click(view()->arrBrushTypesButtons->at(3));
    ASSERT_TRUE(waitPresented(true));
    auto* brushPicker = presented<BrushSelectionVC>();
    ASSERT_NE(brushPicker, nullptr);
    QTest::qWait(200);
    shot("brush-picker");
    click(brushPicker->rootView()->collectionViewBrushes->cellForItem(2));
    ASSERT_TRUE(waitPresented(false));
    EXPECT_EQ(view()->brushSelectionType, BrushSelectionType::brush);
    // The catalog brush paints at its own size; the pencil keeps the one set for it.
    EXPECT_DOUBLE_EQ(canvas.currentBrush()->pointSize, view()->brushSize);
    EXPECT_DOUBLE_EQ(toolsettings::kept(BrushSelectionType::pencil).size, size);
    if (!shots.isEmpty()) {
        // Every brush category once, each tab clicked as a person would; an outside click closes.
        QTest::qWait(500);  // not a double click on the bar
        click(view()->arrBrushTypesButtons->at(3));
        ASSERT_TRUE(waitPresented(true));
        auto* again = presented<BrushSelectionVC>();
        ASSERT_NE(again, nullptr);
        QTest::qWait(200);
        FlowGrid* tabs = again->rootView()->collectionViewNames;
        for (int row = 0; QAbstractButton* tab = tabs->cellForItem(row); ++row) {
            const QString category = tab->accessibleName().toLower();
            click(tab);  // the row is made again: `tab` goes
            QTest::qWait(300);  // the row's scroll
            extraShot(QString("brushes-%1-%2").arg(row + 1).arg(category));
        }
        auto* layer = delegate.window->findChild<QWidget*>("presentationHost");
        ASSERT_NE(layer, nullptr);
        person::clickAt(layer, QPoint(8, layer->height() / 3));
        ASSERT_TRUE(waitPresented(false));
    }

    // 3. The colour panel: a blue preset.
    openDrawer();
    extraShot("drawer-open");
    click(option("btnColor"));
    ASSERT_TRUE(waitPresented(true));
    auto* colours = presented<ColorSelectionVC>();
    ASSERT_NE(colours, nullptr);
    QTest::qWait(150);
    shot("colour-panel");
    QAbstractButton* blue = nullptr;
    QColor chosen;
    for (int i = 1; i < 132 && !blue; ++i)
        if (QAbstractButton* cell = colours->rootView()->collectionViewColors->cellForItem(i)) {
            const QColor c(cell->accessibleName());
            if (c.blue() >= 200 && c.red() < 80 && c.green() < 80) blue = cell, chosen = c;
        }
    ASSERT_NE(blue, nullptr);
    colours->rootView()->collectionViewColors->ensureWidgetVisible(blue);
    click(blue);
    ASSERT_TRUE(waitPresented(false));
    EXPECT_EQ(view()->brushColor, canvas.currentBrush()->color());

    // 4. Paint with it.
    const int w = surface()->width(), h = surface()->height();
    person::drag(surface(), {QPoint(w / 6, h / 5), QPoint(w / 2, h / 4), QPoint(w * 5 / 6, h / 5)});
    shot("painted");

    // 5. Text in another face, added with Ctrl+Return, placed with Return.
    openDrawer();
    click(option("btnText"));
    ASSERT_TRUE(waitPresented(true));
    auto* text = presented<TextSelectionController>();
    ASSERT_NE(text, nullptr);
    QTest::qWait(200);
    TextSelectionView* textView = text->rootView();
    const int firstFace = textView->pickerView()->selectedIndex();
    QWidget* picker = textView->pickerView();
    // A tap on the next face turns it to the middle.
    QWidget* faces = textView->pickerView()->collectionView();
    const QPoint middle = faces->mapFrom(picker, QPoint(picker->width() / 2, picker->height() / 2));
    const int step = int(textView->pickerView()->cellSize + textView->pickerView()->cellSpacing);
    person::clickAt(faces, middle + QPoint(std::min(step, faces->width() / 2 - 20), 0));
    (void)QTest::qWaitFor([&] { return textView->pickerView()->selectedIndex() != firstFace; }, 2000);
    // On the tablet's wide cells the neighbour lies outside the tap point: turn the picker on by one.
    if (pad && textView->pickerView()->selectedIndex() == firstFace) textView->pickerView()->selectItem(firstFace + 1, true);
    QTest::qWait(300);
    EXPECT_NE(textView->pickerView()->selectedIndex(), firstFace) << "another face";
    click(textView->textView);
    person::typeKeys(delegate.window.get(), "Inkvale");
    EXPECT_EQ(textView->textView->toPlainText(), "Inkvale");
    shot("text-panel");
    person::pressKey(delegate.window.get(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return presented<ImageEditorVC>() != nullptr; }, 3000));
    auto* editor = presented<ImageEditorVC>();
    EXPECT_FALSE(editor->isScaleGesture);
    shot("text-placement");
    const size_t beforeText = canvas.data().elements.size();
    person::pressKey(delegate.window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitPresented(false));
    EXPECT_EQ(canvas.data().elements.size(), beforeText + 1);
    QTest::qWait(500);
    shot("text-stamped");

    // 6. A picture from the file dialog, turned by its handle, placed with Return.
    QImage picture(120, 80, QImage::Format_ARGB32);
    picture.fill(QColor(230, 40, 40));
    const QString picturePath = scratch.filePath("red-card.png");
    ASSERT_TRUE(picture.save(picturePath));
    openDrawer();
    click(option("btnPictures"));
    ASSERT_TRUE(waitPresented(true));
    auto* menu = presented<UIAlertController>();
    ASSERT_NE(menu, nullptr);
    shot("picture-menu");
    click(menu->buttonForAction("Gallery"));
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible()) dialog = d;
        if (!dialog)
            for (auto* d : delegate.window->findChildren<QFileDialog*>())
                if (d->isVisible()) dialog = d;
        return dialog != nullptr;
    }, 3000));
    QTest::qWait(200);
    auto* fileName = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(fileName, nullptr);
    click(fileName);
    person::pressKey(fileName, Qt::Key_A, Qt::ControlModifier);  // over what the field holds
    person::typeKeys(fileName, picturePath);
    ASSERT_EQ(fileName->text(), picturePath);
    shot("file-dialog", dialog);
    person::pressKey(fileName, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return presented<ImageEditorVC>() != nullptr; }, 3000));
    editor = presented<ImageEditorVC>();
    EXPECT_TRUE(editor->isScaleGesture);
    QTest::qWait(400);
    ImageEditorView* placement = editor->rootView();
    const QPoint centre = QPointF(placement->imageCenter().x, placement->imageCenter().y).toPoint();
    const QPoint handle = QPointF(placement->handleCenter().x, placement->handleCenter().y).toPoint();
    const QPoint arm = handle - centre;
    const QPoint turned = centre + QPoint(-arm.y(), arm.x()) / 2 + arm / 2;  // about 45 degrees
    person::drag(placement->stage->viewport(), {placement->stage->viewport()->mapFrom(placement, handle),
                                                placement->stage->viewport()->mapFrom(placement, turned)});
    EXPECT_GT(std::abs(placement->currentAngle), 0.3);
    shot("picture-placement");
    const size_t beforePicture = canvas.data().elements.size();
    person::pressKey(delegate.window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitPresented(false));
    EXPECT_EQ(canvas.data().elements.size(), beforePicture + 1);
    QTest::qWait(500);
    shot("picture-stamped");

    // 7. A rectangle from the shape panel.
    openDrawer();
    click(option("btnShapes"));
    ASSERT_TRUE(waitPresented(true));
    auto* shapes = presented<ShapeSelectorController>();
    ASSERT_NE(shapes, nullptr);
    QTest::qWait(150);
    shot("shape-panel");
    QAbstractButton* rectangle = nullptr;
    for (QAbstractButton* b : shapes->view()->findChildren<QAbstractButton*>())
        if (b->accessibleName().contains("Rect", Qt::CaseInsensitive)) rectangle = b;
    click(rectangle);
    ASSERT_TRUE(waitPresented(false));
    const size_t beforeShape = canvas.data().elements.size();
    person::drag(surface(), {QPoint(w / 5, h * 3 / 5), QPoint(w * 4 / 5, h * 4 / 5)});
    QTest::qWait(300);
    EXPECT_GT(canvas.data().elements.size(), beforeShape);
    shot("rectangle");

    // 8. Undo and redo.
    const QImage withRectangle = SketchPadView::pictureFromSnapshot(*canvas.snapshot());
    click(view()->btnUndo);
    EXPECT_NE(SketchPadView::pictureFromSnapshot(*canvas.snapshot()), withRectangle);
    shot("undone");
    click(view()->btnRedo);
    const QImage drawing = SketchPadView::pictureFromSnapshot(*canvas.snapshot());
    EXPECT_EQ(drawing, withRectangle);
    shot("redone");

    // 9. Save & Clear: the report, then an empty canvas.
    openDrawer();
    click(option("btnClear"));
    ASSERT_TRUE(waitPresented(true));
    menu = presented<UIAlertController>();
    ASSERT_NE(menu, nullptr);
    shot("clear-menu");
    click(menu->buttonForAction("Save & Clear"));
    UIAlertController* alert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        alert = presented<UIAlertController>();
        return alert && alert->preferredStyle() == UIAlertControllerStyle::alert;
    }, 3000));
    EXPECT_EQ(alert->message(), "Your Drawing has been saved to your photos.\n" + QDir::toNativeSeparators(pictures));
    shot("saved-alert");
    click(alert->buttonForAction("OK"));
    ASSERT_TRUE(waitPresented(false));
    shot("cleared");

    // The saved PNG shows everything: the blue stroke, the red picture, the text and the rectangle.
    const QStringList saved = QDir(pictures).entryList({"*.png"}, QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    const QImage photo(QDir(pictures).filePath(saved.first()));
    ASSERT_FALSE(photo.isNull());
    EXPECT_EQ(photo.convertToFormat(QImage::Format_RGB32), drawing.convertToFormat(QImage::Format_RGB32));
    EXPECT_GT(bluish(photo), 500) << "the blue stroke and the rectangle";
    EXPECT_GT(pixelsNear(photo, QColor(230, 40, 40)), 1000) << "the picture";
    if (!shots.isEmpty()) photo.save(QDir(shots).filePath(QString("controller-%1-saved.png").arg(pad ? "tablet" : "phone")));
}

INSTANTIATE_TEST_SUITE_P(Idioms, SittingTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });

}  // namespace
