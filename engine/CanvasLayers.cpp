// The canvas's layer operations: each is recorded as one element of the record and then
// shown; the stack itself is always folded from the record.
#include "Canvas.h"

// Turns layer commands into LayerOps, alone or in one batch, and shows the result with a redraw.
// Most commands aim an op at the current layer and hand it to recordLayerChange, which checks it
// against the present stack, works out which layer is current afterwards and appends it. Each call
// of layers() folds the record again, so a method that needs several facts takes one snapshot and
// reads them from that. Selecting a layer is the exception: it sets data_->currentLayer and
// records no op.
LayerStack Canvas::layers() const { return foldLayers(*data_); }

int Canvas::currentLayerIndex() const { return layers().indexOf(data_->currentLayer); }

// An index outside the stack returns false and changes nothing. The open element is closed before
// the switch, so it ends while the layer it was begun on is still current.
bool Canvas::selectLayer(int index) {
    const LayerStack stack = layers();
    if (index < 0 || size_t(index) >= stack.layers.size()) return false;
    data_->closeCurrentElement();
    data_->currentLayer = stack.layers[size_t(index)].properties.id;
    showLayers();
    return true;
}

namespace {

std::shared_ptr<LayerOp> op(LayerOp::Kind kind, LayerID layer) {
    auto made = std::make_shared<LayerOp>();
    made->kind = kind;
    made->layer = layer;
    return made;
}

}  // namespace

// Closing the open element comes first, so the change is checked and recorded after it; the
// element stays closed even when the change is refused. Only a single LayerOp is checked here. Any
// other change must arrive with its currentAfter already set.
bool Canvas::recordLayerChange(std::shared_ptr<LayerChange> change) {
    data_->closeCurrentElement();
    const LayerStack stack = layers();
    change->currentBefore = data_->currentLayer;
    if (auto* single = dynamic_cast<LayerOp*>(change.get())) {
        if (!canApply(stack, *single)) return false;
        // Where the current layer goes: the new layer, the copy, the one below a deleted or
        // merged layer (above a deleted bottom one); otherwise it stays.
        change->currentAfter = data_->currentLayer;
        const int at = stack.indexOf(single->layer);
        switch (single->kind) {
        case LayerOp::Kind::add: change->currentAfter = single->layer; break;
        case LayerOp::Kind::duplicate: change->currentAfter = single->made; break;
        case LayerOp::Kind::remove:
            // Positions are those before the removal. With at = 2 the layer at index 1 becomes
            // current; with at = 0 there is none below, so index 1 is taken, which needs a second
            // layer in the stack.
            change->currentAfter = stack.layers[size_t(at > 0 ? at - 1 : 1)].properties.id;
            break;
        // Needs at >= 1: the bottom layer has nothing to merge into, so canApply has to turn that
        // down above.
        case LayerOp::Kind::mergeDown: change->currentAfter = stack.layers[size_t(at - 1)].properties.id; break;
        default: break;
        }
    }
    data_->addLayerChange(change);
    showLayers();
    picturesDue_ = true;
    return true;
}

void Canvas::showLayers() {
    redraw(nullptr);
    setNeedsDisplay();
}

// For an add, the op's layer is the id of the layer being made, not of one that exists.
bool Canvas::addLayer() { return recordLayerChange(op(LayerOp::Kind::add, layers().nextID)); }

bool Canvas::deleteLayer() { return recordLayerChange(op(LayerOp::Kind::remove, data_->currentLayer)); }

bool Canvas::duplicateLayer() {
    auto copy = op(LayerOp::Kind::duplicate, data_->currentLayer);
    // The copy's id is stored in the op, so later folds of the record find the copy under the same
    // number.
    copy->made = layers().nextID;
    return recordLayerChange(std::move(copy));
}

// The index is passed on unchecked; canApply decides, and a refused move returns false with
// nothing recorded.
bool Canvas::moveLayer(int to) {
    auto move = op(LayerOp::Kind::move, data_->currentLayer);
    move->to = to;
    return recordLayerChange(std::move(move));
}

bool Canvas::mergeLayerDown() { return recordLayerChange(op(LayerOp::Kind::mergeDown, data_->currentLayer)); }

bool Canvas::setLayerVisible(bool visible) {
    auto change = op(LayerOp::Kind::visibility, data_->currentLayer);
    change->visible = visible;
    return recordLayerChange(std::move(change));
}

// Acts on a layer by position without making it current. The index is turned into an id because
// positions shift as layers move, while an id stays with its layer.
bool Canvas::setLayerVisible(int index, bool visible) {
    const LayerStack stack = layers();
    if (index < 0 || size_t(index) >= stack.layers.size()) return false;
    auto change = op(LayerOp::Kind::visibility, stack.layers[size_t(index)].properties.id);
    change->visible = visible;
    return recordLayerChange(std::move(change));
}

bool Canvas::setLayerOpacity(double opacity) {
    auto change = op(LayerOp::Kind::opacity, data_->currentLayer);
    change->opacity = opacity;
    return recordLayerChange(std::move(change));
}

bool Canvas::setLayerBlendMode(BlendMode mode) {
    auto change = op(LayerOp::Kind::blend, data_->currentLayer);
    change->blend = mode;
    return recordLayerChange(std::move(change));
}

bool Canvas::renameLayer(const std::string& name) {
    auto change = op(LayerOp::Kind::rename, data_->currentLayer);
    change->name = name;
    return recordLayerChange(std::move(change));
}

bool Canvas::clearLayer() { return recordLayerChange(op(LayerOp::Kind::clear, data_->currentLayer)); }

// Adds several layers, given top first, as one recorded change above the current layer. With
// nextID 5, current layer 3 and layers {A, B, C}, C gets 5, B 6 and A 7, and A ends up current.
// The steps go straight to addLayerChange, without the canApply check of recordLayerChange.
bool Canvas::addLayers(std::vector<NewLayer> layers) {
    if (layers.empty()) return false;
    const LayerStack stack = this->layers();
    auto steps = std::make_shared<LayerSteps>();
    LayerID next = stack.nextID;
    LayerID below = data_->currentLayer;
    // Bottom first: each goes above the one added before it.
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
        const LayerID id = next++;
        auto add = op(LayerOp::Kind::add, id);
        // Each add starts from the layer made just before it: in the example 3 to 5, 5 to 6, 6 to
        // 7.
        add->currentBefore = below;
        add->currentAfter = id;
        steps->steps.push_back(add);
        LayerProperties& wanted = layer->properties;
        // Steps are recorded only where the wanted value differs from a new layer's; an empty name
        // keeps the default one.
        if (wanted.name != LayerProperties::defaultName(id) && !wanted.name.empty()) {
            auto rename = op(LayerOp::Kind::rename, id);
            rename->name = wanted.name;
            steps->steps.push_back(rename);
        }
        if (wanted.opacity != 1) {
            auto opacity = op(LayerOp::Kind::opacity, id);
            opacity->opacity = wanted.opacity;
            steps->steps.push_back(opacity);
        }
        if (wanted.blend != BlendMode::normal) {
            auto blend = op(LayerOp::Kind::blend, id);
            blend->blend = wanted.blend;
            steps->steps.push_back(blend);
        }
        for (auto& element : layer->content) {
            // Elements are assigned to layers by this field, so whatever number the content came
            // with is replaced by the new id.
            element->layer = id;
            steps->steps.push_back(element);
        }
        // Hidden last, so what it holds is recorded as any layer's.
        if (!wanted.visible) {
            auto hide = op(LayerOp::Kind::visibility, id);
            hide->visible = false;
            steps->steps.push_back(hide);
        }
        below = id;
    }
    data_->closeCurrentElement();
    steps->currentBefore = data_->currentLayer;
    steps->currentAfter = below;
    data_->addLayerChange(steps);
    showLayers();
    picturesDue_ = true;
    return true;
}
