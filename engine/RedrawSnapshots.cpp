#include "RedrawSnapshots.h"

#include "CanvasData.h"
#include "Chartlet.h"
#include "LineStrip.h"
#include "gpu/Gpu.h"

#include <algorithm>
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

const RedrawSnapshots::Snapshot* RedrawSnapshots::nearest(const Key& key, const std::vector<Element>& elements,
                                                          size_t count) const {
    const Snapshot* best = nullptr;
    for (const Snapshot& snapshot : snapshots_)
        if (snapshot.key == key && (!best || snapshot.elements.size() > best->elements.size()) &&
            begins(snapshot, elements, count))
            best = &snapshot;
    return best;
}

bool RedrawSnapshots::isDue(const Key& key, const std::vector<Element>& elements, size_t count) const {
    if (count == 0 || count > elements.size()) return false;
    const Snapshot* below = nearest(key, elements, count);
    const size_t from = below ? below->elements.size() : 0;
    if (from == count) return false;
    if (count - from >= kElementsBetween) return true;
    size_t dots = 0;
    for (size_t i = from; i < count; ++i) dots += cost(*elements[i]);
    return dots >= kDotsBetween;
}

std::shared_ptr<gpu::Texture> RedrawSnapshots::recycle(const Key& key, const CanvasData& data) {
    if (snapshots_.size() < kMaxSnapshots) return nullptr;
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
    auto texture = std::move(snapshots_[victim].texture);
    snapshots_.erase(snapshots_.begin() + std::ptrdiff_t(victim));
    if (!texture || texture->width() != key.width || texture->height() != key.height) return nullptr;
    return texture;
}

RedrawSnapshots::Snapshot RedrawSnapshots::make(const Key& key, std::vector<Element> elements,
                                                std::shared_ptr<gpu::Texture> texture) const {
    std::vector<uint64_t> versions(elements.size(), 0);
    std::vector<const LineStrip*> strips(elements.size(), nullptr);
    // The picture with the most elements that this one continues lends its strokes.
    size_t known = 0;
    for (const Snapshot& other : snapshots_)
        if (other.elements.size() > known && other.elements.size() <= elements.size() &&
            std::equal(other.elements.begin(), other.elements.end(), elements.begin())) {
            known = other.elements.size();
            std::copy(other.strips.begin(), other.strips.end(), strips.begin());
        }
    for (size_t i = known; i < elements.size(); ++i) strips[i] = dynamic_cast<const LineStrip*>(elements[i].get());
    for (size_t i = 0; i < elements.size(); ++i)
        if (strips[i]) versions[i] = strips[i]->dotsVersion();
    return {key, std::move(elements), std::move(versions), std::move(strips), std::move(texture)};
}

void RedrawSnapshots::add(const Key& key, std::vector<Element> elements, std::shared_ptr<gpu::Texture> texture) {
    if (!texture) return;
    snapshots_.push_back(make(key, std::move(elements), std::move(texture)));
}

std::shared_ptr<gpu::Texture> RedrawSnapshots::keepShown(const Key& key, std::vector<Element> elements,
                                                         std::shared_ptr<gpu::Texture> texture) {
    std::shared_ptr<gpu::Texture> freed = shown_ ? std::move(shown_->texture) : nullptr;
    shown_.reset();
    if (texture) shown_ = make(key, std::move(elements), std::move(texture));
    if (freed && (freed->width() != key.width || freed->height() != key.height)) return nullptr;
    return freed;
}

std::shared_ptr<gpu::Texture> RedrawSnapshots::takeShown(const Key& key, const std::vector<Element>& elements) {
    if (!shown_ || !(shown_->key == key) || shown_->elements.size() != elements.size() ||
        !begins(*shown_, elements, elements.size()))
        return nullptr;
    auto texture = std::move(shown_->texture);
    shown_.reset();
    return texture;
}

size_t RedrawSnapshots::bytes() const {
    size_t total = 0;
    auto add = [&](const Snapshot& snapshot) {
        if (snapshot.texture) total += size_t(snapshot.texture->width()) * size_t(snapshot.texture->height()) * 4;
    };
    for (const Snapshot& snapshot : snapshots_) add(snapshot);
    if (shown_) add(*shown_);
    return total;
}
