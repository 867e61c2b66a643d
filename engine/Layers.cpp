/*
 * Replays a drawing's recorded elements in order to work out which layers it has, their order and
 * properties, and what each one holds. Both public entries go through one fold: it starts from the
 * base's layers, checks every layer operation with canApply before apply changes the stack, and
 * appends other elements to the layer they name. foldLayers skips what cannot act and carries on,
 * while whyLayersDoNotFold stops at the first such element and gives the reason. Layers are kept
 * bottom first, so index 0 is the lowest.
 */
#include "Layers.h"

#include "CanvasData.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// Indexed by the enum's value, so the order here must follow BlendMode, and the loop in
// blendModeNamed must cover as many names.
constexpr const char* kBlendNames[] = {"normal", "multiply", "screen", "overlay"};
// Indexed by the value of LayerOp::Kind, so a kind added or moved there needs the same change
// here.
constexpr const char* kKindNames[] = {"add",        "delete", "duplicate", "move",   "merge-down",
                                      "visibility", "opacity", "blend",    "rename", "clear"};

// An empty name counts as blank. The unsigned char parameter matters, since isspace is undefined
// for negative values, which bytes above 127 can be as plain char.
bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

// The one plain layer: visible, at full opacity, in normal mode (its name may be anything).
bool plainProperties(const LayerProperties& layer) {
    return layer.visible && layer.opacity == 1 && layer.blend == BlendMode::normal;
}

// Needs canApply to have accepted the operation on this same stack: except for add, `at` is used
// as an index unchecked.
void apply(LayerStack& stack, const LayerOp& op) {
    auto& layers = stack.layers;
    const int at = stack.indexOf(op.layer);
    switch (op.kind) {
    case LayerOp::Kind::add: {
        // A new layer goes right above the one that was current, or on top when that one is not in
        // the stack.
        const int below = stack.indexOf(op.currentBefore);
        LayerState added;
        added.properties.id = op.layer;
        added.properties.name = LayerProperties::defaultName(op.layer);
        layers.insert(layers.begin() + (below < 0 ? std::ptrdiff_t(layers.size()) : below + 1), std::move(added));
        // Keeps nextID above every id handed out, so the id of a deleted layer is not taken again.
        stack.nextID = std::max(stack.nextID, op.layer + 1);
        break;
    }
    case LayerOp::Kind::duplicate: {
        // Copied out first, because inserting into the vector can move the layer it is copied
        // from.
        LayerState copy = layers[size_t(at)];
        copy.properties.id = op.made;
        copy.properties.name += " copy";
        layers.insert(layers.begin() + at + 1, std::move(copy));
        stack.nextID = std::max(stack.nextID, op.made + 1);
        break;
    }
    case LayerOp::Kind::remove:
        layers.erase(layers.begin() + at);
        break;
    case LayerOp::Kind::move: {
        LayerState moved = std::move(layers[size_t(at)]);
        layers.erase(layers.begin() + at);
        // `to` is the index after the removal: with A, B, C, moving A to 2 leaves B, C and then
        // gives B, C, A.
        layers.insert(layers.begin() + op.to, std::move(moved));
        break;
    }
    case LayerOp::Kind::mergeDown: {
        LayerState& upper = layers[size_t(at)];
        LayerState& lower = layers[size_t(at) - 1];
        const LayerProperties& up = upper.properties;
        LayerProperties& low = lower.properties;
        // A hidden layer adds nothing to what shows; two hidden ones merge as they would show.
        const bool bothHidden = !up.visible && !low.visible;
        LayerItem merge;
        // Read before the lower layer's properties change below. With the lower at 0.5 and the
        // upper at 0.8: both visible or both hidden gives keep 0.5 and opacity 0.8; only the upper
        // hidden gives 0.5 and 0; only the lower hidden gives 0 and 0.8.
        merge.keep = low.visible || bothHidden ? low.opacity : 0;
        merge.opacity = up.visible || bothHidden ? up.opacity : 0;
        merge.blend = up.blend;
        merge.merged = std::make_shared<const std::vector<LayerItem>>(std::move(upper.items));
        lower.items.push_back(std::move(merge));
        // The old opacity now lives in the merge item's `keep`; left on the layer as well, it
        // would count twice.
        low.opacity = 1;
        low.visible = low.visible || up.visible;
        layers.erase(layers.begin() + at);
        break;
    }
    case LayerOp::Kind::visibility: layers[size_t(at)].properties.visible = op.visible; break;
    case LayerOp::Kind::opacity: layers[size_t(at)].properties.opacity = op.opacity; break;
    case LayerOp::Kind::blend: layers[size_t(at)].properties.blend = op.blend; break;
    case LayerOp::Kind::rename: layers[size_t(at)].properties.name = op.name; break;
    case LayerOp::Kind::clear: layers[size_t(at)].items.clear(); break;
    }
}

}  // namespace

const char* blendModeName(BlendMode mode) { return kBlendNames[int(mode)]; }

std::optional<BlendMode> blendModeNamed(std::string_view name) {
    for (int i = 0; i < 4; ++i)
        if (name == kBlendNames[i]) return BlendMode(i);
    return std::nullopt;
}

const char* LayerOp::kindName(Kind kind) { return kKindNames[int(kind)]; }

std::optional<LayerOp::Kind> LayerOp::kindNamed(std::string_view name) {
    for (int i = 0; i < int(std::size(kKindNames)); ++i)
        if (name == kKindNames[i]) return Kind(i);
    return std::nullopt;
}

int LayerStack::indexOf(LayerID id) const {
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].properties.id == id) return int(i);
    return -1;
}

// The pointer goes into the layers vector, so it holds only until layers are added, removed or
// moved.
const LayerState* LayerStack::find(LayerID id) const {
    const int at = indexOf(id);
    return at < 0 ? nullptr : &layers[size_t(at)];
}

// Carries properties but no items. nextID goes along so that a fold continued from this base still
// refuses the ids of deleted layers.
LayerBase LayerStack::base() const {
    LayerBase base;
    base.layers.clear();
    for (const auto& layer : layers) base.layers.push_back(layer.properties);
    base.nextID = nextID;
    return base;
}

bool canApply(const LayerStack& stack, const LayerOp& op) {
    const int at = stack.indexOf(op.layer);
    switch (op.kind) {
    // The id must be new and not below nextID, which also rules out ids of layers since deleted.
    case LayerOp::Kind::add: return at < 0 && op.layer >= stack.nextID && stack.layers.size() < kMostLayers;
    case LayerOp::Kind::duplicate:
        return at >= 0 && stack.indexOf(op.made) < 0 && op.made >= stack.nextID && stack.layers.size() < kMostLayers;
    // The last layer cannot be deleted, so a stack is never left empty.
    case LayerOp::Kind::remove: return at >= 0 && stack.layers.size() > 1;
    case LayerOp::Kind::move: return at >= 0 && op.to >= 0 && size_t(op.to) < stack.layers.size();
    case LayerOp::Kind::mergeDown: return at > 0;
    case LayerOp::Kind::opacity: return at >= 0 && op.opacity >= 0 && op.opacity <= 1;
    case LayerOp::Kind::rename: return at >= 0 && !isBlank(op.name);
    case LayerOp::Kind::visibility:
    case LayerOp::Kind::blend:
    case LayerOp::Kind::clear: return at >= 0;
    }
    return false;
}

namespace {

// The fold. Without `items` only the properties are kept (a check of ids and order costs no
// copies of what layers hold). With `why`, the first element that names a layer the stack
// does not hold, or an operation that cannot act on it, stops the fold with its place.
LayerStack fold(const LayerBase& base, const std::vector<std::shared_ptr<CanvasElement>>& elements, bool items,
                std::string* why) {
    LayerStack stack;
    for (const auto& properties : base.layers) stack.layers.push_back({properties, {}});
    if (stack.layers.empty()) stack.layers.push_back({});
    stack.nextID = base.nextID;
    for (const auto& layer : stack.layers) stack.nextID = std::max(stack.nextID, layer.properties.id + 1);
    // Starts true only for a single plain layer and is never set back to true: an opacity changed
    // and then restored still leaves the stack not plain.
    stack.plain = stack.layers.size() == 1 && plainProperties(stack.layers[0].properties);
    const LayerID first = stack.layers[0].properties.id;
    bool stopped = false;
    // Keeps only the first reason. Without `why` the fold goes on past the refused element.
    auto refuse = [&](size_t at, const std::string& what) {
        if (why && !stopped) *why = "element " + std::to_string(at) + " " + what;
        stopped = true;
    };
    auto step = [&](size_t at, const std::shared_ptr<CanvasElement>& element) {
        if (auto* op = dynamic_cast<LayerOp*>(element.get())) {
            if (op->kind != LayerOp::Kind::rename) stack.plain = false;
            if (canApply(stack, *op)) apply(stack, *op);
            else refuse(at, std::string("is a layer operation (") + LayerOp::kindName(op->kind) + ") that cannot act on the layers it finds");
            return;
        }
        if (element->layer != first) stack.plain = false;
        const int layer = stack.indexOf(element->layer);
        if (layer < 0) refuse(at, "draws on a layer that is not there");
        else if (items) stack.layers[size_t(layer)].items.push_back({element, nullptr});
    };
    for (size_t at = 0; at < elements.size() && !(why && stopped); ++at) {
        const auto& element = elements[at];
        if (auto* steps = dynamic_cast<LayerSteps*>(element.get())) {
            // The steps share the place of the element that holds them, so a refusal inside names
            // that outer element.
            stack.plain = false;
            for (const auto& inner : steps->steps) {
                if (dynamic_cast<LayerSteps*>(inner.get())) refuse(at, "nests layer steps");
                else step(at, inner);
            }
            continue;
        }
        step(at, element);
    }
    return stack;
}

}  // namespace

LayerStack foldLayers(const LayerBase& base, const std::vector<std::shared_ptr<CanvasElement>>& elements) {
    return fold(base, elements, true, nullptr);
}

std::optional<std::string> whyLayersDoNotFold(const LayerBase& base, const std::vector<std::shared_ptr<CanvasElement>>& elements,
                                              LayerBase* after) {
    std::string why;
    LayerStack stack = fold(base, elements, false, &why);
    if (!why.empty()) return why;
    // canApply limits only layers being added, so a base that already holds too many is caught
    // here.
    if (stack.layers.size() > kMostLayers) return "it holds more layers than a drawing allows";
    if (after) *after = stack.base();
    return std::nullopt;
}

LayerStack foldLayers(const CanvasData& data) { return foldLayers(data.base, data.elements); }
