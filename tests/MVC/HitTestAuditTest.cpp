// Every control works where it is drawn: in each state of the drawing screen, at a phone and
// a tablet size, every visible, enabled control with an accessible name is what the window
// finds at the middle of the part of it a person sees. Below a presented screen only that
// screen is walked (the layer under it takes every click by design). Full screen and back
// leaves the window as it was, its bars answering clicks.
#include "SketchPadScreenFixture.h"

#include <QGraphicsOpacityEffect>
#include <QScreen>

namespace {

using namespace inkvale;
using namespace sketchpad_screen_test;

class HitTestAuditTest : public SketchPadScreenTest, public ::testing::WithParamInterface<bool> {
protected:
    static constexpr int kLeastAimed = 8;  // points each way
    // The top-most presentation layer, else the window.
    QWidget* walkedRoot() const {
        QWidget* root = window.get();
        for (QObject* child : window->children())
            if (auto* host = qobject_cast<QWidget*>(child); host && host->objectName() == "presentationHost" && host->isVisible())
                root = host;
        return root;
    }
    static bool takesInput(QWidget* widget) {
        for (QWidget* w = widget; w; w = w->parentWidget()) {
            if (w->testAttribute(Qt::WA_TransparentForMouseEvents)) return false;
            if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect()); fade && fade->opacity() < 0.5) return false;
        }
        return true;
    }
    // "name at (x, y) found class 'name'" for each control the window misses.
    QStringList misses() const {
        QStringList found;
        QHash<QWidget*, QRegion> opaque;
        int walked = 0;
        for (QWidget* widget : walkedRoot()->findChildren<QWidget*>()) {
            if (!widget->isVisible() || !widget->isEnabled() || widget->accessibleName().isEmpty() || !takesInput(widget))
                continue;
            // A sliver (a rounded corner's notch) is nothing a person aims at.
            const QRect piece = person::largestVisiblePiece(widget, &opaque);
            if (piece.width() < kLeastAimed || piece.height() < kLeastAimed) continue;
            ++walked;
            const QPoint at = piece.center();
            QWidget* hit = window->childAt(at);
            if (hit == widget || widget->isAncestorOf(hit)) continue;
            found << QString("%1 at (%2, %3) found %4 '%5'")
                         .arg(widget->accessibleName())
                         .arg(at.x())
                         .arg(at.y())
                         .arg(hit ? hit->metaObject()->className() : "nothing")
                         .arg(hit ? (hit->accessibleName().isEmpty() ? hit->objectName() : hit->accessibleName()) : "");
        }
        if (walked == 0) found << "no control walked";
        return found;
    }
};

TEST_P(HitTestAuditTest, EveryNamedControlIsWhatTheWindowFindsAtItsMiddle) {
    const bool pad = GetParam();
    struct State {
        const char* name;
        std::function<void()> enter, leave;
    };
    auto dismissPresented = [this] {
        while (ViewControllerBase* shown = controller->presentedViewController()) {
            ViewControllerBase* top = shown;
            while (top->presentedViewController()) top = top->presentedViewController();
            top->dismiss(false);
            QCoreApplication::processEvents();
        }
    };
    auto drawerButton = [this](int index) { return view()->arrOptionsButtons->at(index); };
    QImage picture(80, 60, QImage::Format_ARGB32);
    picture.fill(Qt::darkGreen);
    const State states[] = {
        {"start", [] {}, [] {}},
        {"drawer open", [this] { view()->openOptionsDrawer(); }, [this] { view()->closeOptionsDrawer(false); }},
        {"drawer dragged halfway",
         [this] {
             const int travel = view()->constBrushContainerViewHeight->constant * (1 / 1.5 - 1 / 5.0) / 2;
             view()->handleDrawerDrag(SketchPadView::PanState::began, {});
             view()->handleDrawerDrag(SketchPadView::PanState::changed, QPointF(0, -travel));
         },
         [this] { view()->closeOptionsDrawer(false); }},
        {"full screen", [this] { view()->btnFullScreenTapped(view()->btnFullScreenPreview); },
         [this] { view()->btnFullScreenTapped(view()->btnFullScreenPreview); }},
        {"back from full screen with the drawer open", [this] { view()->openOptionsDrawer(); },
         [this] { view()->closeOptionsDrawer(false); }},
        {"brush panel", [this] { controller->showBrushPanel(brushType(3)); }, dismissPresented},
        {"size and opacity panel", [this] { controller->showSizeOpacityPanel(brushType(0)); }, dismissPresented},
        {"colour panel", [this, drawerButton] { controller->showColorPanel(drawerButton(4)); }, dismissPresented},
        {"shape panel", [this, drawerButton] { controller->showShapePanel(drawerButton(1)); }, dismissPresented},
        {pad ? "text panel as a sheet" : "text panel as a popover", [this, drawerButton] { controller->showTextPanel(drawerButton(0)); },
         dismissPresented},
        {"alert", [this] { controller->showAlert("An alert"); }, dismissPresented},
        {"action sheet", [this, drawerButton] { controller->showPictureMenu(drawerButton(2)); }, dismissPresented},
        {"placement screen", [this, picture] { controller->openImageEditor(picture, true); },
         [this, dismissPresented] {
             if (auto* editor = presented<ImageEditorVC>()) editor->rootView()->cancelAction();
             dismissPresented();
         }},
    };
    open(pad);
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        state.enter();
        QTest::qWait(700);  // springs and fades settle
        const QStringList missed = misses();
        EXPECT_TRUE(missed.isEmpty()) << missed.join("\n").toStdString();
        state.leave();
        QTest::qWait(700);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, HitTestAuditTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });

}  // namespace

namespace {

using namespace sketchpad_screen_test;

// Full screen and back, as a person clicks it: the window shows the bars as before, pixel for
// pixel, and every control of the brush bar and the drawer's toggle answers a click at its
// visible middle.
class FullScreenAndBackTest : public SketchPadScreenTest, public ::testing::WithParamInterface<bool> {
protected:
    QImage grabWindow() const { return window->screen()->grabWindow(window->winId()).toImage(); }
};

TEST_P(FullScreenAndBackTest, TheBarsComeBackWhereTheyWereAndAnswerClicks) {
    open(GetParam());
    const QImage before = grabWindow();
    person::click(view()->btnFullScreenPreview);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("Animation out Complete") == 1; }, 3000));
    person::click(view()->btnFullScreenPreview);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("Animation In Complete") == 2; }, 3000));
    // The fades end after the spring; on a loaded machine their last frames come late, so the
    // window is grabbed until it settles (a bar that never comes back still fails).
    QImage after;
    int differing = -1;
    auto settled = [&] {
        after = grabWindow();
        if (after.size() != before.size()) return false;
        differing = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x) differing += after.pixel(x, y) != before.pixel(x, y);
        return differing == 0;
    };
    QTest::qWait(400);
    QTest::qWaitFor(settled, 3000);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(differing, 0) << "pixels of the window differ from before full screen";

    struct Click {
        const char* name;
        QAbstractButton* button;
        std::function<bool()> answered;
    };
    const Click clicks[] = {
        {"Crayon", brushType(1), [this] { return view()->brushSelectionType == BrushSelectionType::crayon; }},
        {"Bristle pen", brushType(2), [this] { return view()->brushSelectionType == BrushSelectionType::pen; }},
        {"Eraser", brushType(4), [this] { return view()->brushSelectionType == BrushSelectionType::eraser; }},
        {"Pencil", brushType(0), [this] { return view()->brushSelectionType == BrushSelectionType::pencil; }},
        {"Brushes", brushType(3), [this] { return presented<BrushSelectionVC>() != nullptr; }},
        {"Options", view()->btnOptionsDrawer, [this] { return view()->btnOptionsDrawer->isSelected(); }},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.button->accessibleName(), c.name);
        QTest::qWait(400);  // a double click would open the size panel
        person::click(c.button);
        EXPECT_TRUE(QTest::qWaitFor(c.answered, 2000));
        if (ViewControllerBase* shown = controller->presentedViewController()) {
            shown->dismiss(false);
            QCoreApplication::processEvents();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FullScreenAndBackTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });

}  // namespace
