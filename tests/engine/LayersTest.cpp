// The layer stack as the record leaves it: each operation's effect on the stack, the current
// layer through undo and redo, clears that keep the stack, layers brought in as one step.
#include "Chartlet.h"
#include "EngineFixture.h"
#include "Layers.h"
#include "LineStrip.h"

namespace {

// "name@opacity" per layer, bottom first, "*" on the current one, "-" before a hidden one,
// and the blend mode when not normal.
std::string describe(Canvas& canvas) {
    const LayerStack stack = canvas.layers();
    std::string out;
    for (size_t i = 0; i < stack.layers.size(); ++i) {
        const LayerProperties& layer = stack.layers[i].properties;
        if (!out.empty()) out += " ";
        // The index is compared as an int, the type the canvas gives its current layer in.
        if (int(i) == canvas.currentLayerIndex()) out += "*";
        if (!layer.visible) out += "-";
        out += layer.name;
        // Rounding matters because a product can fall just below the whole number: 0.29 × 100 is
        // slightly under 29 and would be cut to 28.
        if (layer.opacity != 1) out += "@" + std::to_string(int(std::lround(layer.opacity * 100)));
        if (layer.blend != BlendMode::normal) out += std::string(":") + blendModeName(layer.blend);
    }
    return out;
}

// How many items each layer shows, bottom first.
std::string itemCounts(Canvas& canvas) {
    std::string out;
    // The counts are joined without a separator, so "210" means 2, 1 and 0. This reads clearly
    // only while each layer has fewer than ten items.
    for (const auto& layer : canvas.layers().layers) out += std::to_string(layer.items.size());
    return out;
}

// Gives each test a fresh canvas with one layer. The stroke helper adds exactly one item to
// whichever layer is current, which is what the item counts rely on.
class Layers : public EngineTest {
protected:
    std::shared_ptr<Canvas> canvas;
    void SetUp() override {
        EngineTest::SetUp();
        canvas = makeCanvas(40, 30);
    }
    void paint() { stroke(*canvas, {{5, 5}, {20, 10}}); }
};

TEST_F(Layers, ADrawingStartsWithOnePlainLayer) {
    EXPECT_EQ(describe(*canvas), "*Layer 1");
    paint();
    // Painting alone keeps the stack plain; a second layer ends that, even an empty one.
    EXPECT_TRUE(canvas->layers().plain);
    EXPECT_TRUE(canvas->renameLayer("Ink"));
    EXPECT_TRUE(canvas->layers().plain) << "a rename changes nothing that shows";
    EXPECT_TRUE(canvas->addLayer());
    EXPECT_FALSE(canvas->layers().plain);
}

// Each operation on the stack "Layer 1, *Layer 2" (Layer 2 painted once, Layer 1 twice), its
// result, and that undo gives back the stack before and redo the stack after, exactly.
TEST_F(Layers, EachOperationIsOneStepThatUndoAndRedoTakeBackExactly) {
    struct Case {
        const char* name;
        std::function<bool(Canvas&)> op;
        const char* after;
        const char* itemsAfter;
    };
    // Deleting makes the layer below current, and a moved layer stays current and takes its items
    // along, turning "21" into "12". Merging gives "3": the lower layer's two strokes plus one
    // item that stands for the whole merged layer.
    const Case cases[] = {
        {"add", [](Canvas& c) { return c.addLayer(); }, "Layer 1 Layer 2 *Layer 3", "210"},
        {"delete", [](Canvas& c) { return c.deleteLayer(); }, "*Layer 1", "2"},
        {"duplicate", [](Canvas& c) { return c.duplicateLayer(); }, "Layer 1 Layer 2 *Layer 2 copy", "211"},
        {"move", [](Canvas& c) { return c.moveLayer(0); }, "*Layer 2 Layer 1", "12"},
        {"merge down", [](Canvas& c) { return c.mergeLayerDown(); }, "*Layer 1", "3"},
        {"hide", [](Canvas& c) { return c.setLayerVisible(false); }, "Layer 1 *-Layer 2", "21"},
        {"opacity", [](Canvas& c) { return c.setLayerOpacity(0.25); }, "Layer 1 *Layer 2@25", "21"},
        {"blend", [](Canvas& c) { return c.setLayerBlendMode(BlendMode::multiply); }, "Layer 1 *Layer 2:multiply", "21"},
        {"rename", [](Canvas& c) { return c.renameLayer("Ink & <wash>"); }, "Layer 1 *Ink & <wash>", "21"},
        {"clear layer", [](Canvas& c) { return c.clearLayer(); }, "Layer 1 *Layer 2", "20"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        canvas = makeCanvas(40, 30);
        paint();
        paint();
        ASSERT_TRUE(canvas->addLayer());
        paint();
        const std::string before = describe(*canvas);
        ASSERT_EQ(before, "Layer 1 *Layer 2");
        // Counted after the setup, so that only the operation under test can add to it.
        const size_t elements = canvas->data().elements.size();
        ASSERT_TRUE(test.op(*canvas));
        EXPECT_EQ(describe(*canvas), test.after);
        EXPECT_EQ(itemCounts(*canvas), test.itemsAfter);
        // The record grows by one even when a layer is deleted or cleared: the operation is added
        // as an element and nothing before it is removed.
        EXPECT_EQ(canvas->data().elements.size(), elements + 1) << "one step";
        ASSERT_TRUE(canvas->undo());
        EXPECT_EQ(describe(*canvas), before);
        EXPECT_EQ(itemCounts(*canvas), "21");
        ASSERT_TRUE(canvas->redo());
        EXPECT_EQ(describe(*canvas), test.after);
        EXPECT_EQ(itemCounts(*canvas), test.itemsAfter);
    }
}

TEST_F(Layers, WhatCannotBeDoneIsRefusedAndRecordsNothing) {
    const size_t elements = canvas->data().elements.size();
    EXPECT_FALSE(canvas->deleteLayer()) << "the only layer";
    EXPECT_FALSE(canvas->mergeLayerDown()) << "the bottom layer";
    // With one layer the only valid index is 0, so 1 and -1 fall just outside on either side.
    EXPECT_FALSE(canvas->moveLayer(1));
    EXPECT_FALSE(canvas->moveLayer(-1));
    EXPECT_FALSE(canvas->setLayerOpacity(1.5));
    EXPECT_FALSE(canvas->renameLayer(" \t "));
    EXPECT_FALSE(canvas->selectLayer(1));
    // A refused call must leave no element behind, or undo would have a step that changes nothing.
    EXPECT_EQ(canvas->data().elements.size(), elements);
    EXPECT_EQ(describe(*canvas), "*Layer 1");
}

TEST_F(Layers, StrokesAndStampsGoToTheCurrentLayer) {
    paint();
    canvas->addLayer();
    paint();
    // No texture named "none" is made in this test, yet the stamp still counts as an item of the
    // layer.
    canvas->placeChartlet({10, 10}, {4, 4}, "none", 0, false);
    canvas->selectLayer(0);
    paint();
    EXPECT_EQ(itemCounts(*canvas), "22");
    const LayerStack stack = canvas->layers();
    // Items keep the order they were made in: the upper layer's stroke is item 0 and the stamp
    // item 1.
    EXPECT_TRUE(dynamic_cast<Chartlet*>(stack.layers[1].items[1].element.get()));
}

TEST_F(Layers, UndoAndRedoGiveBackTheCurrentLayerTheOperationFoundOrLeft) {
    canvas->addLayer();       // Layer 2, current
    canvas->addLayer();       // Layer 3, current
    canvas->selectLayer(0);   // Layer 1
    canvas->deleteLayer();    // Layer 1 gone: the one above it is current
    EXPECT_EQ(describe(*canvas), "*Layer 2 Layer 3");
    canvas->selectLayer(1);
    // The selection just before is not a step, so this takes back the delete. The current layer
    // becomes the one the delete found, not the one selected since.
    canvas->undo();
    EXPECT_EQ(describe(*canvas), "*Layer 1 Layer 2 Layer 3") << "the layer deleted was current";
    canvas->redo();
    EXPECT_EQ(describe(*canvas), "*Layer 2 Layer 3");
    // The first of these two undoes the delete again. The second removes Layer 3 and returns to
    // Layer 2, which was current when Layer 3 was added, although Layer 1 was selected later.
    canvas->undo();
    canvas->undo();  // the third layer's add
    EXPECT_EQ(describe(*canvas), "Layer 1 *Layer 2");
}

TEST_F(Layers, AClearEmptiesEveryLayerAndKeepsTheStack) {
    paint();
    canvas->addLayer();
    canvas->setLayerOpacity(0.5);
    paint();
    canvas->clear(true);
    EXPECT_EQ(describe(*canvas), "Layer 1 *Layer 2@50");
    EXPECT_EQ(itemCounts(*canvas), "00");
    paint();
    EXPECT_EQ(itemCounts(*canvas), "01");
    // This first undo takes back the stroke made after the clear, so only the next one reaches the
    // clear itself.
    canvas->undo();
    canvas->undo();  // the clear
    EXPECT_EQ(itemCounts(*canvas), "11");
    // Redo repeats just the clear, leaving the later stroke undone; the layers are empty but keep
    // their names and opacity.
    canvas->redo();
    EXPECT_EQ(describe(*canvas), "Layer 1 *Layer 2@50");
    EXPECT_EQ(itemCounts(*canvas), "00");
    canvas->undo();  // the clear again
    canvas->undo();  // the stroke on Layer 2
    canvas->undo();  // its opacity
    EXPECT_EQ(describe(*canvas), "Layer 1 *Layer 2");
}

TEST_F(Layers, MergeDownKeepsWhatEachLayerShowed) {
    paint();
    canvas->setLayerOpacity(0.5);
    canvas->addLayer();
    canvas->setLayerBlendMode(BlendMode::screen);
    canvas->setLayerOpacity(0.75);
    paint();
    canvas->mergeLayerDown();
    const LayerStack stack = canvas->layers();
    ASSERT_EQ(stack.layers.size(), 1u);
    const LayerState& merged = stack.layers[0];
    EXPECT_EQ(merged.properties.opacity, 1) << "the lower layer's opacity went into its pixels";
    // The lower layer's own stroke comes first and the merge follows it, so the merge applies to
    // what was painted before.
    ASSERT_EQ(merged.items.size(), 2u);
    const LayerItem& merge = merged.items[1];
    ASSERT_TRUE(merge.isMerge());
    // The merge item holds the lower layer's old opacity of 0.5 as keep, beside the upper layer's
    // own 0.75 and screen mode. The merged layer's opacity can then return to 1 without losing
    // either value.
    EXPECT_EQ(merge.keep, 0.5);
    EXPECT_EQ(merge.opacity, 0.75);
    EXPECT_EQ(merge.blend, BlendMode::screen);
    // The upper layer's single stroke lives on inside the merge item.
    EXPECT_EQ(merge.merged->size(), 1u);
}

TEST_F(Layers, LayersBroughtInWholeAreOneStepAboveTheCurrentLayer) {
    canvas->addLayer();  // Layer 2 on top
    canvas->selectLayer(0);
    // The list runs from the top down: the first entry ends up above the second, and both go
    // between Layer 1 and Layer 2.
    std::vector<Canvas::NewLayer> brought(2);
    brought[0].properties.name = "Top";
    brought[0].properties.visible = false;
    brought[0].content.push_back(std::make_shared<Chartlet>("t", CGPoint{5, 5}, CGSize{2, 2}, 0.0, canvas));
    brought[1].properties.name = "Under";
    brought[1].properties.opacity = 0.5;
    brought[1].properties.blend = BlendMode::overlay;
    ASSERT_TRUE(canvas->addLayers(std::move(brought)));
    // The topmost layer brought in becomes current, even though it is hidden.
    EXPECT_EQ(describe(*canvas), "Layer 1 Under@50:overlay *-Top Layer 2");
    EXPECT_EQ(itemCounts(*canvas), "0010");
    // One undo removes both layers and makes Layer 1 current again, as it was before they came in.
    canvas->undo();
    EXPECT_EQ(describe(*canvas), "*Layer 1 Layer 2");
    canvas->redo();
    EXPECT_EQ(describe(*canvas), "Layer 1 Under@50:overlay *-Top Layer 2");
}

}  // namespace
