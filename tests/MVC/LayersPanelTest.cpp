// The "Layers" panel through the drawing screen's window, at phone and tablet sizes: the top
// bar's button, the L key and the paper's menu open it; each of its controls does its layer
// operation as one undo step; the panel follows undo and redo while it is open; "Add layer"
// says why when no more layers fit.
#include "LayerRoom.h"
#include "LayersVC.h"
#include "SketchPadScreenFixture.h"
#include "View/Eyedropper.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace sketchpad_screen_test {
namespace {

// Drives the layers panel with clicks and keys sent through the drawing screen's window, then
// compares two independent readings: the layer record held by canvas() and what the panel's
// widgets show. A test first calls open() with a phone or tablet size, then openPanel(), and
// reaches the panel's controls by accessible name through control() and clickControl().
// panelFollows() ties both readings together. Undo steps are counted as growth of the record's
// element list, so a test notes that size before it acts.
class LayersPanelTest : public SketchPadScreenTest {
protected:
    void TearDown() override {
        // The memory source is set through a free function and would outlast the test that set it,
        // so a test that limits the memory cannot make layers fail to fit in the next one.
        setAvailableMemorySource({});
        SketchPadScreenTest::TearDown();
    }
    // Looked up afresh on each call, so it turns null once the panel is dismissed. Tests wait on
    // that instead of keeping a pointer.
    LayersVC* panel() const { return presented<LayersVC>(); }
    // The top bar's "Layers" clicked as a person would; the panel settles.
    LayersVC* openPanel() {
        // The result of the wait is dropped on purpose: if the panel does not show within two
        // seconds the caller gets what panel() finds then, and its ASSERT_NE reports the null. The
        // further 200 ms let the presentation come to rest, so that clicks land where the controls
        // end up.
        person::click(view()->btnLayers);
        (void)QTest::qWaitFor([&] { return panel() && panel()->isViewLoaded() && panel()->view()->isVisible(); }, 2000);
        QTest::qWait(200);
        return panel();
    }
    // The panel's control of that name (not a caption that reads the same).
    QWidget* control(const QString& name) const {
        // Without a panel there is nothing to search, and null lets the waiting lambdas poll for a
        // control. Hidden widgets and labels are passed over, since a click on either would not
        // work the control. The name must match in full: "Layer 1" finds the row, "Hide Layer 1"
        // its eye.
        if (!panel()) return nullptr;
        for (QWidget* widget : panel()->view()->findChildren<QWidget*>())
            if (widget->accessibleName() == name && widget->isVisible() && !qobject_cast<QLabel*>(widget)) return widget;
        return nullptr;
    }
    // A failed ASSERT here leaves this helper but not the test that called it, so the test runs on
    // and its next expectation about the stack fails as well. The name in the message tells which
    // control was missing or disabled.
    void clickControl(const QString& name) {
        QWidget* widget = control(name);
        ASSERT_NE(widget, nullptr) << name.toStdString();
        ASSERT_TRUE(widget->isEnabled()) << name.toStdString();
        person::click(widget);
        QTest::qWait(30);
    }
    // The key goes to the window and not straight to a widget, so focus and shortcuts decide who
    // gets it, as they do for a person.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        person::pressKey(window.get(), key, modifiers);
        QTest::qWait(30);
    }
    // The layers bottom first, as the record leaves them.
    QStringList stack() const {
        // Read from the canvas's record and not from the panel, so it can serve as the yardstick
        // for rows().
        QStringList names;
        for (const LayerState& layer : canvas().layers().layers) names << QString::fromStdString(layer.properties.name);
        return names;
    }
    // The panel's rows, top first.
    QStringList rows() const {
        QStringList names;
        if (panel())
            for (auto* row : panel()->rootView()->list->rows()) names << row->accessibleName();
        return names;
    }
    // The record lists layers bottom first and the panel top first, so one of them has to be
    // turned round before they can be compared. The list is taken by value, which leaves the
    // caller's own untouched.
    static QStringList reversed(QStringList list) {
        std::reverse(list.begin(), list.end());
        return list;
    }
    // The panel shows the stack and the current layer as the record leaves them.
    ::testing::AssertionResult panelFollows() {
        // The panel may catch up a little after the record changes, hence the polling. With no
        // panel rows() is empty, which differs from a stack holding even one layer, so the check
        // fails here before panel() is dereferenced below.
        if (!QTest::qWaitFor([&] { return rows() == reversed(stack()); }, 2000))
            return ::testing::AssertionFailure() << "rows " << rows().join(", ").toStdString() << " for the stack "
                                                 << stack().join(", ").toStdString();
        const auto& list = panel()->rootView()->list->rows();
        // Turns a bottom-first layer index into a top-first row index. With three layers, current
        // layer 2 is row 3 - 1 - 2 = 0 and current layer 0 is row 2. Each row is then compared, so
        // a second marked row fails just as a missing mark does.
        const int current = int(list.size()) - 1 - canvas().currentLayerIndex();
        for (int i = 0; i < int(list.size()); ++i)
            if (list[size_t(i)]->isChecked() != (i == current))
                return ::testing::AssertionFailure() << "row " << i << " marked wrongly (current " << current << ")";
        return ::testing::AssertionSuccess();
    }
};

TEST_F(LayersPanelTest, TheButtonTheKeyAndTheMenuOpenThePanelAtEitherSize) {
    // Both sizes run through the same steps, each in a window of its own, and the trace names the
    // size in a failure.
    for (const bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        open(pad);
        EXPECT_EQ(view()->btnLayers->accessibleName(), "Layers");
        EXPECT_EQ(view()->btnLayers->toolTip(), "Layers (L)");
        EXPECT_EQ(view()->btnLayers->parentWidget(), view()->btnDrawings->parentWidget()) << "beside Drawings";
        ASSERT_NE(openPanel(), nullptr);
        EXPECT_EQ(panel()->modalPresentationStyle, pad ? UIModalPresentationStyle::popover : UIModalPresentationStyle::pageSheet);
        // The panel's rectangle is moved into window coordinates before the test for containment,
        // because its own geometry is relative to its parent.
        const QRect inWindow(panel()->view()->mapTo(window.get(), QPoint()), panel()->view()->size());
        EXPECT_TRUE(QRect(QPoint(), window->size()).contains(inWindow)) << "the panel is in sight whole";
        EXPECT_EQ(rows(), QStringList{"Layer 1"});
        ASSERT_NE(control("Hide Layer 1"), nullptr);
        // A lone layer has nothing below to merge with, nowhere to move and may not be deleted.
        // The four controls stay visible but disabled; control() has to find them for the
        // isEnabled() call.
        for (const char* name : {"Delete layer", "Merge down", "Move layer up", "Move layer down"})
            EXPECT_FALSE(control(name)->isEnabled()) << name << " on the only layer";
        for (const char* name : {"Add layer", "Duplicate layer", "Clear layer", "Rename layer", "Layer opacity", "Blend mode"}) {
            ASSERT_NE(control(name), nullptr) << name;
            EXPECT_TRUE(control(name)->isEnabled()) << name;
            EXPECT_FALSE(control(name)->toolTip().isEmpty()) << name << " (" << control(name)->metaObject()->className() << ")";
        }
        // The panel has to be gone before the next way of opening it is tried, or a leftover panel
        // would pass for a newly opened one.
        key(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
        key(Qt::Key_L);
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel() != nullptr; }, 2000)) << "L opens it";
        key(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
        // The paper's right-click menu.
        QWidget* paper = view()->drawingArea->viewport();
        person::clickAt(paper, QPoint(paper->width() / 2, paper->height() / 3), Qt::RightButton);
        QMenu* menu = nullptr;
        // The menu is looked up inside the wait, as it may not exist until the right click has
        // been handled. The assignment keeps the pointer for the lines below.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = view()->findChild<QMenu*>("paperMenu")) && menu->isVisible(); }, 2000));
        QAction* layers = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == "Layers") layers = action;
        ASSERT_NE(layers, nullptr);
        // A menu's entries are actions and not widgets, so the click is aimed at the middle of the
        // rectangle the menu gives to that action.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(layers).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel() != nullptr; }, 2000)) << "the menu's Layers opens it";
        key(Qt::Key_Escape);
        // The old window goes before the next size opens, and the deferred deletions are sent by
        // hand because the test does not return to an event loop that would carry them out.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(LayersPanelTest, EachButtonIsOneStepThatUndoAndRedoTakeBackWithThePanelFollowing) {
    open(true);
    ASSERT_NE(openPanel(), nullptr);
    // What one button press must leave behind: the names bottom first and the index of the current
    // layer in that same order.
    struct Step {
        const char* button;
        QStringList stack;  // bottom first
        int current;
    };
    // Each row starts from the result of the row before, so the order matters. Merging at index 2
    // puts "Layer 2 copy" into "Layer 2", which keeps its name. The layer added next is expected
    // as "Layer 4" although two layers are left and none was called "Layer 3", so a name cannot be
    // worked out from the number of layers present.
    const Step steps[] = {
        {"Add layer", {"Layer 1", "Layer 2"}, 1},
        {"Duplicate layer", {"Layer 1", "Layer 2", "Layer 2 copy"}, 2},
        {"Move layer down", {"Layer 1", "Layer 2 copy", "Layer 2"}, 1},
        {"Move layer up", {"Layer 1", "Layer 2", "Layer 2 copy"}, 2},
        {"Merge down", {"Layer 1", "Layer 2"}, 1},
        {"Add layer", {"Layer 1", "Layer 2", "Layer 4"}, 2},
        {"Delete layer", {"Layer 1", "Layer 2"}, 1},
    };
    // before[i] is the stack as it stood ahead of step i. The undo loop counts down from 6 to 0
    // and expects before[i] each time, so the first undo, of "Delete layer", must bring back
    // "Layer 4".
    std::vector<QStringList> before;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.button);
        before.push_back(stack());
        // Taken anew for each step: one press may add exactly one element to the record, even
        // where it changes several things at once, as a merge does.
        const size_t recorded = canvas().data().elements.size();
        clickControl(step.button);
        EXPECT_EQ(stack(), step.stack);
        EXPECT_EQ(canvas().currentLayerIndex(), step.current);
        EXPECT_EQ(canvas().data().elements.size(), recorded + 1) << "one undo step";
        EXPECT_TRUE(panelFollows());
    }
    ASSERT_NE(panel(), nullptr) << "the panel stays open";
    // Undo, with the panel open, walks back through every state; redo forward again.
    for (size_t i = std::size(steps); i-- > 0;) {
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(stack(), before[i]) << "undo of " << steps[i].button;
        EXPECT_TRUE(panelFollows());
    }
    // Redo runs through the table in its first order and must restore the current layer as well as
    // the names.
    for (const Step& step : steps) {
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(stack(), step.stack) << "redo of " << step.button;
        EXPECT_EQ(canvas().currentLayerIndex(), step.current) << "redo of " << step.button;
        EXPECT_TRUE(panelFollows());
    }
    // The only layer left cannot go, nor merge down; the bottom one cannot merge down or move down.
    clickControl("Delete layer");
    // The redone steps ended with two layers and the upper one current, so deleting it leaves
    // "Layer 1" alone and brings back the limits of a single layer.
    EXPECT_FALSE(control("Delete layer")->isEnabled());
    EXPECT_FALSE(control("Merge down")->isEnabled());
    clickControl("Add layer");
    // The row is clicked because the layer just added is current. With index 0 of two, there is a
    // layer above to move past but none below.
    person::click(control("Layer 1"));
    EXPECT_EQ(canvas().currentLayerIndex(), 0);
    EXPECT_FALSE(control("Merge down")->isEnabled());
    EXPECT_FALSE(control("Move layer down")->isEnabled());
    EXPECT_TRUE(control("Move layer up")->isEnabled());
}

TEST_F(LayersPanelTest, StrokesGoToTheCurrentLayerAndClearLayerEmptiesOnlyIt) {
    open(false);
    paint();
    ASSERT_NE(openPanel(), nullptr);
    clickControl("Add layer");
    // The panel is closed first so that the next stroke goes to the paper.
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
    paint();
    // A copy of the stack, unaffected by the clearing that follows. Each layer should hold one
    // item: the first stroke was drawn while "Layer 1" was the only layer, the second after the
    // new layer had become current.
    const LayerStack painted = canvas().layers();
    ASSERT_EQ(painted.layers.size(), 2u);
    EXPECT_EQ(painted.layers[0].items.size(), 1u);
    EXPECT_EQ(painted.layers[1].items.size(), 1u) << "the stroke went to the new, current layer";
    ASSERT_NE(openPanel(), nullptr);
    clickControl("Clear layer");
    const LayerStack cleared = canvas().layers();
    EXPECT_EQ(cleared.layers[0].items.size(), 1u) << "the layer below keeps its stroke";
    EXPECT_TRUE(cleared.layers[1].items.empty());
    // Pressed with the panel still open. The cleared layer must get its one stroke back, which
    // shows that clearing is recorded like any other change.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(canvas().layers().layers[1].items.size(), 1u) << "undo brings the stroke back";
}

TEST_F(LayersPanelTest, ARowMakesItsLayerCurrentAndItsEyeHidesAndShowsIt) {
    open(true);
    ASSERT_NE(openPanel(), nullptr);
    clickControl("Add layer");
    ASSERT_EQ(canvas().currentLayerIndex(), 1);
    // Noted after "Add layer", so the two checks below count from here: choosing a row leaves the
    // number as it is, and hiding a layer raises it by one.
    const size_t recorded = canvas().data().elements.size();
    person::click(control("Layer 1"));
    EXPECT_EQ(canvas().currentLayerIndex(), 0);
    EXPECT_EQ(canvas().data().elements.size(), recorded) << "choosing a layer is no undo step";
    EXPECT_TRUE(panelFollows());

    {
        // What the window finds at the eye's middle is the eye, not its row.
        QWidget* eye = control("Hide Layer 2");
        ASSERT_NE(eye, nullptr);
        // childAt() gives the innermost visible child at a point. If the row lay over its eye, the
        // row would come back here and a real click would choose the layer instead of hiding it.
        EXPECT_EQ(window->childAt(person::visibleMiddle(eye)), eye);
    }
    clickControl("Hide Layer 2");
    EXPECT_FALSE(canvas().layers().layers[1].properties.visible);
    EXPECT_EQ(canvas().currentLayerIndex(), 0) << "hiding a layer does not make it current";
    EXPECT_EQ(canvas().data().elements.size(), recorded + 1);
    // The eye is named after what a click would do, so hiding "Layer 2" renames its control from
    // "Hide Layer 2" to "Show Layer 2". The wait leaves the panel time to take up the change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return control("Show Layer 2") != nullptr; }, 1000));
    EXPECT_EQ(control("Show Layer 2")->toolTip(), "Show Layer 2");
    // Undo takes back the hiding alone. The choice of "Layer 1" was not recorded, so index 0 must
    // stay current.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(canvas().layers().layers[1].properties.visible);
    EXPECT_TRUE(QTest::qWaitFor([&] { return control("Hide Layer 2") != nullptr; }, 1000)) << "the eye follows undo";
    EXPECT_EQ(canvas().currentLayerIndex(), 0);
}

TEST_F(LayersPanelTest, DraggingARowReordersTheLayers) {
    open(true);
    ASSERT_NE(openPanel(), nullptr);
    clickControl("Add layer");
    clickControl("Add layer");
    // The drag below relies on this order: "Layer 3" is the top row, with two rows beneath it.
    ASSERT_EQ(stack(), (QStringList{"Layer 1", "Layer 2", "Layer 3"}));
    // The top row dragged below the bottom one.
    auto* list = panel()->rootView()->list;
    QWidget* top = control("Layer 3");
    ASSERT_NE(top, nullptr);
    const QPoint from = top->mapTo(list, QPoint(top->width() / 2, top->height() / 2));
    // From the middle of the top row, two row heights lead to the middle of the third row, and 10
    // more pixels go past it, so the drop counts as below the last row. In the record that is
    // index 0.
    const QPoint to = from + QPoint(0, 2 * layers::LayerRow::kHeight + 10);
    person::drag(list, {from, to}, Qt::LeftButton, 12);
    EXPECT_EQ(stack(), (QStringList{"Layer 3", "Layer 1", "Layer 2"}));
    EXPECT_EQ(canvas().currentLayerIndex(), 0) << "the dragged layer is current";
    EXPECT_TRUE(panelFollows());
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(stack(), (QStringList{"Layer 1", "Layer 2", "Layer 3"})) << "one undo step";
}

TEST_F(LayersPanelTest, TheFaderSetsOpacityInOneStepPerDragAndThePickerTheBlendMode) {
    open(false);
    ASSERT_NE(openPanel(), nullptr);
    auto* fader = qobject_cast<LiveFaderView*>(control("Layer opacity"));
    ASSERT_NE(fader, nullptr);
    // Not const, since the count is taken again before each of the gestures that follow.
    size_t recorded = canvas().data().elements.size();
    person::clickAt(fader, QPoint(fader->width() / 2, fader->height() / 2));
    // The value really reached is kept, because a click falls on a whole pixel and need not give
    // exactly 0.5. The label, the undo and the keyboard step below are all checked against it.
    const double half = canvas().layers().layers[0].properties.opacity;
    EXPECT_NEAR(half, 0.5, 0.05);
    EXPECT_EQ(canvas().data().elements.size(), recorded + 1);
    EXPECT_EQ(panel()->rootView()->lblOpacity->text(), QString::number(int(std::lround(half * 100))) + "%");

    recorded = canvas().data().elements.size();
    // The pointer goes from the middle down to a fifth and then up to four fifths, so the opacity
    // passes through many values. Only the last, about 0.8, may be recorded, as a single element.
    person::drag(fader, {QPoint(fader->width() / 2, fader->height() / 2), QPoint(fader->width() / 5, fader->height() / 2),
                         QPoint(fader->width() * 4 / 5, fader->height() / 2)},
                 Qt::LeftButton, 10);
    EXPECT_NEAR(canvas().layers().layers[0].properties.opacity, 0.8, 0.05);
    EXPECT_EQ(canvas().data().elements.size(), recorded + 1) << "a drag is one undo step";
    key(Qt::Key_Z, Qt::ControlModifier);
    // Compared with the value from before the drag, so an undo that stopped at one of the values
    // on the way would fail.
    EXPECT_DOUBLE_EQ(canvas().layers().layers[0].properties.opacity, half) << "undo takes the whole drag back";

    // The keyboard steps it by 5 %.
    fader->setFocus();
    key(Qt::Key_Left);
    // The expected value is first rounded to the nearest twentieth and then lowered by one. A
    // click that gave 0.49 becomes round(9.8) / 20 = 0.5, and the key takes it to 0.45; 0.52 leads
    // to 0.45 too.
    EXPECT_NEAR(canvas().layers().layers[0].properties.opacity, std::round(half * 20) / 20 - 0.05, 1e-9);

    struct Mode { const char* name; BlendMode mode; };
    // "Normal" comes last so that it is a real change from "Overlay" and can be expected to add an
    // element like the others.
    for (const Mode m : {Mode{"Multiply", BlendMode::multiply}, Mode{"Screen", BlendMode::screen}, Mode{"Overlay", BlendMode::overlay},
                         Mode{"Normal", BlendMode::normal}}) {
        recorded = canvas().data().elements.size();
        QWidget* picker = control("Blend mode");
        ASSERT_NE(picker, nullptr);
        QWidget* segment = person::named(picker, m.name);
        ASSERT_NE(segment, nullptr) << m.name;
        person::click(segment);
        EXPECT_EQ(canvas().layers().layers[0].properties.blend, m.mode) << m.name;
        EXPECT_EQ(canvas().data().elements.size(), recorded + 1) << m.name;
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(segment)->isChecked()) << m.name;
    }
}

TEST_F(LayersPanelTest, TheRenameAlertRefusesABlankName) {
    open(false);
    ASSERT_NE(openPanel(), nullptr);
    clickControl("Rename layer");
    UIAlertController* alert = nullptr;
    // The alert is presented by the panel, not by the drawing screen, so it is looked for on
    // panel(). The lambda keeps the pointer for the checks that follow.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        alert = qobject_cast<UIAlertController*>(panel()->presentedViewController());
        return alert && alert->isViewLoaded() && alert->view()->isVisible();
    }, 2000));
    QTest::qWait(200);
    QLineEdit* field = alert->textField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "Layer 1");
    EXPECT_EQ(field->accessibleName(), "Layer name");
    // The keys below are sent to the window, so they reach the field only if it has the focus.
    EXPECT_TRUE(field->hasFocus());
    QAbstractButton* rename = alert->buttonForAction("Rename");
    ASSERT_NE(rename, nullptr);
    // One pass leaves the field empty and the other fills it with spaces, since a name of nothing
    // but spaces counts as blank too. Each pass clears the field first, so the second does not add
    // to the first.
    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Backspace);
        person::typeKeys(window.get(), blank);
        EXPECT_FALSE(rename->isEnabled()) << "blank: '" << blank.toStdString() << "'";
        // Return would confirm the alert, so a disabled button alone is not proof enough. The same
        // alert must still be up and the name unchanged.
        key(Qt::Key_Return);
        EXPECT_EQ(panel()->presentedViewController(), alert) << "Return keeps a blank name out";
        EXPECT_EQ(stack(), QStringList{"Layer 1"});
    }
    // The field still holds the spaces of the last pass. Selecting everything makes the typed name
    // replace them.
    key(Qt::Key_A, Qt::ControlModifier);
    person::typeKeys(window.get(), "Ink");
    EXPECT_TRUE(rename->isEnabled());
    key(Qt::Key_Return);
    // Waits for the alert to go while the panel stays, as the checks after it need the panel's
    // rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel() && !panel()->presentedViewController(); }, 2000));
    EXPECT_EQ(stack(), QStringList{"Ink"});
    EXPECT_TRUE(panelFollows());
    ASSERT_NE(control("Hide Ink"), nullptr);
}

TEST_F(LayersPanelTest, AddLayerIsDisabledAndSaysWhyWhenNoMoreLayersFit) {
    open(true);
    const PaperSize paper = canvas().paperSize();
    // Four bytes a pixel, multiplied in 64 bits so that a large paper does not overflow. The
    // source below reports two and a half layers: a paper of 100 by 100 takes 40000 bytes a layer,
    // and 100000 hold two layers (80000) but not three (120000). The source is set before the
    // panel opens, so the panel starts out under the limit.
    const uint64_t oneLayer = uint64_t(paper.width) * uint64_t(paper.height) * 4;
    // Room for two layers, not three.
    setAvailableMemorySource([oneLayer] { return std::optional<uint64_t>(oneLayer * 5 / 2); });
    ASSERT_NE(openPanel(), nullptr);
    clickControl("Add layer");
    ASSERT_EQ(stack().size(), 2);
    QWidget* add = control("Add layer");
    EXPECT_FALSE(add->isEnabled());
    // The count in the text is that of the stack with the new layer, 2 + 1 = 3. The rest of the
    // sentence depends on the paper, so just its start is compared.
    EXPECT_TRUE(add->toolTip().startsWith("No more layers fit: 3 layers of")) << add->toolTip().toStdString();
    // A duplicate needs as much room as a new layer, so both are refused together.
    EXPECT_FALSE(control("Duplicate layer")->isEnabled());
    // The key says it too, in an alert; nothing is added.
    key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<UIAlertController*>(panel()->presentedViewController()) != nullptr; }, 2000));
    auto* alert = qobject_cast<UIAlertController*>(panel()->presentedViewController());
    EXPECT_TRUE(alert->message().startsWith("No more layers fit")) << alert->message().toStdString();
    EXPECT_EQ(stack().size(), 2);
    // And the count the engine takes.
    EXPECT_FALSE(roomForAnotherLayer(kMostLayers, {64, 64}).fits);
    // The reason must be the limit on the count and not the memory, though the memory source set
    // above is still in force.
    EXPECT_EQ(roomForAnotherLayer(kMostLayers, {64, 64}).why, "A drawing holds at most 1000 layers.");
    // With no figure for the memory, 999 layers still take one more, which places the limit at
    // exactly 1000.
    setAvailableMemorySource([] { return std::optional<uint64_t>(); });
    EXPECT_TRUE(roomForAnotherLayer(kMostLayers - 1, {64, 64}).fits);
}

TEST_F(LayersPanelTest, TheShortcutsSheetListsTheKeysAndCtrlShiftNAddsALayerAnywhere) {
    open(false);
    bool layers = false, add = false;
    // Each flag stays true once an entry has matched, so the order of the table does not matter.
    // The second shortcut is compared in its native spelling, because Qt writes modifiers
    // differently on different platforms.
    for (const auto& entry : view()->keyTable()) {
        layers = layers || (entry.keys == "L" && entry.what == "Layers");
        add = add || (entry.keys == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N).toString(QKeySequence::NativeText) && entry.what == "Add layer");
    }
    EXPECT_TRUE(layers);
    EXPECT_TRUE(add);
    // First with no panel open, then over the panel: the same key must add one layer in either
    // case.
    key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(stack(), (QStringList{"Layer 1", "Layer 2"}));
    ASSERT_NE(openPanel(), nullptr);
    key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(stack(), (QStringList{"Layer 1", "Layer 2", "Layer 3"}));
    EXPECT_TRUE(panelFollows()) << "over the panel too";
}

TEST_F(LayersPanelTest, TwentyLayersShowAtOnceAndTheRowsGetTheirPictures) {
    open(true);
    // Starts at 1 because the drawing already has a layer; nineteen more make twenty. The last one
    // added is current, so the stroke lands on the top layer, whose row is the first.
    for (int i = 1; i < 20; ++i) ASSERT_TRUE(canvas().addLayer());
    paint();
    // Clicked directly and not through openPanel(), whose waiting would hide a panel that appears
    // late.
    person::click(view()->btnLayers);
    ASSERT_NE(panel(), nullptr) << "shown at the click, not later";
    EXPECT_EQ(panel()->rootView()->list->rows().size(), 20u);
    EXPECT_TRUE(panelFollows());
    // The current layer's row scrolled into sight.
    auto* current = panel()->rootView()->list->rows().front();
    EXPECT_FALSE(person::visibleRegion(current).isEmpty());
    // Pictures are made at idle; a change of order makes none again.
    LayerPictures* pictures = panel()->layerPictures();
    ASSERT_NE(pictures, nullptr);
    // Makes the waiting pictures at once, so the test does not depend on when the application
    // falls idle.
    pictures->refreshNow();
    EXPECT_FALSE(panel()->rootView()->model().rows.front().picture.isNull()) << "the painted layer's picture";
    // The running count of pictures drawn. It is compared after a second refreshNow(), which would
    // draw any picture the move had made stale; the first row's picture must simply turn up in row
    // 1.
    const int made = pictures->made();
    clickControl("Move layer down");
    pictures->refreshNow();
    EXPECT_EQ(pictures->made(), made) << "moving a layer draws no picture again";
    EXPECT_FALSE(panel()->rootView()->model().rows[1].picture.isNull());
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
    paint();
    // The pictures object was taken from the panel and is used here after the panel has closed, so
    // it has to outlive the panel. The stroke went to one layer, so of twenty pictures one is
    // drawn again.
    pictures->refreshNow();
    EXPECT_EQ(pictures->made(), made + 1) << "a stroke draws only its layer's picture again";
}


TEST_F(LayersPanelTest, TheEyedropperPicksTheColourAsSeenThroughEveryVisibleLayer) {
    open(true);
    // A broad brush, so that the point sampled further down is well covered by both strokes.
    view()->setBrushSize(40);
    view()->setBrushColour(platform::Color{0, 0, 1, 1});
    paint();  // blue on Layer 1
    ASSERT_TRUE(canvas().addLayer());
    view()->setBrushColour(platform::Color{1, 1, 0, 1});
    paint();  // yellow over it on Layer 2, in multiply at half opacity
    // Blend mode and opacity go to the current layer, which addLayer() made "Layer 2"; the blue
    // layer keeps its defaults.
    ASSERT_TRUE(canvas().setLayerBlendMode(BlendMode::multiply));
    ASSERT_TRUE(canvas().setLayerOpacity(0.5));
    QWidget* surface = view()->drawingArea->viewport();
    const QPoint at(surface->width() / 2, surface->height() / 2 + 20);
    // What a person sees there: the screen's composite over the paper.
    const auto snapshot = canvas().snapshot();
    ASSERT_TRUE(snapshot);
    // The click is given in the viewport's pixels, the snapshot is read in canvas coordinates.
    // Both must mean the same spot or the two colours could differ for no good reason.
    const QPointF point = view()->drawingArea->canvasPoint(at);
    const auto seen = sketchpad::seenColour(*snapshot, point);
    ASSERT_TRUE(seen);
    // Where both strokes cover fully, yellow multiplied with blue gives black, and half of that
    // over the blue leaves a blue of about 128. Bare white paper or untouched blue would give 255.
    EXPECT_LT(seen->blue(), 250) << "the blue below shows through";
    // Starts empty so that a click which picks nothing can be told from one that picks black.
    std::optional<QColor> picked;
    QObject::connect(view()->drawingArea, &DrawingArea::colourPicked, view(), [&](const QColor& colour) { picked = colour; });
    key(Qt::Key_I);
    person::clickAt(surface, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picked.has_value(); }, 2000));
    EXPECT_EQ(picked->rgb(), seen->rgb()) << "picked " << picked->name().toStdString() << ", seen " << seen->name().toStdString();
    EXPECT_NE(picked->rgb(), QColor(255, 255, 0).rgb()) << "not the top layer's own colour";
}

TEST_F(LayersPanelTest, UndoOfAnOpacityChangeShowsTheLayerAsItWas) {
    open(true);
    ASSERT_TRUE(canvas().addLayer());
    view()->setBrushSize(30);
    paint();
    // The picture at full opacity, which the screen must match again, pixel for pixel, after the
    // undo.
    const QImage painted = pixels();
    ASSERT_NE(openPanel(), nullptr);
    auto* fader = qobject_cast<LiveFaderView*>(control("Layer opacity"));
    ASSERT_NE(fader, nullptr);
    person::clickAt(fader, QPoint(fader->width() / 4, fader->height() / 2));
    EXPECT_NEAR(canvas().layers().layers[1].properties.opacity, 0.25, 0.03);
    EXPECT_NE(pixels(), painted) << "the layer shows faint";
    // The top bar's own undo button is used this time, so the panel is closed before it is
    // clicked.
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->presentedViewController() == nullptr; }, 2000));
    person::click(view()->btnUndo);
    EXPECT_DOUBLE_EQ(canvas().layers().layers[1].properties.opacity, 1);
    EXPECT_EQ(pixels(), painted) << "the screen shows the layer whole again";
    EXPECT_EQ(replayed(), painted);
}

// The pictures in docs/screens/: the panel over a drawing of three layers (one hidden, one in
// multiply at 70 %) at a phone and a tablet size, and the rename alert. Only with
// INKVALE_SCREENSHOT_DIR set.
TEST_F(LayersPanelTest, ScreenGrabs) {
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    // Skipped in ordinary runs, as it writes files and checks little beyond their being saved.
    if (folder.isEmpty()) GTEST_SKIP() << "INKVALE_SCREENSHOT_DIR is not set";
    for (const bool pad : {false, true}) {
        const QString size = pad ? "tablet" : "phone";
        open(pad);
        QWidget* surface = view()->drawingArea->viewport();
        // Draws a shallow V: y is the share of the paper's height at both ends, and the middle
        // lies 0.08 lower. With y = 0.35 the stroke dips to 0.43 halfway across.
        auto stroke = [&](QColor colour, double y) {
            view()->setBrushColour(platform::Color{colour.redF(), colour.greenF(), colour.blueF(), 1});
            person::drag(surface, {QPoint(surface->width() / 5, int(surface->height() * y)),
                                   QPoint(surface->width() / 2, int(surface->height() * (y + 0.08))),
                                   QPoint(surface->width() * 4 / 5, int(surface->height() * y))},
                         Qt::LeftButton, 10);
        };
        view()->setBrushSize(24);
        stroke(QColor(70, 90, 160), 0.35);
        // Each of these calls works on the current layer, so their order builds the scene: a layer
        // is added, named and drawn on before the next one is begun. Hiding comes while "Notes" is
        // current, and selectLayer(1) then makes "Colour" current so the panel shows its multiply
        // and 70 %.
        canvas().renameLayer("Sketch");
        canvas().addLayer();
        canvas().renameLayer("Colour");
        stroke(QColor(240, 170, 60), 0.42);
        canvas().setLayerBlendMode(BlendMode::multiply);
        canvas().setLayerOpacity(0.7);
        canvas().addLayer();
        canvas().renameLayer("Ink");
        stroke(QColor(30, 30, 30), 0.5);
        canvas().addLayer();
        canvas().renameLayer("Notes");
        stroke(QColor(200, 60, 90), 0.58);
        canvas().setLayerVisible(false);
        canvas().selectLayer(1);
        ASSERT_NE(openPanel(), nullptr);
        panel()->layerPictures()->refreshNow();
        auto save = [&](const QString& name) {
            // Gives the panel or alert time to finish appearing. The picture is then taken from
            // the screen and not from one widget, and its name is put together as in
            // "layers-phone-rename.png".
            QTest::qWait(600);
            const QImage picture = window->screen()->grabWindow(window->winId()).toImage();
            ASSERT_TRUE(picture.save(QDir(folder).filePath(QString("layers-%1%2.png").arg(size, name))));
        };
        save("");
        clickControl("Rename layer");
        save("-rename");
        key(Qt::Key_Escape);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
}  // namespace sketchpad_screen_test
