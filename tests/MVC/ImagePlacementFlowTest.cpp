// The whole road of a picture under a real X server, as a person goes it: a PNG typed into
// the photo library's file dialog opens the placement screen over a drawing whose holder is
// turned and scaled; the picture is dragged, turned a quarter with its handle and confirmed
// with Return; the canvas then shows it where the placement screen showed it.
#include "Canvas.h"
#include "ImageEditor/ImageEditorVC.h"
#include "ImageEditor/ImagePicker.h"
#include "Records.h"
#include "SketchPad/View/DrawingArea.h"
#include "permissions/testing/ScriptedPermissions.h"
#include "ui/Window.h"
#include "../support/QtTestApp.h"

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

class DrawingHostView : public View {
public:
    DrawingArea* area = nullptr;
    void setup() override {
        area = new DrawingArea(this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(area);
    }
};

// Answers the picker and the placement screen as the drawing screen does.
class DrawingHost : public ViewController<DrawingHostView>, public ImagePickerDelegate, public ImageSelectionDelegate {
public:
    ImageEditorVC* editor = nullptr;
    int stamped = 0;

    void didPickImage(const QImage& image) override {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        auto canvas = rootView()->area->canvas();
        editor = new ImageEditorVC;
        editor->texture = canvas->makeTexture(std::vector<uint8_t>(png.begin(), png.end()), std::nullopt);
        editor->delegate = static_cast<ImageSelectionDelegate*>(this);
        editor->isScaleGesture = true;
        editor->modalPresentationStyle = UIModalPresentationStyle::overCurrentContext;
        present(editor, true);
    }
    void didCancelPicking() override {}
    void cameraAccessRefused() override {}
    void galleryAccessRefused() override {}

    void didCancelImageSelection() override {}
    void didFinishImageSelection(std::shared_ptr<MLTexture> texture, ViewControllerBase* from) override {
        if (auto* placing = dynamic_cast<ImageEditorVC*>(from)) {
            const ImagePlacement placed = placing->rootView()->placement(*rootView()->area->canvasItem());
            rootView()->area->canvas()->placeChartlet(placed.center, placed.size, texture->id, placed.angle, false);
            stamped += 1;
        }
        if (from) from->dismiss(false);
    }
};

struct Centroids {
    QPointF red, blue, green;
    int redCount = 0, blueCount = 0, greenCount = 0;
};

// Where the picture's pure red, blue and green pixels are (the accent is none of these).
Centroids centroids(const QImage& image) {
    Centroids c;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            auto add = [&](QPointF& sum, int& count) { sum += QPointF(x, y), count += 1; };
            if (p.red() > 220 && p.green() < 40 && p.blue() < 40) add(c.red, c.redCount);
            else if (p.blue() > 220 && p.red() < 40 && p.green() < 40) add(c.blue, c.blueCount);
            else if (p.green() > 220 && p.red() < 40 && p.blue() < 40) add(c.green, c.greenCount);
        }
    if (c.redCount) c.red /= c.redCount;
    if (c.blueCount) c.blue /= c.blueCount;
    if (c.greenCount) c.green /= c.greenCount;
    return c;
}

TEST(ImagePlacementFlowTest, APickedPictureIsPlacedTurnedAndStampedWhereItWasShown) {
    qtTestApp(true);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 60; ++x) picture.setPixelColor(x, y, y < 20 && x < 30 ? QColor(0, 255, 0) : QColor(255, 0, 0));
    const QString path = dir.filePath("stamp.png");
    ASSERT_TRUE(picture.save(path));

    Window window;
    auto* host = new DrawingHost;
    window.setRootViewController(host);
    window.resize(390, 844);
    window.makeKeyAndVisible();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    DrawingArea* area = host->rootView()->area;
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->canvas() != nullptr; }, 3000));
    // The drawing is turned and scaled with two fingers before the picture comes.
    GestureRecognizer turn;
    turn.rotation = 0.35;
    area->holder()->handleRotation(turn);
    turn.scale = 1.25;
    area->holder()->handlePinch(turn);

    ImagePicker picker(nullptr, std::make_shared<ScriptedPermissions>());
    picker.delegate = static_cast<ImagePickerDelegate*>(host);
    picker.handleGalleryAuthorization(AuthorizationStatus::authorized);
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = window.findChild<QFileDialog*>("photoLibraryDialog")) && dialog->isVisible(); }, 3000));
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, path);
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->presentedViewController() == host->editor && host->editor; }, 3000));
    ImageEditorView* editor = host->editor->rootView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->isVisible() && editor->width() == 390; }, 3000));
    QTest::qWait(300);  // the presentation's animation

    // Drag the picture up and left, then the handle to the right of its centre.
    auto stagePoint = [&](CGPoint p) { return editor->stage->mapFromScene(QPointF(p.x, p.y)); };
    auto drag = [&](CGPoint from, CGPoint to) {
        QWidget* surface = editor->stage->viewport();
        QTest::mousePress(surface, Qt::LeftButton, {}, stagePoint(from));
        QTest::mouseMove(surface, stagePoint(midpoint(from, to)));
        QTest::mouseMove(surface, stagePoint(to));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, stagePoint(to));
    };
    const CGPoint start = editor->imageCenter();
    drag(start, start + CGPoint{-40, -60});
    const CGPoint center = editor->imageCenter();
    drag(editor->handleCenter(), center + CGPoint{100, 0});
    ASSERT_NEAR(editor->currentAngle, -std::numbers::pi / 2, 1e-6);

    auto grab = [&] {
        QTest::qWait(250);  // let the stage and the canvas paint what just changed
        return window.screen()->grabWindow(window.winId()).toImage();
    };
    // INKVALE_GRAB_DIR keeps the two grabs for a person to look at.
    auto keep = [](const QImage& image, const char* name) {
        if (qEnvironmentVariableIsSet("INKVALE_GRAB_DIR")) image.save(qEnvironmentVariable("INKVALE_GRAB_DIR") + "/" + name);
        return image;
    };
    const Centroids shown = centroids(keep(grab(), "image-placement-phone.png"));
    ASSERT_GT(shown.redCount, 1000);
    ASSERT_GT(shown.greenCount, 200);
    // A quarter turn clockwise: the picture's left (red) half is now above its right half.
    EXPECT_LT(shown.red.y(), shown.blue.y() - 20);

    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(host->stamped, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->presentedViewController() == nullptr; }, 3000));
    Centroids stamped;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (stamped = centroids(grab())).greenCount >= shown.greenCount * 0.9; }, 3000));
    keep(grab(), "image-placement-phone-stamped.png");
    for (auto [label, a, b] : {std::tuple{"red", shown.red, stamped.red}, std::tuple{"blue", shown.blue, stamped.blue},
                               std::tuple{"green", shown.green, stamped.green}}) {
        SCOPED_TRACE(label);
        EXPECT_NEAR(a.x(), b.x(), 2.0);
        EXPECT_NEAR(a.y(), b.y(), 2.0);
    }
    EXPECT_NEAR(stamped.redCount, shown.redCount, shown.redCount * 0.05);
}

}  // namespace
