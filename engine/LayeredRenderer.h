#pragma once
// Draws a drawing of several layers. The canvas keeps its single-sheet machinery for a plain
// stack (one visible, normal layer at full opacity: the screen is that layer, element by
// element) and hands everything else to this renderer: redraws, the painting path and stamps.
//
// Each layer is drawn from the record into a cache of the screen's size and viewport, which
// remembers the items it holds: asked again, it draws only the items added since (or
// everything, when its items are no longer the beginning of the layer's). Caches are let go
// under a memory budget, least recently used first, never the current layer's; they can
// always be drawn again from the record. The screen shows the visible layers composited bottom
// first over transparent (Compositor). The layers below the current one are composited once
// into a "below" texture and, when they are all normal, the layers above into an "above"
// texture, so a frame of painting draws the new dots into the current layer and composites
// again only the rectangle they touched. Another target (a snapshot, a picture of the drawing)
// gets the same composite drawn at its own viewport, with layers drawn for it alone.
#include "Compositor.h"
#include "Layers.h"
#include "RedrawSnapshots.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class Canvas;
class CanvasData;
class Chartlet;
class LineStrip;
class RenderTarget;

class LayeredRenderer {
public:
    explicit LayeredRenderer(Canvas& canvas);
    ~LayeredRenderer();

    // The stack of the canvas's record as it stands (folded again only when the record changed
    // other than by strokes and stamps added).
    const LayerStack& stack();
    bool isPlain() { return stack().plain; }

    // Draws the composite of the stack into the target (the screen target through the caches)
    // and submits. False, with nothing done, when the stack is plain.
    bool redraw(RenderTarget& target);
    // Painting: the strip's dots from `first` on go into its layer, and the screen is composited
    // again where they landed. False when the stack is plain.
    bool drawDots(LineStrip& strip, size_t first);
    // A stamp just recorded: drawn into its layer, the screen composited again. False when the
    // stack is plain.
    bool drawStamp(Chartlet& chartlet);

    // Off: nothing is kept; every redraw draws every layer again from the record (for
    // comparisons). Turning it off lets the caches go.
    void setCachesEnabled(bool enabled);
    bool cachesEnabled() const { return cachesEnabled_; }
    // The bytes the layer caches may hold together (the current layer's is always kept).
    static constexpr size_t kDefaultCacheBudget = size_t(384) << 20;
    void setCacheBudget(size_t bytes);
    size_t cachedBytes() const;
    size_t cachedLayers() const { return caches_.size(); }
    // The layer's own pixels at the screen's viewport (premultiplied RGBA8, row 0 the top), as
    // the composite uses them; empty for a layer not in the stack or without a screen target.
    std::vector<uint8_t> layerPixels(LayerID id);
    // Lets every cache and texture go (they are made again when needed).
    void releaseAll();

private:
    using Key = RedrawSnapshots::Key;
    struct Pending {
        const CanvasElement* element = nullptr;
        size_t drawn = 0;        // a strip's dots drawn
        uint64_t version = 0;    // a strip's dotsVersion when they were drawn
    };
    struct Cache {
        std::unique_ptr<RenderTarget> target;
        std::vector<LayerItem> items;  // drawn into it, in order
        std::vector<Pending> pending;  // drawn after them by painting, not in the record's items yet
        uint64_t stackVersion = 0;     // the fold its items were checked against
        uint64_t remakes = 0;          // LineStrip::remakes() when it was checked
        uint64_t lastUse = 0;
    };
    // What the screen shows, composited for painting on `current`.
    struct Composite {
        Key key;
        std::shared_ptr<gpu::Texture> screen;
        LayerID current = 0;
        uint64_t stackVersion = 0;
        // The visible layers above up to the last one not normal, blended one by one every
        // frame (none: aboveCombined); `above_` holds the normal ones above those, combined.
        bool aboveCombined = true;
        std::vector<LayerID> above;
    };

    Key keyOf(const RenderTarget& target) const;
    std::unique_ptr<RenderTarget> makeTarget(const RenderTarget& like) const;
    std::shared_ptr<gpu::Texture> takeTexture(int width, int height);
    void giveBack(std::shared_ptr<gpu::Texture> texture);
    void clearTexture(gpu::CommandBuffer& commands, const std::shared_ptr<gpu::Texture>& texture);

    // Brings the layer's cache up to its items; true when its pixels changed.
    bool ensure(const LayerState& layer, const RenderTarget& screen);
    // Matches what painting drew after the cached items with the layer's next items.
    bool reconcile(Cache& cache, const std::vector<LayerItem>& items, bool& changed);
    void drawItems(RenderTarget& into, const std::vector<LayerItem>& items, size_t from, bool screen);
    void trim(LayerID keep, const std::vector<LayerID>& needed);
    void drop(LayerID id);

    // The composite of every visible layer into `out` (a texture of the view's size): layers
    // come from `layerTexture`; below and above are kept for painting when `keep`.
    template <class LayerTexture>
    void composite(const std::shared_ptr<gpu::Texture>& out, int width, int height, LayerTexture layerTexture, bool keep);
    // The screen composited anew through the caches.
    void composeScreen(RenderTarget& screen);
    // Composites the screen again over the rectangle, from below, the current layer and above.
    void recomposite(gpu::Region rect);
    // Makes the screen's composite current for painting; true when it is.
    bool prepare();

    Canvas& canvas_;
    Compositor compositor_;
    std::shared_ptr<gpu::CommandQueue> queue_;

    // The record the stack was folded from.
    std::weak_ptr<CanvasData> data_;
    size_t folded_ = 0;
    const CanvasElement* last_ = nullptr;
    LayerBase base_;
    LayerStack stack_;
    uint64_t stackVersion_ = 0;

    std::map<LayerID, Cache> caches_;
    bool cachesEnabled_ = true;
    size_t budget_ = kDefaultCacheBudget;
    uint64_t clock_ = 0;

    std::optional<Composite> composite_;
    gpu::Region touched_;  // where reconciling drew the rest of a stroke into its layer
    std::shared_ptr<gpu::Texture> below_, above_;
    std::vector<std::shared_ptr<gpu::Texture>> spares_;
};
