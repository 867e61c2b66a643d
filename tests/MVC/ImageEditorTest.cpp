// The image placement screen with real mouse, wheel and key events: the picture's first
// size, moving, pinching and turning it, the answers and their review count, and where the
// picture lands in a canvas that is itself turned and scaled.
#include "Canvas.h"
#include "ImageEditor/ImageEditorVC.h"
#include "ImageEditor/View/ImageEditorGeometry.h"
#include "Records.h"
#include "core/Screen.h"
#include "services/RatingPrompt.h"
#include "services/testing/CountingRatingPrompt.h"
#include "../support/QtTestApp.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QGraphicsRectItem>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <numbers>

using namespace inkvale;
using namespace inkvale::image_editor;

namespace {

constexpr double kPi = std::numbers::pi;
// This is a float on purpose: the angles are compared exactly with EXPECT_EQ, and the angle rule
// works in single precision. Half of a double π differs from it by about 4e-8, which would be
// enough to fail those checks.
constexpr float kHalfPi = std::numbers::pi_v<float> / 2;

// Writes down each answer of the placement screen in the order it comes. It dismisses nothing, so
// one screen stays open and can be answered several times in a test. The texture is shared;
// finishedFrom is only an address to compare and isn't owned here.
class RecordingSelection : public QObject, public ImageSelectionDelegate {
public:
    std::vector<std::string> calls;
    std::shared_ptr<MLTexture> finishedTexture;
    ViewControllerBase* finishedFrom = nullptr;
    void didCancelImageSelection() override { calls.push_back("cancel"); }
    void didFinishImageSelection(std::shared_ptr<MLTexture> texture, ViewControllerBase* from) override {
        calls.push_back("finish");
        finishedTexture = std::move(texture);
        finishedFrom = from;
    }
};

// Each test gets a fresh fixture: a canvas that makes textures, a shown host window that stands
// for the drawing screen, and a delegate and a rating prompt that only record. The screen scale,
// the default prompt and the review counter are global, so SetUp puts them at known values, and
// TearDown puts back the prompt and the scale for the tests that follow.
class ImageEditorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qtTestApp(true); }

    void SetUp() override {
        // Settings (the hint shown once) in a folder of this test's own.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        // The path is set for the ini format, which the line before made the default, and before
        // the clear: QSettings() then opens the file in the temporary folder, and the clear can't
        // touch a person's own settings.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
        QSettings().clear();
        platform::Screen::main().setNativeScale(1);
        canvas = Canvas::make<Canvas>({{0, 0}, {100, 100}}, 1);
        canvas->layoutSubviews();
        host.resize(390, 844);  // a phone-sized drawing screen
        host.show();
        // The window has to be on screen before a test sends events to its window handle, as
        // dragInWindow does.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // The old prompt is kept for TearDown. The counter starts at 0 because a test checks its
        // absolute value after four and five answers.
        previousPrompt = setDefaultRatingPrompt(prompt);
        reviewPromptCounter = 0;
    }
    void TearDown() override {
        // This runs before the fixture's members are destroyed, so the controller goes while the
        // host and the delegate it points to still exist. Tests that deleted it themselves set the
        // pointer to null, which makes this a harmless delete.
        delete controller;
        setDefaultRatingPrompt(previousPrompt);
        platform::Screen::main().setNativeScale(1);
    }

    // A texture of `pixels` whose size in points is pixels ÷ `nativeScale`. The picture's
    // left half is red, its right half blue, and its top-left corner green.
    std::shared_ptr<MLTexture> texture(QSize pixels, double nativeScale = 1) {
        QImage image(pixels, QImage::Format_RGBA8888);
        image.fill(QColor(0, 0, 255));
        // The colours go on in layers: blue everywhere, red over the left half, then green over a
        // quarter of the width and height. A 40 x 20 picture is red for x below 20 and green where
        // x is below 10 and y below 5.
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width() / 2; ++x) image.setPixelColor(x, y, QColor(255, 0, 0));
        for (int y = 0; y < pixels.height() / 4; ++y)
            for (int x = 0; x < pixels.width() / 4; ++x) image.setPixelColor(x, y, QColor(0, 255, 0));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The scale is changed only while the texture is made. 300 x 200 pixels at a scale of 0.1
        // count as 3000 x 2000 points, so a huge photo can be tried with a small image. It goes
        // back to 1 before the editor opens.
        platform::Screen::main().setNativeScale(nativeScale);
        auto made = canvas->makeTexture(std::vector<uint8_t>(png.begin(), png.end()), std::nullopt);
        (void)made->size();  // the size in points is taken once, at this scale
        platform::Screen::main().setNativeScale(1);
        return made;
    }

    // Opens the placement screen over the host, as the drawing screen shows it.
    ImageEditorView* open(std::shared_ptr<MLTexture> picture, bool isScaleGesture) {
        // The pointer to an earlier controller is overwritten, not freed. A test that opens a
        // second screen must delete the first and set the pointer to null before it calls this
        // again; TearDown frees the last one.
        controller = new ImageEditorVC;
        controller->texture = std::move(picture);
        controller->isScaleGesture = isScaleGesture;
        controller->delegate = &selection;
        ImageEditorView* editor = controller->rootView();
        editor->setParent(&host);
        editor->setGeometry(host.rect());
        editor->show();
        QApplication::processEvents();
        return editor;
    }

    // A drag through the host window, from and to points of the placement screen.
    void dragInWindow(ImageEditorView* editor, CGPoint from, CGPoint to) {
        QWindow* window = host.windowHandle();
        // Events go to the host's window rather than to the stage, so Qt itself has to find the
        // widget under the pointer, as it does for a person. Points are therefore mapped from the
        // scene to the viewport and then to the host.
        auto at = [&](CGPoint p) { return editor->stage->viewport()->mapTo(&host, onStage(editor, p)); };
        QTest::mousePress(window, Qt::LeftButton, {}, at(from));
        // Dividing by 6.0 keeps the fraction: the moves stop at 1/6, 2/6 and so on up to the end
        // point itself. With whole numbers the first five would all stay at the start.
        for (int i = 1; i <= 6; ++i) QTest::mouseMove(window, at(from + (to - from) * (i / 6.0)));
        QTest::mouseRelease(window, Qt::LeftButton, {}, at(to));
        QApplication::processEvents();
    }

    QTemporaryDir settingsFolder;

    static QPoint onStage(ImageEditorView* editor, CGPoint point) {
        // The result is a whole pixel, so a dragged point can be off by a fraction of one. That is
        // why the resize checks allow 1.5 points.
        return editor->stage->mapFromScene(QPointF(point.x, point.y));
    }
    // Unlike dragInWindow, this hands the events straight to the stage's viewport, so it tests
    // what the stage does with them and not whether the window finds it.
    static void drag(ImageEditorView* editor, CGPoint from, CGPoint to) {
        QWidget* surface = editor->stage->viewport();
        QTest::mousePress(surface, Qt::LeftButton, {}, onStage(editor, from));
        QTest::mouseMove(surface, onStage(editor, midpoint(from, to)));
        QTest::mouseMove(surface, onStage(editor, to));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, onStage(editor, to));
    }

    std::shared_ptr<Canvas> canvas;
    QWidget host;
    ImageEditorVC* controller = nullptr;
    RecordingSelection selection;
    std::shared_ptr<CountingRatingPrompt> prompt = std::make_shared<CountingRatingPrompt>();
    std::shared_ptr<RatingPrompt> previousPrompt;
};

TEST_F(ImageEditorTest, FirstSizeFitsWidePhotosAndKeepsEverythingElse) {
    struct Case {
        const char* label;
        QSize pixels;
        double nativeScale;
        bool photo;
        CGSize shown;
        double currentScale;
    };
    // A photo wider than the 390-point host is shrunk until its longer side is 312. So 3000 x 2000
    // gets the scale 312 / 3000 = 0.104 and shows as 312 x 208, and the tall 500 x 2000 one gets
    // 312 / 2000 = 0.156. For 10000 x 5000 the scale is 0.0312, below the 0.1 limit: the picture
    // shows at 0.1, while currentScale keeps the 0.0312.
    const Case cases[] = {
        {"3000 x 2000 photo", {300, 200}, 0.1, true, {312, 208}, 0.104},
        {"10000 x 5000 photo: shown at the 0.1 limit", {1000, 500}, 0.1, true, {1000, 500}, 0.0312},
        {"photo narrower than the screen", {300, 200}, 1, true, {300, 200}, 1},
        {"tall photo wider than the screen", {100, 400}, 0.2, true, {78, 312}, 0.156},
        {"wide text image keeps its size", {50, 10}, 0.1, false, {500, 100}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ImageEditorView* editor = open(texture(c.pixels, c.nativeScale), c.photo);
        EXPECT_NEAR(editor->imageSize().width, c.shown.width, 1e-9);
        EXPECT_NEAR(editor->imageSize().height, c.shown.height, 1e-9);
        EXPECT_NEAR(editor->currentScale, c.currentScale, 1e-12);
        // The picture starts in the middle of the host: half of 390 x 844.
        EXPECT_EQ(editor->imageCenter(), (CGPoint{195, 422}));
        delete controller;
        controller = nullptr;
    }
}

TEST_F(ImageEditorTest, PinchesAreLimitedWhileTheScaleIsNot) {
    ImageEditorView* editor = open(texture({40, 20}), true);
    editor->currentScale = 4;
    GestureRecognizer pinch;
    pinch.state = GestureState::began;
    editor->handlePinchGesture(pinch);
    pinch.state = GestureState::changed;
    pinch.scale = 2;
    editor->handlePinchGesture(pinch);
    EXPECT_EQ(editor->imageSize(), (CGSize{200, 100}));  // 5 × 40 × 20
    pinch.state = GestureState::ended;
    editor->handlePinchGesture(pinch);
    EXPECT_DOUBLE_EQ(editor->currentScale, 8);
    // The state is still "ended", so this counts as the end of another pinch. It starts from the
    // unlimited 8, not from the 5 that was shown: 8 × 0.5 = 4, which gives 160 x 80. Starting from
    // 5 would give 100 x 50.
    pinch.scale = 0.5;
    editor->handlePinchGesture(pinch);
    EXPECT_EQ(editor->imageSize(), (CGSize{160, 80}));  // 4 ×
    EXPECT_DOUBLE_EQ(editor->currentScale, 4);

    // Ctrl + wheel over the picture: four notches up double it.
    editor->currentScale = 1;
    // The scale and the drawn size are reset together, so that the wheel starts from a picture
    // that really shows at 1 × 40 x 20.
    editor->setImageSize({40, 20});
    const QPoint at = onStage(editor, editor->imageCenter());
    // Qt counts 120 for one wheel notch, so 480 is four of them. The second event below differs
    // only in lacking Ctrl.
    QWheelEvent wheel(at, editor->stage->viewport()->mapToGlobal(at), {}, {0, 480}, Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor->stage->viewport(), &wheel);
    EXPECT_NEAR(editor->imageSize().width, 80, 1e-9);
    EXPECT_NEAR(editor->currentScale, 2, 1e-12);
    QWheelEvent plain(at, editor->stage->viewport()->mapToGlobal(at), {}, {0, 480}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor->stage->viewport(), &plain);
    EXPECT_NEAR(editor->imageSize().width, 80, 1e-9);  // a plain wheel does not resize
}

TEST_F(ImageEditorTest, TheHandleToTheRightTurnsAQuarterClockwiseAndDragsStillFollowThePointer) {
    ImageEditorView* editor = open(texture({100, 60}), true);
    const CGPoint center = editor->imageCenter();
    // Only the direction from the centre matters here, not the 120 points. The end lies level with
    // the centre, so the angle is exactly minus a quarter turn; clockwise is negative. In the
    // check below, 30 is half the picture's height of 60, which now reaches sideways, and the
    // other 46 are the handle's distance from that edge.
    drag(editor, editor->handleCenter(), center + CGPoint{120, 0});
    EXPECT_EQ(editor->currentAngle, double(-kHalfPi));
    // The handle, which started above the picture, is now to its right.
    EXPECT_NEAR(editor->handleCenter().x - center.x, 30 + 28 + 18, 1e-4);
    EXPECT_NEAR(editor->handleCenter().y, center.y, 1e-4);

    // The press at (10, 5) from the centre is inside the turned picture, now 60 wide and 100 high
    // on screen. The picture must move by (50, 40) as the pointer does; a move taken along the
    // picture's own turned axes would end elsewhere.
    drag(editor, center + CGPoint{10, 5}, center + CGPoint{60, 45});
    EXPECT_NEAR(editor->imageCenter().x, center.x + 50, 1e-4);
    EXPECT_NEAR(editor->imageCenter().y, center.y + 40, 1e-4);
}

// Each corner handle resizes the picture about its centre, keeping its proportions, also once
// the picture is turned; the hint "Ctrl+wheel to resize" shows at the first placement only.
TEST_F(ImageEditorTest, CornerHandlesResizeKeepingTheRatioAndTheHintShowsOnce) {
    ImageEditorView* editor = open(texture({120, 60}), false);
    ASSERT_NE(editor->resizeHint, nullptr);
    EXPECT_TRUE(editor->resizeHint->isVisible());
    EXPECT_EQ(editor->resizeHint->text(), "Ctrl+wheel to resize");
    EXPECT_FALSE(editor->resizeHint->toolTip().isEmpty());
    editor->setImageCenter({195, 400});
    const CGPoint center = editor->imageCenter();
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned a quarter" : "upright");
        // The turn is made once and stays for all four corners of the second round.
        if (turned) drag(editor, editor->handleCenter(), center + CGPoint{150, 0});
        for (int corner = 0; corner < 4; ++corner) {
            SCOPED_TRACE(corner);
            // The size is taken anew for each corner, since whole-pixel drags out and back may
            // leave a small remainder that should not add up against the next check.
            const CGSize before = editor->imageSize();
            const CGPoint at = editor->cornerCenter(corner);
            // Outwards to 1.5 × the corner's distance from the centre: 1.5 × the size.
            dragInWindow(editor, at, center + (at - center) * 1.5);
            // For 120 x 60 the first corner lies (60, 30) from the centre and is dragged to (90,
            // 45), which makes the picture 180 x 90. The size is measured along the picture's own
            // sides, so the ratio stays 0.5 after the turn too.
            EXPECT_NEAR(editor->imageSize().width, before.width * 1.5, 1.5);
            EXPECT_NEAR(editor->imageSize().height / editor->imageSize().width, 0.5, 1e-3) << "the proportions stay";
            EXPECT_NEAR(editor->imageCenter().x, center.x, 1e-6) << "about the centre";
            EXPECT_NEAR(editor->imageCenter().y, center.y, 1e-6);
            // And back in.
            dragInWindow(editor, editor->cornerCenter(corner), center + (editor->cornerCenter(corner) - center) * (1 / 1.5));
            EXPECT_NEAR(editor->imageSize().width, before.width, 1.5);
        }
    }
    // The second screen opens with the same settings folder, where the first showing was noted.
    // SetUp clears the folder's settings, so the order of the tests doesn't matter.
    delete controller;
    controller = nullptr;
    ImageEditorView* again = open(texture({120, 60}), false);
    EXPECT_EQ(again->resizeHint, nullptr) << "the hint shows once";
}

TEST_F(ImageEditorTest, HandleAngleRule) {
    struct Case {
        const char* label;
        CGPoint handle;
        double expected;
    };
    // The angle is -atan2(dy, dx) - π/2, so straight up gives π/2 - π/2 = 0 and (1, -3) about
    // 1.249 - 1.571 = -0.322, a small clockwise turn. To the left the expected value is +π/2,
    // where that formula with atan2 = π would give -3π/2: the same direction, one full turn away.
    const Case cases[] = {
        {"above", {0, -50}, 0},
        {"right (dy = 0)", {50, 0}, double(-kHalfPi)},
        {"on the centre (dy = 0, dx = 0)", {0, 0}, double(-kHalfPi)},
        {"left (dy = 0)", {-50, 0}, double(std::numbers::pi_v<float> - kHalfPi)},
        {"below", {0, 50}, double(-std::atan2(50.0f, 0.0f) - kHalfPi)},
        {"up and right, in single precision", {1, -3}, double(-std::atan2(-3.0f, 1.0f) - kHalfPi)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(handleAngle(c.handle, {0, 0}), c.expected);
    }
}

TEST_F(ImageEditorTest, AnswersCountTowardsTheReviewPromptAndKeysDoTheSame) {
    auto picture = texture({40, 20});
    ImageEditorView* editor = open(picture, false);
    QTest::mouseClick(editor->btnCancel, Qt::LeftButton);
    QTest::mouseClick(editor->btnDone, Qt::LeftButton);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_Escape);
    // Return answers as Done does and Escape as Cancel. Each of the four answers adds one to the
    // review counter, cancels included.
    EXPECT_EQ(selection.calls, (std::vector<std::string>{"cancel", "finish", "finish", "cancel"}));
    EXPECT_EQ(selection.finishedTexture, picture);
    EXPECT_EQ(selection.finishedFrom, controller);  // the screen to dismiss
    EXPECT_EQ(reviewPromptCounter, 4);
    // The fifth answer asks for a review once and sets the counter back to 0.
    QTest::mouseClick(editor->btnDone, Qt::LeftButton);
    EXPECT_EQ(prompt->requests, 1);
    EXPECT_EQ(reviewPromptCounter, 0);
}

TEST_F(ImageEditorTest, WithoutATextureThereIsNothingToStamp) {
    ImageEditorView* editor = open(nullptr, true);
    EXPECT_FALSE(editor->btnDone->isEnabled());
    editor->setFocus();
    // The key doesn't pass through the disabled button, so it needs a check of its own: without a
    // texture it must not finish either.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(selection.calls.empty());
    QTest::mouseClick(editor->btnCancel, Qt::LeftButton);
    EXPECT_EQ(selection.calls, std::vector<std::string>{"cancel"});
}

TEST_F(ImageEditorTest, EveryControlHasItsName) {
    ImageEditorView* editor = open(texture({40, 20}), true);
    EXPECT_EQ(editor->btnCancel->accessibleName(), "Cancel");
    EXPECT_EQ(editor->btnDone->accessibleName(), "Done");
    EXPECT_FALSE(editor->btnCancel->toolTip().isEmpty());
    EXPECT_FALSE(editor->btnDone->toolTip().isEmpty());
    QAccessibleInterface* stage = QAccessible::queryAccessibleInterface(editor->stage);
    ASSERT_NE(stage, nullptr);
    std::map<QString, QAccessible::Role> named;
    for (int i = 0; i < stage->childCount(); ++i)
        if (QAccessibleInterface* child = stage->child(i)) named[child->text(QAccessible::Name)] = child->role();
    // Presence is asserted before each role is read, because operator[] on a missing name would
    // add an entry and hide that the control isn't there.
    ASSERT_TRUE(named.count("Picture"));
    ASSERT_TRUE(named.count("Turn"));
    EXPECT_EQ(named["Turn"], QAccessible::Button);
    for (const char* corner : {"Resize from the top left corner", "Resize from the top right corner",
                               "Resize from the bottom left corner", "Resize from the bottom right corner"}) {
        ASSERT_TRUE(named.count(corner)) << corner;
        EXPECT_EQ(named[corner], QAccessible::Button);
    }
}

TEST_F(ImageEditorTest, PlacementIsInTheCanvasCoordinatesOfATurnedScaledHolder) {
    // A drawing area whose holder is moved, turned 30° and scaled 2 ×, under the editor.
    QGraphicsScene scene;
    QGraphicsView area(&scene, &host);
    area.setGeometry(host.rect());
    area.setFrameShape(QFrame::NoFrame);
    // With no frame, this alignment and the scene rectangle set to the host's, scene coordinates
    // equal host coordinates, so the editor's centre can be used directly as a scene point below.
    area.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    area.setSceneRect(QRectF(host.rect()));
    auto* holder = new QGraphicsRectItem(0, 0, 390, 844);
    scene.addItem(holder);
    // As a child of the holder this item takes on its move, turn and scale. The scene owns both
    // items, and it is declared before the view, so it outlives it.
    auto* canvasItem = new QGraphicsRectItem(0, 0, 390, 844, holder);
    holder->setTransformOriginPoint(195, 422);
    holder->setRotation(30);
    holder->setScale(2);
    holder->setPos(15, -10);
    area.show();

    ImageEditorView* editor = open(texture({100, 60}), true);
    editor->raise();
    drag(editor, editor->handleCenter(), editor->imageCenter() + CGPoint{120, 0});  // a quarter turn
    const ImagePlacement placed = editor->placement(*canvasItem);
    // Undoing the holder by hand: (195, 422) less the move is (-15, 10) from the turning point;
    // turned back 30° and halved that is about (-4.0, 8.1), so the centre lands near (191.0,
    // 430.1). The size is halved as well, 100 x 60 to 50 x 30.
    const QPointF expectedCenter = canvasItem->mapFromScene(QPointF(195, 422));
    EXPECT_NEAR(placed.center.x, expectedCenter.x(), 1e-6);
    EXPECT_NEAR(placed.center.y, expectedCenter.y(), 1e-6);
    EXPECT_NEAR(placed.size.width, 50, 1e-9);
    EXPECT_NEAR(placed.size.height, 30, 1e-9);
    // A quarter turn clockwise on screen is 60° clockwise on a canvas turned 30° clockwise.
    EXPECT_NEAR(placed.angle, editor->currentAngle + kPi / 6, 1e-9);  // a quarter clockwise less the holder's 30°

    // Without a turned holder the placement is the screen's own.
    const ImagePlacement plain = editor->placement(host);
    EXPECT_NEAR(plain.center.x, 195, 1e-9);
    EXPECT_NEAR(plain.size.width, 100, 1e-9);
    EXPECT_EQ(plain.angle, editor->currentAngle);
}

}  // namespace
