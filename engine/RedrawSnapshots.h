#pragma once
// Pictures of the committed drawing at a few points of its history, so that undo, redo and
// undoing a clear replay only the elements after the nearest picture instead of the whole
// record. A picture stands for the exact elements drawn into it (the same objects, in the
// same order) under one viewport; a redraw starting from it gives the same bytes as a redraw
// from a blank target, because elements never change once closed.
//
// Pictures are taken while the canvas is idle (no element open, the screen showing exactly
// the record), never while a stroke is painted: a few spaced along the drawing's history,
// and the newest two of the drawing as it stood after its last closed elements, so undoing
// the element just added swaps textures instead of copying and replaying.
#include "CanvasElement.h"
#include "core/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CanvasData;
class LineStrip;
class RenderTarget;
namespace gpu { class Texture; enum class PixelFormat; struct Region; }

class RedrawSnapshots {
public:
    RedrawSnapshots() = default;
    RedrawSnapshots(const RedrawSnapshots&) = delete;
    RedrawSnapshots& operator=(const RedrawSnapshots&) = delete;
    ~RedrawSnapshots() { clear(); }

    using Element = std::shared_ptr<CanvasElement>;

    // What a picture depends on besides its elements: the target's texture size and viewport.
    struct Key {
        int width = 0, height = 0;
        double scale = 1, zoom = 1, contentScaleFactor = 1, nativeScale = 1;
        CGPoint contentOffset;
        friend bool operator==(const Key&, const Key&) = default;
    };

    struct Snapshot {
        Key key;
        std::vector<Element> elements;   // drawn into the picture, in order
        std::vector<uint64_t> versions;  // of their dots (strokes), as they were drawn
        // The strokes among them (nothing for any other element), found once: a picture is
        // checked against the drawing on every redraw, and the drawing can hold 10,000 strokes.
        std::vector<const LineStrip*> strips;
        std::shared_ptr<gpu::Texture> texture;
    };

    static constexpr size_t kMaxSnapshots = 4;
    // A new picture is due once this many elements, or elements costing this many dots, were
    // drawn after the nearest one: a redraw replays at most about that much.
    static constexpr size_t kElementsBetween = 32;
    static constexpr size_t kDotsBetween = 16384;

    // The picture with the most elements that begins `elements` under `key`, or nothing.
    const Snapshot* nearest(const Key& key, const std::vector<Element>& elements, size_t count) const;
    const Snapshot* nearest(const Key& key, const std::vector<Element>& elements) const {
        return nearest(key, elements, elements.size());
    }
    // Whether the first `count` elements deserve a spaced picture of their own.
    bool isDue(const Key& key, const std::vector<Element>& elements, size_t count) const;
    // A texture given up by a picture, and what it still shows: the first `shows` elements of
    // the drawing it is wanted for (nothing when they are not the beginning of it). A picture
    // of more of the drawing needs only the regions the elements after those touched copied.
    struct Freed {
        std::shared_ptr<gpu::Texture> texture;
        std::optional<size_t> shows;
    };
    // A texture for a new spaced picture of the first `count` elements of `data`: one freed
    // from the picture least likely to help `data` again when all places are taken (nothing
    // when none fits the key), or nothing to make a new one.
    Freed recycle(const Key& key, const CanvasData& data, size_t count);
    void add(const Key& key, std::vector<Element> elements, std::shared_ptr<gpu::Texture> texture);
    // Drops every picture; their textures go to the spare ones.
    void clear();

    // The newest pictures of the drawing as it stood: whether one shows exactly `elements`.
    bool hasRecent(const Key& key, const std::vector<Element>& elements) const;
    // Before a recent picture of the drawing is added: keeps only the newest recent picture
    // that begins it with fewer elements (what undoing the last one shows), drops the kept
    // picture when no step can reach it any more, and returns a texture of `key`'s size freed
    // from those (the one showing most of the drawing), or nothing.
    Freed makeRoomForRecent(const Key& key, const CanvasData& data);
    void addRecent(const Key& key, std::vector<Element> elements, std::shared_ptr<gpu::Texture> texture);
    static constexpr size_t kMaxRecent = 2;

    // Besides those pictures: the one the screen showed before the last undo, redo or clear,
    // whose texture the screen gave up instead of drawing over it. Stepping back to it (undo
    // then redo, clear then undoing it) is a swap of textures. Keeps `texture` as that
    // picture and returns the texture of the one it replaces, for the screen to draw into.
    // A recent picture that shows the same elements goes (the kept one stands for it).
    std::shared_ptr<gpu::Texture> keepShown(const Key& key, std::vector<Element> elements,
                                            std::shared_ptr<gpu::Texture> texture);
    // The texture of the kept or a recent picture that shows exactly `elements` under `key`
    // (the picture is given up), or nothing.
    std::shared_ptr<gpu::Texture> takeExact(const Key& key, const std::vector<Element>& elements);

    // Textures of pictures no longer held, kept for the next pictures of the same size and
    // format in this process (by any canvas): a new texture costs a zero-fill of every page,
    // about 30 ms for 2048 × 1536 on a software rasterizer. At most kSpareTextures are kept.
    static std::shared_ptr<gpu::Texture> spareTexture(int width, int height, gpu::PixelFormat format);
    static void giveBack(std::shared_ptr<gpu::Texture> texture);
    static size_t spareBytes();
    // Lets the spare textures go (a host whose screen closed, or that stayed idle). GUI thread,
    // while the device lives.
    static void releaseSpares();
    static constexpr size_t kSpareTextures = kMaxSnapshots + kMaxRecent + 1;

    // Every picture held: the spaced ones, the recent ones, the kept one.
    std::vector<const Snapshot*> pictures() const;
    // Pictures held, the kept and the recent ones included.
    size_t count() const { return snapshots_.size() + recent_.size() + (shown_ ? 1 : 0); }
    // Texture memory held, in bytes.
    size_t bytes() const;

    // Replaying an element costs about this many dots (a stamp is counted as a large dot).
    static size_t cost(const CanvasElement& element);

    // Where a picture of elements [0, to) differs from one of [0, from) drawn into the target
    // (the screen target, whose dots the elements hold): the kTileSize tiles their boxes
    // touch, as few rectangles, cut to the target. Nothing when an element cannot tell what
    // it touches (everything may differ).
    static std::optional<std::vector<gpu::Region>> touchedRegions(const RenderTarget& target,
                                                                  const std::vector<Element>& elements,
                                                                  size_t from, size_t to, int tileSize = kTileSize);
    // Smaller tiles copy fewer bytes for a stroke (a 16 px dab's path through 32 px tiles
    // takes about 0.7 × the bytes of 64 px ones); the copy costs by the byte, not by the region.
    static constexpr int kTileSize = 32;

private:
    // A picture of these elements, their strokes found (lent by a picture it continues).
    Snapshot make(const Key& key, std::vector<Element> elements, std::shared_ptr<gpu::Texture> texture) const;

    std::vector<Snapshot> snapshots_;
    std::vector<Snapshot> recent_;  // oldest first
    std::optional<Snapshot> shown_;
};
