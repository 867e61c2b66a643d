// The element record: undo, redo, clear history, numbering, stamp groups and observers.
#include "CanvasData.h"
#include "Chartlet.h"
#include "EngineFixture.h"
#include "LineStrip.h"

namespace {

// An element that draws nothing and carries only a name, so a test can tell which element ended up
// in which list.
struct Mark final : CanvasElement {
    explicit Mark(std::string name) : name(std::move(name)) {}
    void draw(RenderTarget*) override {}
    std::string name;
};

// Writes every event down as text in arrival order. Finished elements add their index, so a
// comparison of the log checks the numbering as well.
class Recorder final : public DataObserver {
public:
    std::vector<std::string> events;
    void lineStripBegan(LineStrip&, CanvasData&) override { events.push_back("began"); }
    void elementFinished(CanvasElement& e, CanvasData&) override { events.push_back("finished " + std::to_string(e.index)); }
    void dataCleared(CanvasData&) override { events.push_back("cleared"); }
    void dataUndone(CanvasData&) override { events.push_back("undone"); }
    void dataRedone(CanvasData&) override { events.push_back("redone"); }
    // Compares addresses, because the observer must be given two distinct records: the one going
    // away and the one taking over.
    void dataReplaced(CanvasData& old, CanvasData& replacement) override {
        events.push_back(&old != &replacement ? "replaced" : "replaced with itself");
    }
};

// Draws element `name` as a stroke would: open, then close.
void draw(CanvasData& data, const std::string& name) {
    // An element is open while it sits in currentElement. Closing it gives it its index and moves
    // it into the list.
    data.currentElement = std::make_shared<Mark>(name);
    data.closeCurrentElement();
}

// Spells a list as one mark per element, oldest first, with "|" for a recorded clear and "?" for
// any other type. "C|B" is thus C, a clear, then B.
std::string names(const std::vector<CanvasData::Element>& elements) {
    std::string out;
    for (auto& element : elements) {
        if (auto* mark = dynamic_cast<Mark*>(element.get())) out += mark->name;
        else if (dynamic_cast<ClearAction*>(element.get())) out += "|";
        else out += "?";
    }
    return out;
}

TEST(CanvasData, UndoAndRedoMoveTheNewestElement) {
    CanvasData data;
    draw(data, "A");
    draw(data, "B");
    EXPECT_TRUE(data.undo());
    EXPECT_EQ(names(data.elements), "A");
    // The redo list grows at its back and redo takes from the back, so the element undone last
    // returns first.
    EXPECT_EQ(names(data.undoArray), "B");
    EXPECT_TRUE(data.redo());
    EXPECT_EQ(names(data.elements), "AB");
    EXPECT_TRUE(data.undoArray.empty());
    EXPECT_FALSE(data.redo());
}

TEST(CanvasData, ANewElementEmptiesTheRedoList) {
    CanvasData data;
    draw(data, "A");
    data.undo();
    // Closing C drops A from the redo list. Otherwise a redo could put A after C, an order that
    // was never drawn.
    draw(data, "C");
    EXPECT_FALSE(data.redo());
    EXPECT_EQ(names(data.elements), "C");
}

TEST(CanvasData, UndoWalksBackThroughAClearAndRedoWalksForward) {
    CanvasData data;
    draw(data, "A");
    draw(data, "B");
    data.recordClear();
    draw(data, "C");

    // Each row is the visible list and the redo list after one more undo. The first undo takes C.
    // The list is then empty, so the second takes back the clear itself, which restores A and B
    // together and leaves "|" in the redo list. The last two remove B and A.
    const char* afterEachUndo[][2] = {{"", "C"}, {"AB", "C|"}, {"A", "C|B"}, {"", "C|BA"}};
    for (auto& [elements, redo] : afterEachUndo) {
        EXPECT_TRUE(data.undo());
        EXPECT_EQ(names(data.elements), elements);
        EXPECT_EQ(names(data.undoArray), redo);
    }
    EXPECT_FALSE(data.undo());

    EXPECT_TRUE(data.redo());
    EXPECT_TRUE(data.redo());
    EXPECT_EQ(names(data.elements), "AB");
    EXPECT_TRUE(data.redo());  // the clear again
    EXPECT_TRUE(data.elements.empty());
    // Redoing the clear moves the visible elements back into clearedElements as one batch, ready
    // for another undo.
    ASSERT_EQ(data.clearedElements.size(), 1u);
    EXPECT_EQ(names(data.clearedElements[0]), "AB");
    EXPECT_TRUE(data.redo());
    EXPECT_EQ(names(data.elements), "C");
    EXPECT_FALSE(data.redo());
}

TEST(CanvasData, TwoClearsUndoNewestFirst) {
    CanvasData data;
    draw(data, "A");
    data.recordClear();
    draw(data, "B");
    data.recordClear();
    // Each clear keeps its own batch, here A and then B. The newest batch returns first, and its
    // elements must be undone before the older clear can be reached.
    const char* afterEachUndo[][2] = {{"B", "|"}, {"", "|B"}, {"A", "|B|"}, {"", "|B|A"}};
    for (auto& [elements, redo] : afterEachUndo) {
        SCOPED_TRACE(redo);
        EXPECT_TRUE(data.undo());
        EXPECT_EQ(names(data.elements), elements);
        EXPECT_EQ(names(data.undoArray), redo);
    }
    EXPECT_FALSE(data.undo());
}

TEST(CanvasData, AClearEmptiesTheRedoList) {
    CanvasData data;
    draw(data, "A");
    draw(data, "B");
    ASSERT_TRUE(data.undo());
    // After the undo B waits in the redo list. A clear is a new action like a stroke, so B is
    // dropped and only A goes into the cleared batch.
    data.recordClear();
    EXPECT_FALSE(data.canRedo());
    EXPECT_FALSE(data.redo());
    EXPECT_TRUE(data.elements.empty());
}

TEST(CanvasData, AClearOfNothingCannotBeUndone) {
    CanvasData data;
    // With no elements to put away, no batch is stored. An empty batch would give undo a step that
    // changes nothing.
    data.recordClear();
    EXPECT_TRUE(data.clearedElements.empty());
    EXPECT_FALSE(data.canUndo());
    EXPECT_FALSE(data.undo());
}

// A new index is the last listed element's plus one, or 1 in an empty list. After B is undone the
// last is A with 1, so C gets 2; after the clear D starts again at 1.
TEST(CanvasData, IndicesCountFromTheLastClosedElement) {
    CanvasData data;
    draw(data, "A");
    draw(data, "B");
    EXPECT_EQ(data.elements[0]->index, 1);
    EXPECT_EQ(data.elements[1]->index, 2);
    data.undo();
    draw(data, "C");
    EXPECT_EQ(data.elements[1]->index, 2);
    data.recordClear();
    draw(data, "D");
    EXPECT_EQ(data.elements[0]->index, 1);
}

TEST(CanvasData, AnOpenElementBlocksRedoAndIsClosedByUndo) {
    CanvasData data;
    draw(data, "A");
    data.undo();
    data.currentElement = std::make_shared<Mark>("B");
    // A is waiting in the redo list, but redo refuses while B is open.
    EXPECT_FALSE(data.redo());
    EXPECT_TRUE(data.undo());  // closes B, then takes it back
    EXPECT_EQ(names(data.elements), "");
    // A is missing here because closing B emptied the redo list before B itself was moved into it.
    EXPECT_EQ(names(data.undoArray), "B");
    EXPECT_TRUE(data.canRedo());
}

TEST(CanvasData, ObserversAndHandlersHearEveryChangeInOrder) {
    CanvasData data;
    auto recorder = std::make_shared<Recorder>();
    data.addDataObserver(recorder);
    int undos = 0, redos = 0, finishes = 0;
    // Each registration returns the record, so handlers can be chained.
    data.onUndo([&](CanvasData&) { ++undos; }).onRedo([&](CanvasData&) { ++redos; }).onElementFinish([&](CanvasData&) {
        ++finishes;
    });
    draw(data, "A");
    data.recordClear();
    data.undo();
    data.redo();
    data.recordClear();  // nothing left to clear: no event
    // Undoing and redoing a clear reports "undone" and "redone" only. The redo does not send
    // "cleared" a second time, and neither step counts as a finished element.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"finished 1", "cleared", "undone", "redone"}));
    EXPECT_EQ(undos, 1);
    EXPECT_EQ(redos, 1);
    EXPECT_EQ(finishes, 1);
}

// The pool does not keep its observers alive, and a registration is not checked for duplicates:
// one registered twice hears each event twice.
TEST(ObserverPools, DeliverInOrderOncePerRegistrationAndSkipTheReleased) {
    CanvasData data;
    auto first = std::make_shared<Recorder>(), second = std::make_shared<Recorder>();
    data.addDataObserver(first);
    data.addDataObserver(second);
    data.addDataObserver(first);
    draw(data, "A");
    EXPECT_EQ(first->events.size(), 2u);
    EXPECT_EQ(second->events.size(), 1u);

    second.reset();
    draw(data, "B");
    EXPECT_EQ(first->events.size(), 4u);
    EXPECT_EQ(data.observers->boxes.size(), 3u);  // the dead box stays until the next registration
    data.addDataObserver(std::make_shared<Recorder>());
    // Registering first removes the dead box and then adds the new one: 3 − 1 + 1 = 3.
    EXPECT_EQ(data.observers->boxes.size(), 3u);
}

// These tests need a canvas because strokes and stamps refer to its brushes and textures.
class StrokeDataTest : public EngineTest {};

TEST_F(StrokeDataTest, StrokesExtendWithTheSameBrushAndSplitOnAnother) {
    auto canvas = makeCanvas();
    CanvasData& data = canvas->data();
    auto recorder = std::make_shared<Recorder>();
    data.addDataObserver(recorder);
    auto pen = canvas->defaultBrush();
    auto other = canvas->registerBrush<Brush>(std::string("other"), std::optional<std::string>());
    MLLine a;
    a.end = {10, 0};

    // An empty batch of lines opens no strip, so observers are not told of a stroke that has no
    // content.
    data.addLines({}, pen);
    EXPECT_FALSE(data.currentElement);
    data.addLines({a}, pen);
    data.addLines({a}, pen);
    auto* strip = dynamic_cast<LineStrip*>(data.currentElement.get());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->lines.size(), 2u);
    EXPECT_EQ(strip->brushName, std::optional<std::string>("penmark.default"));
    // Another brush closes the open strip and begins a new one. The list therefore holds one
    // element while the second strip is still open.
    data.addLines({a}, other);
    EXPECT_EQ(data.elements.size(), 1u);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"began", "finished 1", "began"}));
}

TEST_F(StrokeDataTest, BrushesWithTheSameNameMakeSeparateStrips) {
    auto canvas = makeCanvas();
    CanvasData& data = canvas->data();
    auto first = canvas->registerBrush<Brush>(std::string("ink"), std::optional<std::string>());
    auto second = canvas->registerBrush<Brush>(std::string("ink"), std::optional<std::string>());
    MLLine a;
    a.end = {10, 0};
    data.addLines({a}, first);
    // The brush object decides whether a strip goes on, not its name. Joining by name would draw
    // the second brush's line with the first.
    data.addLines({a}, second);
    data.closeCurrentElement();
    ASSERT_EQ(data.elements.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        auto* strip = dynamic_cast<LineStrip*>(data.elements[i].get());
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->lines.size(), 1u);
        // The strip holds its brush weakly, so it must be locked before comparing.
        EXPECT_EQ(strip->brush.lock(), i == 0 ? first : second);
    }
}

TEST_F(StrokeDataTest, GroupedStampsCloseAsOneElementAndUndoTogether) {
    auto canvas = makeCanvas();
    CanvasData& data = canvas->data();
    // The last argument asks for grouping. The three stamps gather in one open group, which enters
    // the list only when it is closed.
    for (int i = 0; i < 3; ++i)
        data.addChartlet(std::make_shared<Chartlet>("t", CGPoint{double(i), 0}, CGSize{1, 1}, 0.0, canvas), true);
    data.closeCurrentElement();
    ASSERT_EQ(data.elements.size(), 1u);
    auto* group = dynamic_cast<ElementGroup<Chartlet>*>(data.elements[0].get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->elements.size(), 3u);
    EXPECT_TRUE(data.undo());
    EXPECT_TRUE(data.elements.empty());
}

TEST_F(StrokeDataTest, AStampNeverDropsAnOpenStroke) {
    auto canvas = makeCanvas();
    CanvasData& data = canvas->data();
    MLLine a;
    a.end = {10, 0};
    data.addLines({a}, canvas->defaultBrush());
    // Nothing closes the stroke explicitly. An ungrouped stamp does so first and then goes into
    // the list behind it, which keeps the drawing order.
    data.addChartlet(std::make_shared<Chartlet>("t", CGPoint{}, CGSize{1, 1}, 0.0, canvas), false);
    ASSERT_EQ(data.elements.size(), 2u);
    EXPECT_NE(dynamic_cast<LineStrip*>(data.elements[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<Chartlet*>(data.elements[1].get()), nullptr);
}

TEST_F(StrokeDataTest, ResettingKeepsTheObserverPool) {
    auto canvas = makeCanvas();
    auto recorder = std::make_shared<Recorder>();
    canvas->data().addDataObserver(recorder);
    // The pool is remembered before the reset because resetData swaps in a new CanvasData. Handing
    // the same pool over is what lets the recorder hear the next stroke, numbered from 1 again.
    auto pool = canvas->data().observers;
    stroke(*canvas, {{10, 10}, {20, 20}, {30, 10}});
    canvas->resetData(true);
    EXPECT_EQ(canvas->data().observers, pool);
    EXPECT_TRUE(canvas->data().elements.empty());
    EXPECT_EQ(recorder->events.back(), "replaced");
    stroke(*canvas, {{10, 10}, {20, 20}, {30, 10}});
    EXPECT_EQ(recorder->events.back(), "finished 1");
}

}  // namespace
