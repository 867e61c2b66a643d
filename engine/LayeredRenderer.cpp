/*
 * Shows a drawing of several layers by keeping pictures of single layers and blending them into
 * the screen. stack() follows the record, ensure() brings one layer's cache up to date, and
 * composeScreen() blends everything, keeping the parts below and above the current layer. While
 * painting, drawDots() and drawStamp() add new work to a cache, note it as pending, and
 * recomposite() repeats just the blending that depends on it. stackVersion_, the target keys and
 * LineStrip::remakes() tell when a kept picture is stale. For a plain drawing redraw(), drawDots()
 * and drawStamp() return false, leaving it to the caller.
 */
#include "LayeredRenderer.h"

#include "Brush.h"
#include "Canvas.h"
#include "CanvasData.h"
#include "Chartlet.h"
#include "LineStrip.h"
#include "RenderTarget.h"
#include "core/Screen.h"

#include <algorithm>
#include <cmath>

// Made on the first call, so a canvas that never asks for it builds no compositing pipelines and
// no queue.
LayeredRenderer& Canvas::layeredRenderer() {
    if (!layered_) layered_ = std::make_shared<LayeredRenderer>(*this);
    return *layered_;
}

namespace {

Compositor::Mode modeOf(BlendMode blend) {
    switch (blend) {
    case BlendMode::normal: return Compositor::Mode::normal;
    case BlendMode::multiply: return Compositor::Mode::multiply;
    case BlendMode::screen: return Compositor::Mode::screen;
    case BlendMode::overlay: return Compositor::Mode::overlay;
    }
    return Compositor::Mode::normal;
}

using ChartletGroup = ElementGroup<Chartlet>;

// Whether two item lists draw the same: the same elements, and merges of the same amounts
// whose merged items draw the same (a fold makes the merged lists anew).
bool sameItems(const std::vector<LayerItem>& a, const std::vector<LayerItem>& b, size_t count);

// Elements are compared by address. Merges that share one merged list match at once; otherwise
// their lists are compared item by item, nested merges included.
bool sameItem(const LayerItem& a, const LayerItem& b) {
    if (a.element != b.element) return false;
    if (!a.isMerge()) return true;
    if (a.blend != b.blend || a.opacity != b.opacity || a.keep != b.keep) return false;
    if (a.merged == b.merged) return true;
    if (!a.merged || !b.merged || a.merged->size() != b.merged->size()) return false;
    return sameItems(*a.merged, *b.merged, a.merged->size());
}

// Looks only at the first `count` items, so a cache holding 3 items can be tested against a layer
// that has grown to 5. A list shorter than `count` does not match.
bool sameItems(const std::vector<LayerItem>& a, const std::vector<LayerItem>& b, size_t count) {
    if (a.size() < count || b.size() < count) return false;
    for (size_t i = 0; i < count; ++i)
        if (!sameItem(a[i], b[i])) return false;
    return true;
}

// The rectangle of target pixels the dots from `first` on can touch.
gpu::Region unite(gpu::Region a, gpu::Region b) {
    // An empty rectangle yields to the other, so {} is a neutral start. Without this, uniting {}
    // with {50, 50, 10, 10} would stretch it to {0, 0, 60, 60}.
    if (a.width <= 0 || a.height <= 0) return b;
    if (b.width <= 0 || b.height <= 0) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// With scale 2, offset (10, 0), magnification 1 and a dot of size 10 at (100, 50), the centre
// lands on (190, 100) with a reach of 14.144. Rounding outward and adding 2 pixels on each side
// gives {173, 83, 34, 34}, which is then cut to the target.
gpu::Region dotsRect(const std::vector<Point>& dots, size_t first, const RenderTarget& target) {
    const ViewportTransform& transform = target.viewportTransform();
    const double scale = transform.scale, k = target.projectionMagnification();
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (size_t i = first; i < dots.size(); ++i) {
        const Point& dot = dots[i];
        // A dot is a square of its size turned by its angle: within half its diagonal.
        const double reach = dot.size * scale * k * 0.7072;
        const double x = (dot.position.x * scale - transform.offset.x) * k;
        const double y = (dot.position.y * scale - transform.offset.y) * k;
        minX = std::min(minX, x - reach), maxX = std::max(maxX, x + reach);
        minY = std::min(minY, y - reach), maxY = std::max(maxY, y + reach);
    }
    // With no dots from `first` on, the extremes are still inverted and the result is empty.
    if (!(minX <= maxX && minY <= maxY)) return {};
    // Converting a double outside int's range is undefined, so far-off positions are held within
    // ±16777216 first.
    const double limit = 1 << 24;
    const int x0 = int(std::floor(std::clamp(minX, -limit, limit))) - 2, y0 = int(std::floor(std::clamp(minY, -limit, limit))) - 2;
    const int x1 = int(std::ceil(std::clamp(maxX, -limit, limit))) + 2, y1 = int(std::ceil(std::clamp(maxY, -limit, limit))) + 2;
    return Compositor::clip({x0, y0, x1 - x0, y1 - y0}, int(target.drawableSize().width), int(target.drawableSize().height));
}

}  // namespace

LayeredRenderer::LayeredRenderer(Canvas& canvas) : canvas_(canvas), compositor_(canvas.device()) {
    if (canvas.device()) queue_ = canvas.device()->newCommandQueue();
}

LayeredRenderer::~LayeredRenderer() = default;

// ---------------------------------------------------------------- the stack

const LayerStack& LayeredRenderer::stack() {
    const auto& data = canvas_.dataPointer();
    const auto& elements = data->elements;
    // The folded stack can be extended only if it came from this same record, the record is no
    // shorter, its last folded element is still in place and the base is the same. An undo
    // followed by a new stroke restores the length, but the element at that position is another
    // one.
    const bool sameRecord = data_.lock() == data && folded_ <= elements.size() &&
                            (folded_ == 0 || elements[folded_ - 1].get() == last_) && data->base == base_;
    bool refold = !sameRecord;
    // Strokes and stamps added since: appended to their layers, as a fold would.
    for (size_t i = folded_; !refold && i < elements.size(); ++i) {
        const auto& element = elements[i];
        // A layer change can alter layers folded earlier, so appending is not enough and the whole
        // record is folded again.
        if (dynamic_cast<LayerChange*>(element.get())) {
            refold = true;
            break;
        }
        // An element off the bottom layer means the drawing is no longer a single sheet.
        if (element->layer != stack_.layers.front().properties.id) stack_.plain = false;
        // An element whose layer is not in the stack gets no place in it, but still counts as
        // folded.
        const int at = stack_.indexOf(element->layer);
        if (at >= 0) stack_.layers[size_t(at)].items.push_back({element, nullptr});
        // Only painting on the current layer keeps the composite as it is.
        if (element->layer != data->currentLayer) ++stackVersion_;
    }
    if (refold) {
        stack_ = foldLayers(*data);
        // The new version makes prepare() compose again and ensure() compare each cache's items
        // with the new stack.
        ++stackVersion_;
    }
    data_ = data;
    if (refold) base_ = data->base;
    folded_ = elements.size();
    last_ = elements.empty() ? nullptr : elements.back().get();
    return stack_;
}

// ---------------------------------------------------------------- targets and textures

LayeredRenderer::Key LayeredRenderer::keyOf(const RenderTarget& target) const {
    // Gathers what decides where content lands in a target's pixels; equal keys mean the pixels
    // can be used as they are. composite_ stores one, so a later change of the canvas's or the
    // display's scale is noticed too.
    Key key;
    key.width = int(target.drawableSize().width);
    key.height = int(target.drawableSize().height);
    key.scale = target.scale();
    key.zoom = target.zoom();
    key.contentOffset = target.contentOffset();
    key.contentScaleFactor = canvas_.contentScaleFactor();
    key.nativeScale = platform::Screen::main().nativeScale();
    return key;
}

// The copy has the size, scale, zoom and offset of `like`, so the same texel shows the same spot
// of the drawing in both. Blending texel for texel depends on that.
std::unique_ptr<RenderTarget> LayeredRenderer::makeTarget(const RenderTarget& like) const {
    auto target = std::make_unique<RenderTarget>(like.drawableSize(), canvas_.colorPixelFormat(), canvas_.device());
    target->setScale(like.scale());
    target->setZoom(like.zoom());
    target->setContentOffset(like.contentOffset());
    target->resize(like.drawableSize());  // the projection and transform of those
    return target;
}

// A reused texture still holds its old pixels, so the caller must clear it or write each texel it
// will read. Returns null without a device.
std::shared_ptr<gpu::Texture> LayeredRenderer::takeTexture(int width, int height) {
    for (auto it = spares_.begin(); it != spares_.end(); ++it)
        if ((*it)->width() == width && (*it)->height() == height) {
            auto texture = std::move(*it);
            spares_.erase(it);
            return texture;
        }
    if (!canvas_.device()) return nullptr;
    auto descriptor = gpu::TextureDescriptor::texture2D(canvas_.colorPixelFormat(), width, height, false);
    // Both uses are needed: a texture is drawn into by one pass and read by a later one.
    descriptor.usage = gpu::TextureUsageShaderRead | gpu::TextureUsageRenderTarget;
    return canvas_.device()->newTexture(descriptor);
}

// Keeps up to three spares and drops the oldest for a fourth. below_ and above_ are refused,
// because recomposite() still reads them and a reuse would overwrite them.
void LayeredRenderer::giveBack(std::shared_ptr<gpu::Texture> texture) {
    constexpr size_t kSpares = 3;
    if (!texture || texture == below_ || texture == above_) return;
    if (spares_.size() >= kSpares) spares_.erase(spares_.begin());
    spares_.push_back(std::move(texture));
}

void LayeredRenderer::clearTexture(gpu::CommandBuffer& commands, const std::shared_ptr<gpu::Texture>& texture) {
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = texture;
    // The load action does the clearing, so the pass needs no draw call.
    pass.colorAttachments[0].loadAction = gpu::LoadAction::clear;
    pass.colorAttachments[0].clearColor = {0, 0, 0, 0};
    if (auto encoder = commands.makeRenderCommandEncoder(pass)) encoder->endEncoding();
}

// ---------------------------------------------------------------- layer caches

void LayeredRenderer::drawItems(RenderTarget& into, const std::vector<LayerItem>& items, size_t from, bool screen) {
    // Each item goes on top of what the earlier ones left, so `from` must be the first item the
    // target does not hold yet.
    RenderTarget* screenTarget = canvas_.screenTarget();
    for (size_t i = from; i < items.size(); ++i) {
        const LayerItem& item = items[i];
        if (!item.isMerge()) {
            // A cache shows the screen's window: the strip's dots made for the screen serve it,
            // made anew (as a redraw of the screen would) when they were made for another.
            if (auto* strip = dynamic_cast<LineStrip*>(item.element.get()); strip && screen && screenTarget)
                if (auto brush = strip->brush.lock()) strip->vertexBuffer(brush->rotation(), screenTarget);
            item.element->draw(&into);
            continue;
        }
        // A merge: the merged items drawn on their own, then composited onto what the layer
        // holds so far (kept at `keep`).
        into.submitCommands();
        auto merged = makeTarget(into);
        if (item.merged) drawItems(*merged, *item.merged, 0, screen);
        merged->submitCommands();
        auto held = into.texture();
        // The result goes into a third texture, since a pass may not read the one it writes.
        auto out = held ? takeTexture(held->width(), held->height()) : nullptr;
        // Without a texture or a queue this merge is left out and the items after it are still
        // drawn.
        if (!out || !queue_) continue;
        auto commands = queue_->makeCommandBuffer();
        compositor_.composite(*commands, out, merged->texture(), held, {0, 0, out->width(), out->height()}, item.opacity,
                              modeOf(item.blend), item.keep);
        commands->commit();
        // From here on the target draws onto the blended result, so items after the merge land on
        // top of it.
        into.adoptTexture(out);
        giveBack(std::move(held));
    }
}

// Matches what painting already drew into the cache with the items the record has gained, in
// order, so a closed stroke is not drawn twice. With 3 cached items, one pending stroke and a
// layer of 4 items, item 3 must be that stroke and is taken over as drawn. False means the pixels
// do not fit the record and the cache must be made anew.
bool LayeredRenderer::reconcile(Cache& cache, const std::vector<LayerItem>& items, bool& changed) {
    auto& pending = cache.pending;
    const CanvasElement* open = canvas_.data().currentElement.get();
    // A stamp inside the open group counts as open, although the open element is the group itself.
    auto isOpen = [&](const CanvasElement* element) {
        if (element == open) return true;
        if (auto* group = dynamic_cast<const ChartletGroup*>(open))
            for (auto& chartlet : group->elements)
                if (chartlet.get() == element) return true;
        return false;
    };
    size_t next = cache.items.size(), p = 0;
    while (p < pending.size()) {
        if (next >= items.size()) {
            // What is left was drawn of the element still open.
            for (size_t q = p; q < pending.size(); ++q)
                if (!isOpen(pending[q].element)) return false;
            // Entries before p have become cached items; those of the open element stay pending.
            pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(p));
            return true;
        }
        const LayerItem& item = items[next];
        // Painting adds no merges, so one here cannot match a pending entry.
        if (item.isMerge()) return false;
        CanvasElement* element = item.element.get();
        if (element == pending[p].element) {
            if (auto* strip = dynamic_cast<LineStrip*>(element)) {
                // Another version, or fewer dots than were drawn, means the cache shows dots the
                // strip no longer has.
                if (strip->dotsVersion() != pending[p].version || pending[p].drawn > strip->dots().size()) return false;
                // Dots recorded but never drawn (put off, then dropped): drawn now, in order.
                if (pending[p].drawn < strip->dots().size()) {
                    auto brush = strip->brush.lock();
                    if (!brush) return false;
                    brush->drawDots(*strip, pending[p].drawn, cache.target.get());
                    // Records where the late dots landed, so prepare() can blend that part alone.
                    touched_ = unite(touched_, dotsRect(strip->dots(), pending[p].drawn, *cache.target));
                }
            }
            cache.items.push_back(item);
            ++next, ++p;
            continue;
        }
        auto* group = dynamic_cast<ChartletGroup*>(element);
        // A group is one item, but each of its stamps is a pending entry of its own: a group of 3
        // uses up 3 entries, which must agree in order. With fewer entries left, some stamp was
        // never drawn.
        if (!group || pending.size() - p < group->elements.size()) return false;
        for (size_t i = 0; i < group->elements.size(); ++i)
            if (group->elements[i].get() != pending[p + i].element) return false;
        cache.items.push_back(item);
        ++next, p += group->elements.size();
    }
    pending.clear();
    return true;
}

// Brings the layer's cache up to its recorded items and returns true when the whole picture may
// have changed. Late dots drawn by reconcile() are reported through touched_ instead.
bool LayeredRenderer::ensure(const LayerState& layer, const RenderTarget& screen) {
    Cache& cache = caches_[layer.properties.id];
    const Key key = keyOf(screen);
    bool changed = false;
    // A cache for another window of the drawing, or from before some strip's dots were made anew,
    // is dropped whole.
    if (cache.target && (!(keyOf(*cache.target) == key) || cache.remakes != LineStrip::remakes())) cache = Cache{};
    if (!cache.target) {
        cache.target = makeTarget(screen);
        cache.stackVersion = stackVersion_;
        changed = true;
    }
    // Refolded since: the items drawn must still begin the layer's.
    bool fits = cache.stackVersion == stackVersion_ || sameItems(cache.items, layer.items, cache.items.size());
    if (fits) fits = reconcile(cache, layer.items, changed);
    if (!fits) {
        // Clearing removes the open stroke's pixels as well. As its pending entry goes too,
        // drawDots() then starts it again from dot 0.
        cache.target->clearContents();
        cache.items.clear();
        cache.pending.clear();
        changed = true;
    }
    // Only the missing tail is drawn: with 3 of 5 items cached, items 3 and 4.
    if (cache.items.size() < layer.items.size()) {
        drawItems(*cache.target, layer.items, cache.items.size(), true);
        cache.items.insert(cache.items.end(), layer.items.begin() + std::ptrdiff_t(cache.items.size()), layer.items.end());
        changed = true;
    }
    cache.target->submitCommands();
    cache.stackVersion = stackVersion_;
    // Read after drawing, because drawItems() can itself have dots made anew, and the cache would
    // otherwise look stale at once.
    cache.remakes = LineStrip::remakes();
    cache.lastUse = ++clock_;
    return changed;
}

void LayeredRenderer::drop(LayerID id) { caches_.erase(id); }

// Counts 4 bytes a pixel, so a 1000 × 500 cache is 2000000 bytes. below_, above_ and the spares
// are not included.
size_t LayeredRenderer::cachedBytes() const {
    size_t bytes = 0;
    for (const auto& [id, cache] : caches_)
        if (cache.target) bytes += size_t(cache.target->drawableSize().width) * size_t(cache.target->drawableSize().height) * 4;
    return bytes;
}

// Drops the least recently used caches until the rest fit the budget. `keep` and `needed` are
// spared, so the total can stay above the budget. With caches switched off the budget is 0 and
// whatever is not needed goes.
void LayeredRenderer::trim(LayerID keep, const std::vector<LayerID>& needed) {
    const size_t budget = cachesEnabled_ ? budget_ : 0;
    while (cachedBytes() > budget) {
        auto victim = caches_.end();
        for (auto it = caches_.begin(); it != caches_.end(); ++it) {
            if (it->first == keep || std::find(needed.begin(), needed.end(), it->first) != needed.end()) continue;
            if (victim == caches_.end() || it->second.lastUse < victim->second.lastUse) victim = it;
        }
        if (victim == caches_.end()) return;
        caches_.erase(victim);
    }
}

void LayeredRenderer::setCachesEnabled(bool enabled) {
    cachesEnabled_ = enabled;
    if (!enabled) releaseAll();
}

void LayeredRenderer::setCacheBudget(size_t bytes) {
    budget_ = bytes;
    // Without a composite nothing says which caches are needed; the next composeScreen() trims to
    // the new budget.
    if (composite_) {
        std::vector<LayerID> needed = composite_->above;
        trim(composite_->current, needed);
    }
}

void LayeredRenderer::releaseAll() {
    caches_.clear();
    // The composite must go together with the textures it relies on, so that prepare() composes
    // anew.
    composite_.reset();
    below_.reset();
    above_.reset();
    spares_.clear();
}

// Returns the layer's own picture: its visibility, opacity and blend mode play no part. Empty
// without a screen target or when the id is not in the stack.
std::vector<uint8_t> LayeredRenderer::layerPixels(LayerID id) {
    RenderTarget* screen = canvas_.screenTarget();
    const LayerState* layer = stack().find(id);
    if (!screen || !layer) return {};
    screen->drawDeferred();
    ensure(*layer, *screen);
    return caches_[id].target->texture()->getBytes();
}

// ---------------------------------------------------------------- compositing

template <class LayerTexture>
void LayeredRenderer::composite(const std::shared_ptr<gpu::Texture>& out, int width, int height, LayerTexture layerTexture,
                                bool keep) {
    if (!out || !queue_ || !compositor_.ready()) return;
    const auto& layers = stack_.layers;
    const int count = int(layers.size());
    int current = stack_.indexOf(canvas_.data().currentLayer);
    // When the current layer is not in the stack, all layers count as below it and nothing lies
    // above.
    if (current < 0) current = count;
    const gpu::Region all{0, 0, width, height};
    auto visible = [&](int i) { return layers[size_t(i)].properties.visible; };

    // Composites the visible layers [from, to) onto `onto`, one pass each; the result.
    auto stackUp = [&](std::shared_ptr<gpu::Texture> onto, int from, int to) {
        for (int i = from; i < to; ++i) {
            if (!visible(i)) continue;
            auto texture = layerTexture(i);
            // A fresh texture is needed because the blend reads `onto`. The old one becomes a
            // spare after each step, so the loop can alternate between two textures however many
            // layers there are.
            auto next = takeTexture(width, height);
            if (!texture || !next) continue;
            const LayerProperties& properties = layers[size_t(i)].properties;
            auto commands = queue_->makeCommandBuffer();
            compositor_.composite(*commands, next, texture, onto, all, properties.opacity, modeOf(properties.blend));
            commands->commit();
            giveBack(std::move(onto));
            onto = std::move(next);
        }
        return onto;
    };
    // Spares come with old pixels, so the starting sheet has to be cleared.
    auto blank = [&] {
        auto texture = takeTexture(width, height);
        if (texture) {
            auto commands = queue_->makeCommandBuffer();
            clearTexture(*commands, texture);
            commands->commit();
        }
        return texture;
    };

    // Blended once and kept for painting, so a new dot costs no pass for the layers underneath.
    auto below = stackUp(blank(), 0, current);
    // Above: the layers up to the last one that is not normal are blended one by one (every
    // frame while painting); the normal ones above that, source-over being associative, are
    // composited once into one texture laid over the rest.
    int last = current;
    // With layers 0 to 5, current layer 1 and multiply on layer 3, last becomes 3: layers 2 and 3
    // are blended each time, 4 and 5 go into `above` once.
    for (int i = current + 1; i < count; ++i)
        if (visible(i) && layers[size_t(i)].properties.blend != BlendMode::normal) last = i;
    std::vector<LayerID> perFrame;
    for (int i = current + 1; i <= last; ++i)
        if (visible(i)) perFrame.push_back(layers[size_t(i)].properties.id);
    const bool aboveCombined = perFrame.empty();
    bool anyAbove = false;
    for (int i = last + 1; i < count; ++i) anyAbove = anyAbove || visible(i);
    // Stays null for a hidden current layer; blendCurrent then just copies what lies below.
    auto currentTexture = current < count && visible(current) ? layerTexture(current) : nullptr;
    auto above = anyAbove ? stackUp(blank(), last + 1, count) : nullptr;
    const LayerProperties* properties = current < count ? &layers[size_t(current)].properties : nullptr;
    auto blendCurrent = [&](gpu::CommandBuffer& commands, const std::shared_ptr<gpu::Texture>& into) {
        if (currentTexture)
            compositor_.composite(commands, into, currentTexture, below, all, properties->opacity, modeOf(properties->blend));
        else
            compositor_.copy(commands, into, below, all);
    };
    auto commands = queue_->makeCommandBuffer();
    if (aboveCombined) {
        blendCurrent(*commands, out);
    } else {
        // stackUp() gives its starting texture back as a spare, so the work is done on a texture
        // of its own and copied to `out` at the end.
        auto middle = takeTexture(width, height);
        blendCurrent(*commands, middle);
        // Committed before stackUp(), which reads `middle` in command buffers of its own.
        commands->commit();
        middle = stackUp(std::move(middle), current + 1, last + 1);
        commands = queue_->makeCommandBuffer();
        compositor_.copy(*commands, out, middle, all);
        giveBack(std::move(middle));
    }
    if (above) compositor_.over(*commands, out, above, all);
    commands->commit();
    // Only the screen's composite is kept for painting; for other targets both parts return to the
    // spares.
    if (!keep) {
        giveBack(std::move(below));
        giveBack(std::move(above));
        return;
    }
    below_ = std::move(below);
    above_ = std::move(above);
    composite_ = Composite{};
    composite_->current = canvas_.data().currentLayer;
    composite_->stackVersion = stackVersion_;
    composite_->aboveCombined = aboveCombined;
    composite_->above = std::move(perFrame);
}

void LayeredRenderer::composeScreen(RenderTarget& screen) {
    // Cleared first, so if blending cannot be done composite_ stays empty and prepare() reports
    // failure.
    composite_.reset();
    const int width = int(screen.drawableSize().width), height = int(screen.drawableSize().height);
    auto out = screen.texture();
    if (!out || out->width() != width || out->height() != height) {
        screen.clearContents();  // a texture of the drawable's size
        out = screen.texture();
    }
    screen.submitCommands();
    if (!out) return;
    const auto& layers = stack_.layers;
    const LayerID current = canvas_.data().currentLayer;
    std::erase_if(caches_, [&](const auto& entry) { return stack_.indexOf(entry.first) < 0; });  // layers gone
    // The layers the rest of the pass and painting need stay; others go as the budget asks.
    auto needed = [&](int from) {
        std::vector<LayerID> ids;
        for (size_t i = size_t(from); i < layers.size(); ++i)
            if (layers[i].properties.visible) ids.push_back(layers[i].properties.id);
        return ids;
    };
    composite(
        out, width, height,
        [&](int i) -> std::shared_ptr<gpu::Texture> {
            // Layers under i are already blended in and may lose their caches; the current layer's
            // stays, since painting goes on there.
            trim(current, needed(i));
            ensure(layers[size_t(i)], screen);
            return caches_[layers[size_t(i)].properties.id].target->texture();
        },
        true);
    if (!composite_) return;
    // Painting on a layer that was not drawn (hidden) still needs its cache.
    if (const LayerState* layer = stack_.find(current)) ensure(*layer, screen);
    composite_->key = keyOf(screen);
    // Remembered so that prepare() notices when the screen target has taken another texture.
    composite_->screen = out;
    // Caches checked in this pass hold what a redraw now draws, whatever dots were made since.
    for (auto& [id, cache] : caches_) cache.remakes = LineStrip::remakes();
    trim(current, composite_->above);
}

// Repeats the blending of composite() inside the rectangle, reusing below_ and above_ and reading
// the caches as they stand. It brings no cache up to date: the caller must have done that.
void LayeredRenderer::recomposite(gpu::Region rect) {
    if (!composite_ || !queue_) return;
    const auto& out = composite_->screen;
    rect = Compositor::clip(rect, out->width(), out->height());
    if (rect.width == 0) return;
    const LayerState* layer = stack_.find(composite_->current);
    auto cache = layer ? caches_.find(layer->properties.id) : caches_.end();
    auto currentTexture = layer && layer->properties.visible && cache != caches_.end() ? cache->second.target->texture() : nullptr;
    auto commands = queue_->makeCommandBuffer();
    auto first = [&](const std::shared_ptr<gpu::Texture>& into) {
        if (currentTexture)
            compositor_.composite(*commands, into, currentTexture, below_, rect, layer->properties.opacity,
                                  modeOf(layer->properties.blend));
        else
            compositor_.copy(*commands, into, below_, rect);
    };
    if (composite_->aboveCombined) {
        first(out);
        if (above_) compositor_.over(*commands, out, above_, rect);
        commands->commit();
        return;
    }
    // Outside the rectangle this texture holds leftovers, which do no harm because only the
    // rectangle is copied to the screen.
    auto middle = takeTexture(out->width(), out->height());
    first(middle);
    for (LayerID id : composite_->above) {
        const LayerState* upper = stack_.find(id);
        auto found = caches_.find(id);
        if (!upper || found == caches_.end()) continue;
        auto next = takeTexture(out->width(), out->height());
        compositor_.composite(*commands, next, found->second.target->texture(), middle, rect, upper->properties.opacity,
                              modeOf(upper->properties.blend));
        giveBack(std::move(middle));
        middle = std::move(next);
    }
    compositor_.copy(*commands, out, middle, rect);
    if (above_) compositor_.over(*commands, out, above_, rect);
    commands->commit();
    giveBack(std::move(middle));
}

// Makes the composite and the current layer's cache fit the record before something new is drawn.
// False means there is nothing to draw into, and callers must then leave composite_ alone.
bool LayeredRenderer::prepare() {
    RenderTarget* screen = canvas_.screenTarget();
    if (!screen) return false;
    stack();
    const LayerID current = canvas_.data().currentLayer;
    // The current layer is part of the test because it is where the stack was split into below_
    // and above_; selecting another one makes both wrong.
    const bool valid = composite_ && composite_->key == keyOf(*screen) && composite_->current == current &&
                       composite_->stackVersion == stackVersion_ && composite_->screen == screen->texture() &&
                       caches_.count(current);
    if (!valid) {
        composeScreen(*screen);
        return composite_.has_value();
    }
    // Strokes and stamps closed on the current layer since: matched with what painting drew
    // (the dots of a stroke's end not drawn yet are drawn now, and shown where they landed).
    if (const LayerState* layer = stack_.find(current)) {
        touched_ = {};
        // A changed cache calls for blending the whole screen; late dots alone need just the
        // rectangle they touched.
        if (ensure(*layer, *screen)) recomposite({0, 0, composite_->screen->width(), composite_->screen->height()});
        else if (touched_.width > 0) recomposite(touched_);
    }
    return true;
}

// ---------------------------------------------------------------- the canvas's calls

bool LayeredRenderer::redraw(RenderTarget& target) {
    if (isPlain()) {
        if (!caches_.empty() || below_) releaseAll();  // one sheet again: nothing here is needed
        return false;
    }
    target.drawDeferred();
    stack();
    if (&target == canvas_.screenTarget()) {
        // With caches off, the picture is made from the record at each redraw.
        if (!cachesEnabled_) releaseAll();
        composeScreen(target);
        return true;
    }
    // Another target is drawn from the record, each visible layer in a temporary target of the
    // same window, so the screen's caches and composite stay as they are.
    target.clearContents();
    auto out = target.texture();
    target.submitCommands();
    if (!out) return true;
    const auto& layers = stack_.layers;
    composite(
        out, out->width(), out->height(),
        [&](int i) -> std::shared_ptr<gpu::Texture> {
            auto own = makeTarget(target);
            drawItems(*own, layers[size_t(i)].items, 0, false);
            own->submitCommands();
            return own->texture();
        },
        false);
    return true;
}

bool LayeredRenderer::drawDots(LineStrip& strip, size_t first) {
    (void)first;  // the dots the layer lacks are known here: painting may have redrawn it since
    // False hands the stroke back to the caller; true means it was dealt with here, even when
    // nothing could be drawn.
    if (isPlain()) return false;
    if (!prepare()) return true;
    const LayerState* layer = stack_.find(strip.layer);
    if (!layer) return true;  // a layer no longer there: the stroke draws nowhere
    RenderTarget* screen = canvas_.screenTarget();
    // composeScreen() makes caches for the visible layers and the current one, so a stroke on
    // another hidden layer may find none.
    if (!caches_.count(strip.layer)) ensure(*layer, *screen);
    Cache& cache = caches_[strip.layer];
    // Closed since, and drawn whole from the record while preparing.
    for (auto item = cache.items.rbegin(); item != cache.items.rend() && item - cache.items.rbegin() < 4; ++item)
        if (item->element.get() == &strip) return true;
    // A growing stroke can only be the newest pending entry.
    Pending* pending = !cache.pending.empty() && cache.pending.back().element == &strip ? &cache.pending.back() : nullptr;
    if (pending && (pending->version != strip.dotsVersion() || pending->drawn > strip.dots().size())) {
        // Its dots were made anew: the layer is drawn again from the record, without the open stroke.
        drop(strip.layer);
        composite_.reset();
        if (!prepare()) return true;
        // This does not repeat endlessly: the cache was dropped with its pending entries, so the
        // second call finds none and draws from dot 0.
        return drawDots(strip, 0);
    }
    // If 40 dots were drawn and the strip now has 55, only dots 40 to 54 are added; drawing the
    // others again would build up translucent paint twice.
    const size_t from = pending ? pending->drawn : 0;
    auto brush = strip.brush.lock();
    if (!brush || from >= strip.dots().size()) return true;
    brush->drawDots(strip, from, cache.target.get());
    cache.target->submitCommands();
    if (pending) pending->drawn = strip.dots().size();
    else cache.pending.push_back({&strip, strip.dots().size(), strip.dotsVersion()});
    // The kept parts fit painting on the current layer alone; a stroke on another layer changes
    // one of them, so everything is composed again.
    if (strip.layer == composite_->current) recomposite(dotsRect(strip.dots(), from, *screen));
    else composeScreen(*screen);
    return true;
}

// Stamps of a group still open are drawn into the cache here and noted as pending; reconcile()
// matches them with the group once it is closed.
bool LayeredRenderer::drawStamp(Chartlet& chartlet) {
    if (isPlain()) return false;
    RenderTarget* screen = canvas_.screenTarget();
    if (!screen) return true;
    screen->drawDeferred();
    // A stamp placed alone is closed at once: preparing draws it as the layer's next item.
    if (!prepare()) return true;
    const CanvasElement* open = canvas_.data().currentElement.get();
    auto* group = dynamic_cast<const ChartletGroup*>(open);
    const bool inOpenGroup = group && std::any_of(group->elements.begin(), group->elements.end(),
                                                  [&](const auto& element) { return element.get() == &chartlet; });
    // A stamp outside the open group has no more to do here, and drawing it again would put it
    // down twice.
    if (!inOpenGroup) return true;
    const LayerState* layer = stack_.find(chartlet.layer);
    if (!layer) return true;
    if (!caches_.count(chartlet.layer)) ensure(*layer, *screen);
    Cache& cache = caches_[chartlet.layer];
    chartlet.draw(cache.target.get());
    cache.target->submitCommands();
    // The count and version are for strokes; a stamp is matched by its address alone, so zeros do.
    cache.pending.push_back({&chartlet, 0, 0});
    if (chartlet.layer == composite_->current)
        recomposite({0, 0, composite_->screen->width(), composite_->screen->height()});
    else
        composeScreen(*screen);
    return true;
}
