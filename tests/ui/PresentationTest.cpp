// Presentation: popover and sheet placement, dismissal by an outside click and by Escape,
// the appearance calls, and alerts with their actions.
#include "ui/AlertController.h"
#include "ui/Presentation.h"
#include "ui/ViewController.h"
#include "ui/Window.h"
#include "../support/QtTestApp.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace inkvale;

// ----------------------------------------------------------------------------------------
// Geometry
// ----------------------------------------------------------------------------------------

TEST(PopoverPlacement, StaysInsideTheWindowAndPointsAtTheAnchor) {
    const QRect window(0, 0, 390, 844);
    // The expectations are written in terms of the metrics, so a change to the margin or the arrow
    // height moves them along with the code under test.
    const int m = PopoverMetrics::kWindowMargin, h = PopoverMetrics::kArrowHeight;
    struct Row {
        const char* label;
        QRect anchor;
        QSize content;
        UIPopoverArrowDirection permitted;
        // The direction is the way the arrow points, not the side the panel is on: down means a
        // panel above its anchor, left a panel to the anchor's right.
        UIPopoverArrowDirection arrow;
        // The content size after fitting, which is smaller than the size asked for when the
        // permitted side has too little room.
        QSize shown;
    };
    // In the row that shrinks, the anchor's top is at 200, and the space above it must also hold
    // the window margin and the arrow, which leaves 200 - m - h of the 450 asked for. The 600-wide
    // row is cut to the window's 390 less a margin on both sides. With the direction any, an
    // anchor at y 100 has too little room above for 450, so the panel goes below and the arrow
    // turns up.
    const Row rows[] = {
        {"middle of the bottom bar", {170, 780, 50, 50}, {300, 450}, UIPopoverArrowDirection::down, UIPopoverArrowDirection::down, {300, 450}},
        {"right edge: slides left", {360, 780, 30, 50}, {300, 450}, UIPopoverArrowDirection::down, UIPopoverArrowDirection::down, {300, 450}},
        {"left edge: slides right", {0, 780, 30, 50}, {300, 175}, UIPopoverArrowDirection::down, UIPopoverArrowDirection::down, {300, 175}},
        {"near the top: shrinks", {170, 200, 50, 50}, {300, 450}, UIPopoverArrowDirection::down, UIPopoverArrowDirection::down, {300, 200 - m - h}},
        {"wider than the window", {170, 780, 50, 50}, {600, 100}, UIPopoverArrowDirection::down, UIPopoverArrowDirection::down, {390 - 2 * m, 100}},
        {"any: no room above, goes below", {170, 100, 50, 50}, {300, 450}, UIPopoverArrowDirection::any, UIPopoverArrowDirection::up, {300, 450}},
        {"any: room above", {170, 700, 50, 50}, {300, 450}, UIPopoverArrowDirection::any, UIPopoverArrowDirection::down, {300, 450}},
        {"up", {170, 100, 50, 50}, {200, 100}, UIPopoverArrowDirection::up, UIPopoverArrowDirection::up, {200, 100}},
        {"left: panel to the right", {20, 400, 40, 40}, {200, 100}, UIPopoverArrowDirection::left, UIPopoverArrowDirection::left, {200, 100}},
        {"right: panel to the left", {330, 400, 40, 40}, {200, 100}, UIPopoverArrowDirection::right, UIPopoverArrowDirection::right, {200, 100}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const PopoverPlacement p = placePopover(window, row.anchor, row.content, row.permitted);
        EXPECT_EQ(p.arrow, row.arrow);
        EXPECT_EQ(p.content.size(), row.shown);
        // The frame takes in the arrow as well as the content, and it is the whole frame that has
        // to keep the margin.
        EXPECT_TRUE(window.adjusted(m, m, -m, -m).contains(p.frame)) << p.frame.x() << "," << p.frame.y();
        EXPECT_TRUE(p.frame.contains(p.content));
        switch (p.arrow) {
        case UIPopoverArrowDirection::down:
            EXPECT_EQ(p.arrowTip, QPoint(row.anchor.center().x(), row.anchor.top()));
            // QRect's bottom() and right() give the last pixel inside, so edges that touch differ
            // by one: an anchor top of 780 goes with a frame bottom of 779.
            EXPECT_EQ(p.frame.bottom() + 1, row.anchor.top());
            break;
        case UIPopoverArrowDirection::up:
            EXPECT_EQ(p.frame.top(), row.anchor.bottom() + 1);
            break;
        case UIPopoverArrowDirection::left:
            EXPECT_EQ(p.frame.left(), row.anchor.right() + 1);
            break;
        default:
            EXPECT_EQ(p.frame.right() + 1, row.anchor.left());
        }
    }
}

TEST(SheetPlacement, CentredAndKeptInside) {
    // An unset size falls back to the default. The corner follows from centring 540 by 620: (1024
    // - 540) / 2 = 242 and (768 - 620) / 2 = 74.
    EXPECT_EQ(centredSheetFrame({0, 0, 1024, 768}, {}), QRect(QPoint(242, 74), kDefaultSheetSize));
    EXPECT_EQ(centredSheetFrame({0, 0, 1024, 768}, {270, 120}), QRect(377, 324, 270, 120));
    // The default is too wide for a 390-wide window, so the width gives way to the side margins
    // while the height, which fits in 844, stays at 620.
    EXPECT_EQ(centredSheetFrame({0, 0, 390, 844}, {}).size(), QSize(390 - 2 * kSheetMargin, 620));
}

// ----------------------------------------------------------------------------------------
// On screen
// ----------------------------------------------------------------------------------------

std::vector<std::string>& events() {
    // Panels and completion callbacks write to this one log, so their order relative to each other
    // can be checked. It outlives a test, which is why SetUp empties it.
    static std::vector<std::string> all;
    return all;
}

// A screen that records its appearance calls.
class Panel : public ViewController<View> {
public:
    explicit Panel(std::string name) : name_(std::move(name)) {}
    void viewWillAppear(bool) override { events().push_back(name_ + " will appear"); }
    void viewDidAppear(bool) override { events().push_back(name_ + " did appear"); }
    void viewWillDisappear(bool) override { events().push_back(name_ + " will disappear"); }
    void viewDidDisappear(bool) override { events().push_back(name_ + " did disappear"); }

protected:
    QWidget* loadView() override {
        auto* view = View::create<View>();
        auto* layout = new QVBoxLayout(view);
        button = new QPushButton("Inside", view);
        button->setAccessibleName("Inside");
        layout->addWidget(button);
        return view;
    }

public:
    // Null until loadView has run; the view is its Qt parent and owns it.
    QPushButton* button = nullptr;

private:
    std::string name_;
};

// Gives a preset answer and counts the questions, so that a popover kept open by a refusal can be
// told from one that stayed because the delegate was not asked.
struct Refuser final : UIPopoverPresentationControllerDelegate {
    bool answer = false;
    int asked = 0;
    bool popoverPresentationControllerShouldDismissPopover() override {
        ++asked;
        return answer;
    }
};

// Gives a test a phone-sized window whose root panel carries a button that counts its clicks, the
// witness for clicks that get past a presentation. Controllers are created with plain new and not
// deleted here: the window takes the root, and present takes the others.
class PresentationTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtTestApp(false);
        events().clear();
        window = std::make_unique<Window>();
        window->resize(390, 844);
        root = new Panel("root");
        window->setRootViewController(root);
        below = new QPushButton("Below", root->view());
        below->setGeometry(20, 100, 120, 40);
        QObject::connect(below, &QPushButton::clicked, [this] { ++belowClicks; });
        window->makeKeyAndVisible();
        // The tests map positions and send keys to the focused widget, so the window has to be on
        // screen before they start.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        // The window goes first, and the deletions it may have left pending are then carried out
        // before the next test starts.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Presents a fresh popover panel anchored at `anchor` in the root view.
    Panel* presentPopover(QRect anchor, QSize size = {300, 450}) {
        auto* panel = new Panel("panel");
        panel->modalPresentationStyle = UIModalPresentationStyle::popover;
        panel->preferredContentSize = size;
        panel->popoverPresentationController()->sourceView = root->view();
        panel->popoverPresentationController()->sourceRect = anchor;
        root->present(panel, true, [] { events().push_back("completion"); });
        return panel;
    }
    // Brings a presentation or dismissal to rest. Queued work such as the did-appear call and the
    // completion runs first; deferred deletions are then sent explicitly, because processEvents
    // leaves deleteLater objects alone when no event loop is running.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Puts a nested view's rectangle into window coordinates, so views at different depths can be
    // compared with each other and with the window's rect.
    QRect inWindow(QWidget* view) const { return QRect(view->mapTo(window.get(), QPoint()), view->size()); }

    std::unique_ptr<Window> window;
    Panel* root = nullptr;
    QPushButton* below = nullptr;
    int belowClicks = 0;
};

TEST_F(PresentationTest, PopoverSitsAboveItsAnchorInsideTheWindowAndAppearsInOrder) {
    // The anchor is near the right edge: a 300-wide panel centred on it would run past x 500 in a
    // 390-wide window, so it has to slide left.
    QPointer<Panel> panel = presentPopover({340, 780, 44, 44});
    EXPECT_EQ(root->presentedViewController(), panel);
    EXPECT_EQ(panel->presentingViewController(), root);
    // present returns with just the will-appear call made. The did-appear call and the completion
    // wait for the event loop, in that order.
    EXPECT_EQ(events(), std::vector<std::string>{"panel will appear"});
    settle();
    EXPECT_EQ(events(), (std::vector<std::string>{"panel will appear", "panel did appear", "completion"}));

    const QRect shown = inWindow(panel->view());
    EXPECT_TRUE(panel->view()->isVisible());
    EXPECT_EQ(shown.size(), QSize(300, 450));
    EXPECT_TRUE(window->rect().contains(shown));
    // The arrow fits between the content and the anchor, so the content has to end at least an
    // arrow's height above 780.
    EXPECT_LE(shown.bottom() + PopoverMetrics::kArrowHeight, 780);
    EXPECT_GE(shown.top(), PopoverMetrics::kWindowMargin);
}

TEST_F(PresentationTest, OutsideClickDismissesAndNeverReachesWhatIsBelow) {
    QPointer<Panel> panel = presentPopover({170, 780, 44, 44});
    settle();
    // The widget two parents above the content view is the layer that receives outside clicks.
    // Several tests reach it this way, so a change in how a presentation nests its widgets has to
    // be followed in all of them.
    QWidget* host = panel->view()->parentWidget()->parentWidget();

    QTest::mouseClick(panel->button, Qt::LeftButton);  // inside: stays
    EXPECT_EQ(root->presentedViewController(), panel);

    events().clear();
    QTest::mouseClick(host, Qt::LeftButton, {}, below->geometry().center());
    EXPECT_EQ(belowClicks, 0);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Both calls are logged before settle(), so the dismissal completes within the click; the
    // controller itself is deleted later.
    EXPECT_EQ(events(), (std::vector<std::string>{"panel will disappear", "panel did disappear"}));
    settle();
    EXPECT_TRUE(panel.isNull()) << "the dismissed controller is deleted";

    QTest::mouseClick(below, Qt::LeftButton);  // the layer has gone with it
    EXPECT_EQ(belowClicks, 1);
}

TEST_F(PresentationTest, TheDelegateCanKeepThePopoverOpen) {
    Refuser refuser;
    QPointer<Panel> panel = presentPopover({170, 780, 44, 44});
    // The delegate is a local of the test and stays owned by it. The accepted click at the end
    // takes the popover down while the delegate still exists.
    panel->popoverPresentationController()->delegate = &refuser;
    settle();
    QWidget* host = panel->view()->parentWidget()->parentWidget();
    // The point (20, 20) is in the window's top corner, well above a 450-high panel that ends over
    // an anchor at y 780.
    QTest::mouseClick(host, Qt::LeftButton, {}, {20, 20});
    EXPECT_EQ(refuser.asked, 1);
    EXPECT_EQ(root->presentedViewController(), panel);
    // The answer is not remembered from the first click: the same open popover asks again and now
    // closes.
    refuser.answer = true;
    QTest::mouseClick(host, Qt::LeftButton, {}, {20, 20});
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(PresentationTest, EscapeDismissesAPopoverAndASheet) {
    for (auto style : {UIModalPresentationStyle::popover, UIModalPresentationStyle::pageSheet}) {
        SCOPED_TRACE(int(style));
        // No source view or rectangle is set, so the popover pass also needs a presentation
        // without an anchor to work.
        auto* panel = new Panel("panel");
        panel->modalPresentationStyle = style;
        root->present(panel, false);
        settle();
        // Escape is sent to whichever widget has the focus, so presenting must leave the focus
        // somewhere; the assertion stops the test before a null widget is used.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(root->presentedViewController(), nullptr);
        // Clears away this pass's panel before the same root presents the next one.
        settle();
    }
}

TEST_F(PresentationTest, SheetIsCentredAndIgnoresOutsideClicks) {
    window->resize(1024, 768);
    settle();
    auto* panel = new Panel("sheet");
    panel->modalPresentationStyle = UIModalPresentationStyle::pageSheet;
    panel->preferredContentSize = {500, 400};
    root->present(panel, false);
    settle();
    // Centred: (1024 - 500) / 2 = 262 and (768 - 400) / 2 = 184. After the resize to 800 by 600
    // below, the same sums give 150 and 100, with the size unchanged.
    EXPECT_EQ(inWindow(panel->view()), QRect(262, 184, 500, 400));
    QWidget* host = panel->view()->parentWidget()->parentWidget();
    QTest::mouseClick(host, Qt::LeftButton, {}, {20, 20});
    // Unlike a popover, a sheet takes the outside click and stays, and the button underneath hears
    // nothing of it either.
    EXPECT_EQ(root->presentedViewController(), panel);
    EXPECT_EQ(belowClicks, 0);

    window->resize(800, 600);  // follows the window
    settle();
    EXPECT_EQ(inWindow(panel->view()), QRect(150, 100, 500, 400));
}

TEST_F(PresentationTest, OverCurrentContextCoversThePresenterAndFullScreenHidesIt) {
    auto* cover = new Panel("cover");
    cover->modalPresentationStyle = UIModalPresentationStyle::overCurrentContext;
    root->present(cover, false);
    settle();
    EXPECT_EQ(inWindow(cover->view()), inWindow(root->view()));
    // The root logs nothing here: it stays visible under the cover, so its own appearance does not
    // change.
    EXPECT_EQ(events(), (std::vector<std::string>{"cover will appear", "cover did appear"}));
    cover->dismiss(false);
    settle();

    events().clear();
    // No style is set on this panel, so this also pins down the default, which fills the window
    // and hides the presenter.
    auto* full = new Panel("full");
    root->present(full, false);
    settle();
    EXPECT_EQ(inWindow(full->view()), window->rect());
    // The presenter's two calls enclose those of the new screen: it is told before the change
    // starts and again once the new screen has appeared.
    EXPECT_EQ(events(), (std::vector<std::string>{"root will disappear", "full will appear", "full did appear", "root did disappear"}));
    events().clear();
    // Here dismiss is called on the presenter, whereas the cover above was dismissed through
    // itself; both ways are supported. The completion must come after all four appearance calls.
    root->dismiss(false, [] { events().push_back("completion"); });
    settle();
    EXPECT_EQ(events(), (std::vector<std::string>{"root will appear", "full will disappear", "full did disappear",
                                                  "root did appear", "completion"}));
}

TEST_F(PresentationTest, OnlyOnePresentedAtATimeAndDismissingTheMiddleTakesTheTop) {
    QPointer<Panel> first = presentPopover({170, 780, 44, 44});
    QPointer<Panel> refused = new Panel("refused");
    root->present(refused, false);
    // A refused controller is deleted at once, before any settle(), because present takes
    // ownership even when it turns the controller down. A caller that may be refused must not use
    // the raw pointer afterwards. The first panel has not finished appearing yet and already
    // counts as presented.
    EXPECT_TRUE(refused.isNull());
    EXPECT_EQ(root->presentedViewController(), first);

    QPointer<Panel> second = new Panel("second");
    second->modalPresentationStyle = UIModalPresentationStyle::pageSheet;
    // Presented from the first panel rather than the root, which makes a chain of three: root,
    // first, second.
    first->present(second, false);
    settle();
    EXPECT_EQ(first->presentedViewController(), second);
    root->dismiss(false);  // dismisses `first`, and `second` above it
    settle();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// ----------------------------------------------------------------------------------------
// Alerts
// ----------------------------------------------------------------------------------------

TEST_F(PresentationTest, AnActionDismissesTheAlertThenRunsItsHandler) {
    std::vector<std::string> ran;
    auto* alert = UIAlertController::make("Inkvale App", "Your Drawing has been saved to your photos.", UIAlertControllerStyle::alert);
    // The handler looks at the root while it runs, so the recorded text tells whether the alert
    // had already gone by then.
    alert->addAction({"OK", UIAlertActionStyle::defaultStyle, [&] {
                          ran.push_back(root->presentedViewController() ? "still shown" : "ok after dismissal");
                      }});
    root->present(alert, true);
    settle();
    EXPECT_EQ(alert->title(), "Inkvale App");
    ASSERT_EQ(alert->actions().size(), 1u);
    QAbstractButton* ok = alert->buttonForAction("OK");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    const QRect card = inWindow(alert->view());
    EXPECT_EQ(card.width(), UIAlertController::kAlertWidth);
    EXPECT_EQ(card.center().x(), window->rect().center().x());

    QTest::mouseClick(ok, Qt::LeftButton);
    QTest::mouseClick(ok, Qt::LeftButton);  // a second click in the same turn changes nothing
    EXPECT_EQ(root->presentedViewController(), nullptr);
    settle();
    // A single entry also shows that the second click did not run the handler again.
    EXPECT_EQ(ran, std::vector<std::string>{"ok after dismissal"});
}

// A title or message holding what looks like markup (a drawing titled so, a file name) is
// shown and read out as written.
TEST_F(PresentationTest, AnAlertShowsItsTextAsWritten) {
    const QString title = "Delete “<b>Sea</b> & <i>sky</i>”?";
    const QString message = "\"<img src=x>.inkvale\" could not be read.";
    auto* alert = UIAlertController::make(title, message, UIAlertControllerStyle::alert);
    // The handler is empty, so choosing this action with Escape below must cope with having
    // nothing to call.
    alert->addAction({"OK", UIAlertActionStyle::cancel, {}});
    root->present(alert, true);
    settle();
    // The text is taken from the accessibility interface, which is what a screen reader gets. A
    // label that took the title for rich text would lose its tags there, and the comparison would
    // fail.
    QStringList read;
    for (QLabel* label : alert->view()->findChildren<QLabel*>())
        read << QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
    EXPECT_TRUE(read.contains(title)) << read.join(" | ").toStdString();
    EXPECT_TRUE(read.contains(message)) << read.join(" | ").toStdString();
    // Sent to the native window rather than to a widget, so Qt itself finds the widget that should
    // receive the key.
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    settle();
}

TEST_F(PresentationTest, EscapeAndOutsideClicksChooseTheCancelAction) {
    struct Row { const char* label; bool escape; };
    for (const Row row : {Row{"escape", true}, Row{"outside click", false}}) {
        SCOPED_TRACE(row.label);
        std::vector<std::string> ran;
        auto* menu = UIAlertController::make("Clear Drawing", "", UIAlertControllerStyle::actionSheet);
        // Added first on purpose, so that its place below Clear All must come from its style and
        // not from the order of adding.
        menu->addAction({"Cancel", UIAlertActionStyle::cancel, [&] { ran.push_back("Cancel"); }});
        menu->addAction({"Save & Clear", UIAlertActionStyle::defaultStyle, [&] { ran.push_back("Save & Clear"); }});
        menu->addAction({"Clear All", UIAlertActionStyle::defaultStyle, [&] { ran.push_back("Clear All"); }});
        // The test sets no presentation style: the actionSheet style alone has to supply the
        // popover controller, which the next two lines use.
        ASSERT_NE(menu->popoverPresentationController(), nullptr) << "an action sheet is a popover";
        menu->popoverPresentationController()->sourceView = root->view();
        menu->popoverPresentationController()->sourceRect = {300, 780, 44, 44};
        root->present(menu, true);
        settle();
        // Cancel comes last in the list whatever its place among the actions.
        const auto buttons = menu->view()->findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 3);
        EXPECT_GT(buttons[0]->mapTo(window.get(), QPoint()).y(), 0);
        EXPECT_GT(menu->buttonForAction("Cancel")->mapTo(window.get(), QPoint()).y(),
                  menu->buttonForAction("Clear All")->mapTo(window.get(), QPoint()).y());
        EXPECT_TRUE(window->rect().contains(inWindow(menu->view())));
        if (row.escape) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            QWidget* host = menu->view()->parentWidget()->parentWidget();
            QTest::mouseClick(host, Qt::LeftButton, {}, {20, 20});
        }
        EXPECT_EQ(root->presentedViewController(), nullptr);
        settle();
        // One entry for either way out: the cancel handler ran once and neither of the other
        // actions was chosen.
        EXPECT_EQ(ran, std::vector<std::string>{"Cancel"});
    }
}

TEST_F(PresentationTest, EscapeOnAnAlertWithoutCancelOnlyDismisses) {
    bool ran = false;
    auto* alert = UIAlertController::make("Inkvale App", "Please allow Camera Access from Settings", UIAlertControllerStyle::alert);
    alert->addAction({"OK", UIAlertActionStyle::defaultStyle, [&] { ran = true; }});
    root->present(alert, false);
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Without a cancel action, Escape has nothing to choose, and it must not fall back on OK,
    // since the user did not agree to it.
    EXPECT_FALSE(ran);
}

// With no window to show it over (a start that fails before the app's window), the alert comes
// in a window of its own: the card, titled "Inkvale"; Return chooses its action and the window
// goes, ending the wait; the window manager's close chooses the cancel action.
TEST(AlertInOwnWindow, ReturnAnswersItAndTheWaitEnds) {
    qtTestApp(true);
    struct Row {
        const char* label;
        bool closeWindow;  // else Return
        const char* ran;
    };
    for (const Row& row : {Row{"Return", false, "OK"}, Row{"closed by the window manager", true, "Cancel"}}) {
        SCOPED_TRACE(row.label);
        QString ran;
        auto* alert = UIAlertController::make("Inkvale cannot start", "Inkvale needs OpenGL 3.3, which this display does not offer.",
                                              UIAlertControllerStyle::alert);
        alert->addAction({"OK", UIAlertActionStyle::defaultStyle, [&] { ran += "OK"; }});
        alert->addAction({"Cancel", UIAlertActionStyle::cancel, [&] { ran += "Cancel"; }});
        QPointer<QWidget> shown;
        // runAlertInOwnWindow blocks until the alert is answered, so the checks and the answer are
        // queued beforehand and run inside its wait. The locals captured by reference stay valid
        // for that long.
        QTimer::singleShot(0, [&] {
            // The call hands back no window, so it is looked up among the application's top-level
            // widgets by its object name.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->objectName() == "alertWindow") shown = top;
            if (!shown) return;
            EXPECT_EQ(shown->windowTitle(), "Inkvale");
            EXPECT_TRUE(QTest::qWaitForWindowExposed(shown));
            auto* message = shown->findChild<QLabel*>("alertMessage");
            // The label's rectangle is mapped into the window first; a missing label fails the
            // expectation without being dereferenced.
            EXPECT_TRUE(message && shown->rect().contains(QRect(message->mapTo(shown, QPoint()), message->size())))
                << "the message inside its window";
            if (row.closeWindow) shown->close();
            else QTest::keyClick(shown->windowHandle(), Qt::Key_Return);
        });
        // Limits the wait to five seconds by deleting the window that was found. A single-shot
        // timer turns inactive when it fires, so one still active after the call means the answer
        // ended the wait.
        QTimer failsafe;
        failsafe.setSingleShot(true);
        QObject::connect(&failsafe, &QTimer::timeout, [&] {
            if (shown) shown->deleteLater();
        });
        failsafe.start(5000);
        runAlertInOwnWindow(alert);
        EXPECT_TRUE(failsafe.isActive()) << "answered, not ended by the time limit";
        // Handlers append to the string, so running both, or one of them twice, would give a
        // longer text than the expected name.
        EXPECT_EQ(ran, row.ran);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown.isNull()) << "the window is gone";
    }
}

}  // namespace
