#pragma once
// The drawing screen's controller in a phone- or tablet-sized window, settled after set-up,
// with the rating prompt, the photo library and the permissions replaced by test doubles and
// the log recorded. Input goes through the window (tests/support/PersonInput.h).
#include "BrushSelectionVC.h"
#include "Canvas.h"
#include "ColorSelectionVC.h"
#include "ImageEditor/ImageEditorVC.h"
#include "ShapeSelectorController.h"
#include "SizeOpactiySelectorVC.h"
#include "SketchPad/PanelStoryboards.h"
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
#include "../support/OwnSettings.h"
#include "../support/PersonInput.h"
#include "../support/QtTestApp.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace sketchpad_screen_test {

using namespace inkvale;

// Colours compared to the 16 bits a QColor keeps per channel.
inline ::testing::AssertionResult sameColour(const platform::Color& a, const platform::Color& b) {
    double ar, ag, ab, aa, br, bg, bb, ba;
    if (!a.getRed(ar, ag, ab, aa) || !b.getRed(br, bg, bb, ba)) return ::testing::AssertionFailure() << "no RGB form";
    const double d = std::max({std::abs(ar - br), std::abs(ag - bg), std::abs(ab - bb), std::abs(aa - ba)});
    if (d < 1e-3) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << ar << ", " << ag << ", " << ab << ", " << aa << ") vs (" << br << ", " << bg
                                         << ", " << bb << ", " << ba << ")";
}

class SketchPadScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qtTestApp(true);
        registerBundleFonts(interfaceFonts());
        definePanelStoryboards();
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
        logged.clear();  // the bar's arrival below is this window's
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

    // "Options" clicked as a person would when the drawer is closed; the drawer's spring settles.
    void openDrawer() {
        if (!view()->btnOptionsDrawer->isSelected()) person::click(view()->btnOptionsDrawer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view()->btnOptionsDrawer->isSelected(); }, 2000)) << "the drawer opens";
        QTest::qWait(100);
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
        QTest::qWait(250);  // the menu has settled where it shows
        const QPointer<UIAlertController> shown = alert;  // a later alert may take its address
        person::click(button);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown || controller->presentedViewController() != shown; }, 3000))
            << title.toStdString() << " did not close its menu";
        QTest::qWait(50);
    }
    static QStringList titles(const UIAlertController& alert) {
        QStringList list;
        for (const auto& action : alert.actions()) list << action.title;
        return list;
    }
    // A stroke across the middle of the canvas, dragged through the window.
    void paint(Qt::MouseButton button = Qt::LeftButton) {
        QWidget* surface = view()->drawingArea->viewport();
        const QPoint from(surface->width() / 4, surface->height() / 2), to(surface->width() * 3 / 4, surface->height() / 2 + 40);
        person::drag(surface, {from, to}, button, 10);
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

    std::unique_ptr<OwnSettings> settings = std::make_unique<OwnSettings>();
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

}  // namespace sketchpad_screen_test
