#pragma once
// Layers: a drawing is a stack of layers, each holding its own strokes and stamps,
// composited bottom first. The stack is part of the record: every layer operation is an
// element of its own (LayerOp) that draws nothing, so undo and redo take it back like a
// stroke, and the stack as it stands is folded from the record whenever it is needed
// (foldLayers). Pixels of layers are caches of the record like every other picture.
#include "CanvasElement.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CanvasData;

// How a layer's colours combine with what lies below it: the separable modes of W3C
// Compositing and Blending Level 1.
enum class BlendMode { normal, multiply, screen, overlay };
// "normal", "multiply", "screen", "overlay".
const char* blendModeName(BlendMode mode);
std::optional<BlendMode> blendModeNamed(std::string_view name);

struct LayerProperties {
    LayerID id = 1;
    std::string name = "Layer 1";
    double opacity = 1;  // 0 to 1
    bool visible = true;
    BlendMode blend = BlendMode::normal;

    // The name a new layer of this id gets.
    static std::string defaultName(LayerID id) { return "Layer " + std::to_string(id); }
    friend bool operator==(const LayerProperties&, const LayerProperties&) = default;
};

// The stack without its content: what a record's elements start from (one layer, "Layer 1",
// for a drawing that never had another) and what a clear leaves.
struct LayerBase {
    std::vector<LayerProperties> layers{LayerProperties{}};  // bottom first, never empty
    LayerID nextID = 2;                                      // the id the next new layer takes

    friend bool operator==(const LayerBase&, const LayerBase&) = default;
};

// A recorded change of the stack. `currentBefore` and `currentAfter` are the current layer
// before and after it: undo and redo make them current again. It draws nothing itself.
class LayerChange : public CanvasElement {
public:
    LayerID currentBefore = 1, currentAfter = 1;
    void draw(RenderTarget*) override {}
};

// One layer operation. It names the layers it acts on by id, so the stack it leaves depends
// only on the stack it finds.
class LayerOp final : public LayerChange {
public:
    enum class Kind { add, remove, duplicate, move, mergeDown, visibility, opacity, blend, rename, clear };

    Kind kind = Kind::add;
    // `layer` (CanvasElement) is the layer acted on: the new layer for add, the layer copied
    // for duplicate, the upper one for merge down.
    LayerID made = 0;     // duplicate: the copy's id
    int to = 0;           // move: the index it goes to, 0 the bottom
    bool visible = true;  // visibility
    double opacity = 1;   // opacity
    BlendMode blend = BlendMode::normal;
    std::string name;     // rename

    // "add", "delete", "duplicate", "move", "merge-down", "visibility", "opacity", "blend",
    // "rename", "clear": the names the drawing file and the replay tool use.
    static const char* kindName(Kind kind);
    static std::optional<Kind> kindNamed(std::string_view name);
};

// Several operations and the stamps or strokes they bring, as one undo step (layers read
// from a file): the steps apply in order, as if recorded one by one. Steps are LayerOps and
// drawing elements, never other LayerSteps.
class LayerSteps final : public LayerChange {
public:
    std::vector<std::shared_ptr<CanvasElement>> steps;
};

// What a layer shows, in drawing order: an element drawn into it, or a merge: what the layer
// holds so far scaled by `keep` (the lower layer's opacity), then the `merged` items (the
// upper layer's) composited on top of it with `blend` at `opacity`.
struct LayerItem {
    std::shared_ptr<CanvasElement> element;  // nothing for a merge
    std::shared_ptr<const std::vector<LayerItem>> merged;
    BlendMode blend = BlendMode::normal;
    double opacity = 1;
    double keep = 1;

    bool isMerge() const { return !element; }
    friend bool operator==(const LayerItem&, const LayerItem&) = default;
};

struct LayerState {
    LayerProperties properties;
    std::vector<LayerItem> items;
};

// The stack as a record leaves it.
struct LayerStack {
    std::vector<LayerState> layers;  // bottom first, never empty
    LayerID nextID = 2;
    // One visible layer at full opacity in normal mode, which the record drew on from its
    // start with no layer operation but renames: the screen is that layer, element by element,
    // exactly as a drawing without layers. Every beginning of such a record is plain too.
    bool plain = true;

    // The layer's index (0 the bottom), or -1.
    int indexOf(LayerID id) const;
    const LayerState* find(LayerID id) const;
    LayerBase base() const;
};

// The stack that `base` and then `elements` make. Elements and operations naming a layer the
// stack does not hold are passed over (a reader refuses such a file before it gets here).
LayerStack foldLayers(const LayerBase& base, const std::vector<std::shared_ptr<CanvasElement>>& elements);
// The stack of the data's closed elements (the open element is not in it).
LayerStack foldLayers(const CanvasData& data);

// Files that claim more are refused; the canvas adds no layer beyond it.
constexpr size_t kMostLayers = 1000;

// Why the elements do not fold onto `base` (an element naming a layer not in the stack, an
// operation that cannot act on it, more than kMostLayers layers), or nothing when they do;
// then `after`, when given, is the stack's properties as they leave it. For readers of files.
std::optional<std::string> whyLayersDoNotFold(const LayerBase& base, const std::vector<std::shared_ptr<CanvasElement>>& elements,
                                              LayerBase* after = nullptr);

// Whether the operation can act on this stack: its layers exist, a delete or merge down
// leaves a layer, a move's index is in range, opacity within 0 to 1, a name not blank.
bool canApply(const LayerStack& stack, const LayerOp& op);
