#include "RedrawSnapshots.h"

#include "CanvasData.h"
#include "Chartlet.h"
#include "LineStrip.h"
#include "RenderTarget.h"
#include "gpu/Gpu.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <typeinfo>

namespace {

constexpr size_t kStampCost = 256;

// Whether the snapshot's elements are the beginning of `elements` (up to `count` of them) and
// would still draw as they did: the same dots, and every stroke's brush alive (a stroke whose
// brush is gone draws nothing in a redraw).
bool begins(const RedrawSnapshots::Snapshot& snapshot, const std::vector<RedrawSnapshots::Element>& elements,
            size_t count) {
    const auto& prefix = snapshot.elements;
    if (prefix.size() > count || count > elements.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (prefix[i] != elements[i]) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (const LineStrip* strip = snapshot.strips[i];
            strip && (strip->dotsVersion() != snapshot.versions[i] || strip->brush.expired()))
            return false;
    return true;
}

// The picture with the most elements among `pictures` that begins `elements` under `key`.
const RedrawSnapshots::Snapshot* nearestIn(const std::vector<RedrawSnapshots::Snapshot>& pictures,
                                           const RedrawSnapshots::Key& key,
                                           const std::vector<RedrawSnapshots::Element>& elements, size_t count,
                                           const RedrawSnapshots::Snapshot* best) {
    for (const RedrawSnapshots::Snapshot& snapshot : pictures)
        if (snapshot.key == key && (!best || snapshot.elements.size() > best->elements.size()) &&
            begins(snapshot, elements, count))
            best = &snapshot;
    return best;
}

bool fits(const gpu::Texture& texture, const RedrawSnapshots::Key& key) {
    return texture.width() == key.width && texture.height() == key.height;
}

// How many of the first `count` elements the picture shows under `key`, when it shows their
// beginning.
std::optional<size_t> showing(const RedrawSnapshots::Snapshot& snapshot, const RedrawSnapshots::Key& key,
                              const std::vector<RedrawSnapshots::Element>& elements, size_t count) {
    if (!(snapshot.key == key) || !begins(snapshot, elements, count)) return std::nullopt;
    return snapshot.elements.size();
}

// The spare textures. Never destroyed: at exit the GPU context may be gone before them.
std::vector<std::shared_ptr<gpu::Texture>>& spares() {
    static auto* textures = new std::vector<std::shared_ptr<gpu::Texture>>();
    return *textures;
}

// The elements a redo would bring back one by one, after the current ones.
std::vector<RedrawSnapshots::Element> redoLine(const CanvasData& data) {
    std::vector<RedrawSnapshots::Element> line = data.elements;
    for (auto entry = data.undoArray.rbegin(); entry != data.undoArray.rend(); ++entry) {
        if (dynamic_cast<const ClearAction*>(entry->get())) break;
        line.push_back(*entry);
    }
    return line;
}

}  // namespace

size_t RedrawSnapshots::cost(const CanvasElement& element) {
    if (auto* strip = dynamic_cast<const LineStrip*>(&element)) return strip->dots().size();
    if (dynamic_cast<const Chartlet*>(&element)) return kStampCost;
    if (auto* group = dynamic_cast<const ElementGroup<Chartlet>*>(&element)) return kStampCost * group->elements.size();
    return 1;
}

std::optional<std::vector<gpu::Region>> RedrawSnapshots::touchedRegions(const RenderTarget& target,
                                                                         const std::vector<Element>& elements,
                                                                         size_t from, size_t to, int tileSize) {
    const int width = int(target.drawableSize().width), height = int(target.drawableSize().height);
    if (width <= 0 || height <= 0 || tileSize <= 0) return std::vector<gpu::Region>{};
    std::vector<ContentBox> boxes;
    for (size_t i = from; i < to && i < elements.size(); ++i)
        if (!elements[i]->touchedBoxes(boxes)) return std::nullopt;
    // Content pixels to target pixels, as the dot and stamp shaders place them:
    // (p · scale − offset) · k. Two pixels more on every side for rasterizing and rounding.
    const ViewportTransform& transform = target.viewportTransform();
    const double scale = transform.scale, k = target.projectionMagnification();
    if (!(scale > 0) || !(k > 0) || !std::isfinite(scale * k)) return std::nullopt;
    const int columns = (width + tileSize - 1) / tileSize, rows = (height + tileSize - 1) / tileSize;
    std::vector<uint8_t> touched(size_t(columns) * size_t(rows), 0);
    const double limit = 1 << 24;
    auto pixel = [&](double p, double offset) { return std::clamp((p * scale - offset) * k, -limit, limit); };
    for (const ContentBox& box : boxes) {
        const int x0 = int(std::floor(pixel(box.minX, transform.offset.x))) - 2;
        const int y0 = int(std::floor(pixel(box.minY, transform.offset.y))) - 2;
        const int x1 = int(std::ceil(pixel(box.maxX, transform.offset.x))) + 2;
        const int y1 = int(std::ceil(pixel(box.maxY, transform.offset.y))) + 2;
        if (x1 <= 0 || y1 <= 0 || x0 >= width || y0 >= height) continue;
        const int c0 = std::max(x0, 0) / tileSize, c1 = (std::min(x1, width) - 1) / tileSize;
        const int r0 = std::max(y0, 0) / tileSize, r1 = (std::min(y1, height) - 1) / tileSize;
        for (int r = r0; r <= r1; ++r)
            std::fill_n(touched.begin() + std::ptrdiff_t(r) * columns + c0, c1 - c0 + 1, uint8_t(1));
    }
    // Runs of touched tiles along each row of tiles, a run joined to the same run in the row
    // above.
    std::vector<gpu::Region> regions;
    std::vector<std::pair<int, size_t>> open, next;  // a run's first column, its region
    for (int r = 0; r < rows; ++r) {
        next.clear();
        for (int c = 0; c < columns;) {
            if (!touched[size_t(r) * columns + c]) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < columns && touched[size_t(r) * columns + c]) ++c;
            const int x = first * tileSize, w = std::min(c * tileSize, width) - x;
            const int y = r * tileSize, h = std::min(y + tileSize, height) - y;
            auto above = std::find_if(open.begin(), open.end(), [&](const auto& run) {
                return run.first == first && regions[run.second].width == w;
            });
            if (above != open.end()) {
                regions[above->second].height += h;
                next.push_back(*above);
            } else {
                regions.push_back({x, y, w, h});
                next.push_back({first, regions.size() - 1});
            }
        }
        std::swap(open, next);
    }
    return regions;
}

const RedrawSnapshots::Snapshot* RedrawSnapshots::nearest(const Key& key, const std::vector<Element>& elements,
                                                          size_t count) const {
    return nearestIn(recent_, key, elements, count, nearestIn(snapshots_, key, elements, count, nullptr));
}

bool RedrawSnapshots::isDue(const Key& key, const std::vector<Element>& elements, size_t count) const {
    if (count == 0 || count > elements.size()) return false;
    // The recent pictures come and go with every element: the spacing is the others'.
    const Snapshot* below = nearestIn(snapshots_, key, elements, count, nullptr);
    const size_t from = below ? below->elements.size() : 0;
    if (from == count) return false;
    if (count - from >= kElementsBetween) return true;
    size_t dots = 0;
    for (size_t i = from; i < count; ++i) dots += cost(*elements[i]);
    return dots >= kDotsBetween;
}

RedrawSnapshots::Freed RedrawSnapshots::recycle(const Key& key, const CanvasData& data, size_t count) {
    if (snapshots_.size() < kMaxSnapshots) return {};
    // Pictures that no redraw of this drawing can start from go first: another viewport, or
    // elements that are neither the drawing, nor what redo brings back, nor the drawing before
    // the last clear. Among the rest, the one farthest from the drawing as it stands.
    const auto line = redoLine(data);
    const std::vector<Element> none;
    const auto& beforeClear = data.clearedElements.empty() ? none : data.clearedElements.back();
    const size_t now = data.elements.size();
    size_t victim = 0, worst = 0;
    for (size_t i = 0; i < snapshots_.size(); ++i) {
        const Snapshot& snapshot = snapshots_[i];
        const bool useful = snapshot.key == key && (begins(snapshot, line, line.size()) ||
                                                    begins(snapshot, beforeClear, beforeClear.size()));
        const size_t n = snapshot.elements.size();
        const size_t distance = n > now ? n - now : now - n;
        const size_t score = useful ? distance : std::numeric_limits<size_t>::max() - i;
        if (i == 0 || score > worst) victim = i, worst = score;
    }
    Freed freed{std::move(snapshots_[victim].texture), showing(snapshots_[victim], key, data.elements, count)};
    snapshots_.erase(snapshots_.begin() + std::ptrdiff_t(victim));
    if (!freed.texture || !fits(*freed.texture, key)) {
        giveBack(std::move(freed.texture));
        return {};
    }
    return freed;
}

RedrawSnapshots::Snapshot RedrawSnapshots::make(const Key& key, std::vector<Element> elements,
                                                std::shared_ptr<gpu::Texture> texture) const {
    std::vector<uint64_t> versions(elements.size(), 0);
    std::vector<const LineStrip*> strips(elements.size(), nullptr);
    // The picture with the most elements that this one continues lends its strokes.
    size_t known = 0;
    auto lend = [&](const Snapshot& other) {
        if (other.elements.size() > known && other.elements.size() <= elements.size() &&
            std::equal(other.elements.begin(), other.elements.end(), elements.begin())) {
            known = other.elements.size();
            std::copy(other.strips.begin(), other.strips.end(), strips.begin());
        }
    };
    for (const Snapshot& other : snapshots_) lend(other);
    for (const Snapshot& other : recent_) lend(other);
    if (shown_) lend(*shown_);
    for (size_t i = known; i < elements.size(); ++i) strips[i] = dynamic_cast<const LineStrip*>(elements[i].get());
    for (size_t i = 0; i < elements.size(); ++i)
        if (strips[i]) versions[i] = strips[i]->dotsVersion();
    return {key, std::move(elements), std::move(versions), std::move(strips), std::move(texture)};
}

void RedrawSnapshots::add(const Key& key, std::vector<Element> elements, std::shared_ptr<gpu::Texture> texture) {
    if (!texture) return;
    snapshots_.push_back(make(key, std::move(elements), std::move(texture)));
}

void RedrawSnapshots::clear() {
    for (Snapshot& snapshot : snapshots_) giveBack(std::move(snapshot.texture));
    for (Snapshot& snapshot : recent_) giveBack(std::move(snapshot.texture));
    if (shown_) giveBack(std::move(shown_->texture));
    snapshots_.clear();
    recent_.clear();
    shown_.reset();
}

bool RedrawSnapshots::hasRecent(const Key& key, const std::vector<Element>& elements) const {
    for (const Snapshot& snapshot : recent_)
        if (snapshot.key == key && snapshot.elements.size() == elements.size() &&
            begins(snapshot, elements, elements.size()))
            return true;
    return false;
}

RedrawSnapshots::Freed RedrawSnapshots::makeRoomForRecent(const Key& key, const CanvasData& data) {
    const auto& elements = data.elements;
    // The one kept: the newest that begins the drawing with fewer elements (undoing the last
    // element shows it).
    const Snapshot* keep = nullptr;
    for (const Snapshot& snapshot : recent_)
        if (snapshot.key == key && snapshot.elements.size() < elements.size() &&
            (!keep || snapshot.elements.size() > keep->elements.size()) &&
            begins(snapshot, elements, elements.size()))
            keep = &snapshot;
    // The texture freed: the one showing most of the drawing, which needs least copied.
    Freed freed;
    auto consider = [&](Snapshot& snapshot) {
        if (!snapshot.texture || !fits(*snapshot.texture, key)) {
            giveBack(std::move(snapshot.texture));
            return;
        }
        const auto shows = showing(snapshot, key, elements, elements.size());
        if (!freed.texture || (shows && (!freed.shows || *shows > *freed.shows))) {
            giveBack(std::move(freed.texture));
            freed = {std::move(snapshot.texture), shows};
        } else {
            giveBack(std::move(snapshot.texture));
        }
    };
    std::vector<Snapshot> kept;
    for (Snapshot& snapshot : recent_) {
        if (&snapshot == keep) kept.push_back(std::move(snapshot));
        else consider(snapshot);
    }
    recent_ = std::move(kept);
    // The picture kept for stepping back is gone for good once a new element cut the redo
    // line it stood on (and it is not the drawing before the last clear).
    if (shown_) {
        const auto line = redoLine(data);
        const std::vector<Element> none;
        const auto& beforeClear = data.clearedElements.empty() ? none : data.clearedElements.back();
        if (!begins(*shown_, line, line.size()) && !begins(*shown_, beforeClear, beforeClear.size())) {
            consider(*shown_);
            shown_.reset();
        }
    }
    return freed;
}

void RedrawSnapshots::addRecent(const Key& key, std::vector<Element> elements, std::shared_ptr<gpu::Texture> texture) {
    if (!texture) return;
    recent_.push_back(make(key, std::move(elements), std::move(texture)));
    while (recent_.size() > kMaxRecent) {
        giveBack(std::move(recent_.front().texture));
        recent_.erase(recent_.begin());
    }
}

std::shared_ptr<gpu::Texture> RedrawSnapshots::keepShown(const Key& key, std::vector<Element> elements,
                                                         std::shared_ptr<gpu::Texture> texture) {
    std::shared_ptr<gpu::Texture> freed = shown_ ? std::move(shown_->texture) : nullptr;
    shown_.reset();
    if (texture) {
        shown_ = make(key, std::move(elements), std::move(texture));
        // A recent picture of the same drawing would only hold a second copy of it.
        for (auto it = recent_.begin(); it != recent_.end();)
            if (it->key == key && it->elements.size() == shown_->elements.size() &&
                begins(*it, shown_->elements, shown_->elements.size())) {
                giveBack(std::move(it->texture));
                it = recent_.erase(it);
            } else {
                ++it;
            }
    }
    if (freed && !fits(*freed, key)) {
        giveBack(std::move(freed));
        return nullptr;
    }
    return freed;
}

std::shared_ptr<gpu::Texture> RedrawSnapshots::takeExact(const Key& key, const std::vector<Element>& elements) {
    auto exact = [&](const Snapshot& snapshot) {
        return snapshot.key == key && snapshot.elements.size() == elements.size() &&
               begins(snapshot, elements, elements.size());
    };
    if (shown_ && exact(*shown_)) {
        auto texture = std::move(shown_->texture);
        shown_.reset();
        return texture;
    }
    for (auto it = recent_.begin(); it != recent_.end(); ++it)
        if (exact(*it)) {
            auto texture = std::move(it->texture);
            recent_.erase(it);
            return texture;
        }
    return nullptr;
}

std::shared_ptr<gpu::Texture> RedrawSnapshots::spareTexture(int width, int height, gpu::PixelFormat format) {
    auto& textures = spares();
    for (auto it = textures.begin(); it != textures.end(); ++it)
        if ((*it)->width() == width && (*it)->height() == height && (*it)->pixelFormat() == format) {
            auto texture = std::move(*it);
            textures.erase(it);
            return texture;
        }
    return nullptr;
}

void RedrawSnapshots::giveBack(std::shared_ptr<gpu::Texture> texture) {
    // Only a texture nothing else holds (a frame on screen may still show the screen's old one).
    if (!texture || texture.use_count() != 1) return;
    auto& textures = spares();
    textures.push_back(std::move(texture));
    if (textures.size() > kSpareTextures) textures.erase(textures.begin());
}

void RedrawSnapshots::releaseSpares() { spares().clear(); }

size_t RedrawSnapshots::spareBytes() {
    size_t total = 0;
    for (const auto& texture : spares()) total += size_t(texture->width()) * size_t(texture->height()) * 4;
    return total;
}

std::vector<const RedrawSnapshots::Snapshot*> RedrawSnapshots::pictures() const {
    std::vector<const Snapshot*> all;
    for (const Snapshot& snapshot : snapshots_) all.push_back(&snapshot);
    for (const Snapshot& snapshot : recent_) all.push_back(&snapshot);
    if (shown_) all.push_back(&*shown_);
    return all;
}

size_t RedrawSnapshots::bytes() const {
    size_t total = 0;
    auto add = [&](const Snapshot& snapshot) {
        if (snapshot.texture) total += size_t(snapshot.texture->width()) * size_t(snapshot.texture->height()) * 4;
    };
    for (const Snapshot& snapshot : snapshots_) add(snapshot);
    for (const Snapshot& snapshot : recent_) add(snapshot);
    if (shown_) add(*shown_);
    return total;
}
