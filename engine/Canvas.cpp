/*
 * Turns touches, taps and chartlets into entries of the drawing's record (`data_`) and keeps the
 * screen target's pixels in step with that record. New stroke dots are recorded first and painted
 * a little later from the recorded strip, while undo, redo, loading and layout repaint through
 * `replay()`. Repainting is shortened by pictures in `snapshots_`, which are filed under the
 * viewport and the list of elements they show. `screenMatchesRecord_`, `screenKey_` and
 * `screenRemakes_` together say whether the pixels on screen can stand in for a fresh redraw, so
 * code that changes pixels or record has to keep them right. `setUp()` has to run first, because
 * `data_` is used without a null check.
 */
#include "Canvas.h"

#include "Brush.h"
#include "Chartlet.h"
#include "LayeredRenderer.h"
#include "LineStrip.h"
#include "Printer.h"
#include "core/Files.h"
#include "core/Screen.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// Whether a redraw that has just drawn `element`, the `drawn`-th of `total`, takes a picture
// there. One is due once kElementsBetween elements, or elements costing kDotsBetween dots, were
// drawn after the last; only the last few due points are kept, so only they are taken.
bool pictureDueAfter(const CanvasElement& element, size_t drawn, size_t total, size_t& lastPicture, size_t& dotsSince) {
    // The stretch at the end of the drawing that the kept pictures can cover. If, say, 4 pictures
    // were kept 10 elements apart, the span would be 30, and of 100 elements the pictures would
    // start at the 70th: 70, 80, 90 and 100.
    const size_t span = (RedrawSnapshots::kMaxSnapshots - 1) * RedrawSnapshots::kElementsBetween;
    const size_t keepFrom = total > span ? total - span : 0;
    dotsSince += RedrawSnapshots::cost(element);
    const bool due = drawn - lastPicture >= RedrawSnapshots::kElementsBetween || dotsSince >= RedrawSnapshots::kDotsBetween;
    // A picture that is due too early is skipped without resetting the counters, so it stays due
    // and is taken at the first element from `keepFrom` on.
    if (!due || drawn < keepFrom) return false;
    lastPicture = drawn;
    dotsSince = 0;
    return true;
}

}  // namespace

// The brushes refer back to the canvas through a weak pointer, so the canvas can own them without
// a cycle that would keep both alive.
void Canvas::setUp() {
    MetalView::setUp();
    auto self = selfAsCanvas();
    defaultBrush_ = Brush::make<Brush>(std::string("penmark.default"), std::nullopt, self);
    currentBrush_ = defaultBrush_;
    printer_ = Brush::make<Printer>(std::string("penmark.printer"), std::nullopt, self);
    data_ = std::make_shared<CanvasData>();
}

// Before there is a screen target the default mapping is returned, so callers need no check of
// their own.
ViewToContent viewToContent(const Canvas* canvas) {
    if (!canvas || !canvas->screenTarget()) return {};
    return {canvas->screenTarget()->contentOffset(), canvas->screenTarget()->scale()};
}

double contentScaleFactor(const Canvas* canvas) {
    return canvas ? canvas->contentScaleFactor() : platform::Screen::main().nativeScale();
}

CGSize Canvas::size() const { return drawableSize() / contentScaleFactor(); }

PaperSize Canvas::paperSize() const {
    const CGSize pixels = drawableSize();  // cut to whole pixels, as the targets are
    return {int(pixels.width), int(pixels.height)};
}

// Sizes are clamped and a zero, negative or non-finite scale becomes 1 before the comparison, so
// an oversized request that clamps to the present size changes nothing. With `redraw` false just
// the base class's layout runs: the screen stays marked as not matching the record until something
// repaints it.
void Canvas::setPaper(PaperSize paper, double contentScaleFactor, bool redraw) {
    paper.width = std::clamp(paper.width, 1, PaperSize::kMostSide);
    paper.height = std::clamp(paper.height, 1, PaperSize::kMostSide);
    const double scale = contentScaleFactor > 0 && std::isfinite(contentScaleFactor) ? contentScaleFactor : 1;
    if (paper == paperSize() && scale == this->contentScaleFactor()) return;
    // Pictures of the drawing at the old size are no use at the new one.
    history_.reset();
    snapshots_.clear();
    screenMatchesRecord_ = false;
    setContentScaleFactor(scale);
    // The frame is in points, worked out from the new scale, so the scale is set before it.
    setFrame({{0, 0}, {pointsForPixels(paper.width, scale), pointsForPixels(paper.height, scale)}});
    if (redraw) layoutSubviews();
    else MetalView::layoutSubviews();
}

// Finds a side in points that gives exactly `pixels` once multiplied by the scale and cut to an
// int. The plain quotient can miss by a rounding error: 1 pixel at scale 49 gives 1/49 × 49, just
// under 1 in doubles, which would be cut to 0. The loops step to neighbouring doubles until the
// cut value fits.
double Canvas::pointsForPixels(int pixels, double scale) {
    // Written as a negation so that NaN, which fails every comparison, is replaced as well as zero
    // and negatives.
    if (!(scale > 0)) scale = 1;
    double side = pixels / scale;
    while (int(side * scale) < pixels) side = std::nextafter(side, HUGE_VAL);
    while (side > 0 && int(side * scale) > pixels) side = std::nextafter(side, 0.0);
    return side;
}

void Canvas::addActionObserver(const std::shared_ptr<ActionObserver>& observer) {
    actionObservers_->compact();
    actionObservers_->add(observer);
}

// Nothing here looks for duplicates: a brush registered twice is listed twice, and
// `unregisterBrush()` removes both entries.
void Canvas::registerBrush(const std::shared_ptr<Brush>& brush) {
    brush->setTarget(selfAsCanvas());
    registeredBrushes_.push_back(brush);
}

void Canvas::unregisterBrush(const std::shared_ptr<Brush>& brush) { std::erase(registeredBrushes_, brush); }

// When several registered brushes share a name, the one registered earliest is found.
std::shared_ptr<Brush> Canvas::brush(const std::optional<std::string>& name) const {
    if (!name) return nullptr;
    for (auto& brush : registeredBrushes_)
        if (brush->name() == *name && !brush->fromDrawing) return brush;
    return nullptr;
}

// File errors are rethrown as `gpu::Error` with the same message, so callers that load through the
// canvas handle one kind of error.
std::vector<uint8_t> Canvas::readFile(const std::string& path) {
    try {
        return platform::readFile(path);
    } catch (const platform::FileError& error) {
        throw gpu::Error(error.what());
    }
}

// ---------------------------------------------------------------- textures

std::shared_ptr<MLTexture> Canvas::makeTexture(const std::vector<uint8_t>& data, std::optional<std::string> id) {
    // An id that is already registered wins: its texture is returned and the new data is not
    // looked at, even if it differs. To replace a texture, unregister its id first.
    if (id)
        if (auto existing = texture(*id)) return existing;
    auto made = MetalView::makeTexture(data, std::move(id));
    textures_.push_back(made);
    texturesByID_.emplace(made->id, made);  // the first registration of an id is the one found
    return made;
}

// Follows the same rule for ids as the overload that takes encoded data.
std::shared_ptr<MLTexture> Canvas::makeTexture(const gpu::DecodedImage& image, std::optional<std::string> id) {
    if (id)
        if (auto existing = texture(*id)) return existing;
    auto made = MetalView::makeTexture(image, std::move(id));
    textures_.push_back(made);
    texturesByID_.emplace(made->id, made);
    return made;
}

std::shared_ptr<MLTexture> Canvas::texture(const std::string& id) const {
    auto found = texturesByID_.find(id);
    return found == texturesByID_.end() ? nullptr : found->second;
}

void Canvas::unregisterTexture(const std::string& id) {
    auto found = texturesByID_.find(id);
    if (found == texturesByID_.end()) return;
    // The list entry goes first, because it is looked up through `found`, which the map's erase
    // invalidates.
    std::erase(textures_, found->second);
    texturesByID_.erase(found);
}

// ---------------------------------------------------------------- zoom and scroll

double Canvas::scale() const { return screenTarget() ? screenTarget()->scale() : 1; }
// The viewport setters neither repaint nor touch `screenMatchesRecord_`. The change is noticed
// later, when the viewport's key no longer equals `screenKey_`.
void Canvas::setScale(double scale) { if (screenTarget()) screenTarget()->setScale(scale); }
double Canvas::zoom() const { return screenTarget() ? screenTarget()->zoom() : 1; }
void Canvas::setZoom(double zoom) { if (screenTarget()) screenTarget()->setZoom(zoom); }
CGPoint Canvas::contentOffset() const { return screenTarget() ? screenTarget()->contentOffset() : CGPoint{}; }
void Canvas::setContentOffset(CGPoint offset) { if (screenTarget()) screenTarget()->setContentOffset(offset); }

// ---------------------------------------------------------------- drawing

std::optional<Image> Canvas::snapshot() {
    // The view shows the screen target copied over its cleared drawable, so the view as
    // displayed is one frame rendered and read back.
    drawRect();
    auto drawable = currentDrawable();
    if (!drawable || !screenTarget() || !screenTarget()->texture()) return std::nullopt;
    auto image = makeImage(drawable->texture().get());
    if (image) image->scale = contentScaleFactor();
    return image;
}

void Canvas::resetData(bool redraw) { replaceData(std::make_shared<CanvasData>(), redraw); }

// `old` keeps the previous record alive until the observers have been told. The new record takes
// over the observer list before the redraw, and the observers hear of the replacement after it,
// when the screen can already show the new drawing.
void Canvas::replaceData(std::shared_ptr<CanvasData> data, bool redraw) {
    history_.reset();
    auto old = data_;
    data_ = std::move(data);
    snapshots_.clear();
    screenMatchesRecord_ = false;
    data_->observers = old->observers;
    if (redraw) this->redraw(nullptr);
    data_->observers->dataReplaced(*old, *data_);
}

// Puts a ready picture on screen in place of a redraw. The caller has to know that it shows
// exactly `data` under the current viewport, since the size is the one thing compared here.
// Without a picture or a screen, with an element still open or with another size, it falls back to
// the full redraw.
void Canvas::replaceData(std::shared_ptr<CanvasData> data, std::shared_ptr<gpu::Texture> picture) {
    RenderTarget* screen = screenTarget();
    if (!picture || !screen || data->currentElement) {
        replaceData(std::move(data), true);
        return;
    }
    // Resizing comes before the key, so that the picture is measured against the present drawable
    // size.
    screen->resize(drawableSize());
    const RedrawSnapshots::Key key = snapshotKey(*screen);
    if (picture->width() != key.width || picture->height() != key.height) {
        replaceData(std::move(data), true);
        return;
    }
    auto old = data_;
    data_ = std::move(data);
    snapshots_.clear();
    data_->observers = old->observers;
    screen->discardDeferred();  // what was waiting to be drawn belongs to the old record
    pendingStrip_.reset();
    screen->adoptTexture(std::move(picture));
    screen->submitCommands();
    screenMatches(key);
    picturesDue_ = true;  // the drawing as it stands, for undoing the next element
    history_.reset();
    // The loaded picture covers the last state alone, so undoing further back would mean drawing
    // from the start. A second target is set up under the same viewport, on which
    // `makeHistoryPictures()` replays the elements bit by bit and leaves pictures along the way.
    if (snapshotsEnabled_ && device() && !data_->elements.empty() && layeredRenderer().isPlain()) {
        auto target = std::make_unique<RenderTarget>(drawableSize(), colorPixelFormat(), device());
        target->setScale(screen->scale());
        target->setZoom(screen->zoom());
        target->setContentOffset(screen->contentOffset());
        target->resize(drawableSize());  // the projection and transform of those
        target->clearContents();
        history_ = HistoryReplay{key, data_->elements, std::move(target), LineStrip::remakes()};
    }
    actionObservers_->canvasRedrawn(*this, *screen);
    data_->observers->dataReplaced(*old, *data_);
}

// Does one slice of the replay set up when a picture was loaded. True means that elements are left
// and it should be called again; false means it is finished, dropped or was never set up.
bool Canvas::makeHistoryPictures(std::chrono::milliseconds budget) {
    if (!history_) return false;
    HistoryReplay& history = *history_;
    RenderTarget* screen = screenTarget();
    const auto& elements = data_->elements;
    // The replay is of use while its elements are still the beginning of the record under the same
    // viewport. With 100 elements loaded, drawing 3 more leaves it valid, but undoing back to 99
    // drops it, as does a zoom or a strip whose dots were made anew.
    if (!snapshotsEnabled_ || !screen || !(snapshotKey(*screen) == history.key) ||
        !(snapshotKey(*history.target) == history.key) || history.remakes != LineStrip::remakes() ||
        elements.size() < history.elements.size() ||
        !std::equal(history.elements.begin(), history.elements.end(), elements.begin())) {
        history_.reset();
        return false;
    }
    const size_t total = history.elements.size();
    // A few elements at a time: their rasterizing still runs after the call returns.
    constexpr size_t kElementsPerCall = 8;
    const auto start = std::chrono::steady_clock::now();
    // The budget is looked at after an element is drawn, so even a zero budget makes progress by
    // one. At most 8 go into a call: 100 elements need at least 13 calls.
    for (size_t drawn = 0; history.next < total && drawn < kElementsPerCall; ++drawn) {
        const auto& element = history.elements[history.next];
        if (auto* strip = dynamic_cast<LineStrip*>(element.get())) strip->makeDotsNow();
        element->draw(history.target.get());
        ++history.next;
        // `takeSnapshot()` files the picture under the first `history.next` elements of the
        // record, which the comparison above has shown to be the same ones as in the replay.
        if (pictureDueAfter(*element, history.next, total, history.lastPicture, history.dotsSince))
            takeSnapshot(*history.target, history.next);
        if (std::chrono::steady_clock::now() - start >= budget) break;
    }
    history.target->submitCommands();
    if (history.next < total) return true;
    history_.reset();
    return false;
}

std::optional<RedrawSnapshots::Key> Canvas::screenPictureKey() const {
    if (!screenTarget()) return std::nullopt;
    return snapshotKey(*screenTarget());
}

// Hands out the target's texture without making a copy here, so drawing on the canvas afterwards
// may change it. Asking also closes the open element, through `shownPicture()`.
std::shared_ptr<gpu::Texture> Canvas::recordPicture() {
    if (!shownPicture()) return nullptr;
    return screenTarget()->texture();
}

// An open stroke is closed first, so it becomes a step that can be undone. What the screen shows
// is noted before the record changes, because afterwards the element list no longer describes the
// pixels.
bool Canvas::undo() {
    data_->closeCurrentElement();
    auto shown = shownPicture();
    if (!data_->undo()) return false;
    redrawAfterStep(std::move(shown));
    picturesDue_ = true;
    return true;
}

// Unlike undo, this refuses while an element is open and does not close it.
bool Canvas::redo() {
    if (!data_->canRedo() || data_->currentElement) return false;
    auto shown = shownPicture();
    if (!data_->redo()) return false;
    redrawAfterStep(std::move(shown));
    picturesDue_ = true;
    return true;
}

void Canvas::redraw(RenderTarget* target) { replay(target, 0); }

std::optional<std::vector<CanvasData::Element>> Canvas::shownPicture() {
    RenderTarget* screen = screenTarget();
    // Answers with the list of elements on screen if the pixels are what a redraw would give, and
    // with nothing otherwise. The remake count is compared because a strip whose dots were made
    // anew would now draw differently from the pixels.
    if (!snapshotsEnabled_ || !screen || !screenMatchesRecord_ || !screenKey_ ||
        screenRemakes_ != LineStrip::remakes())
        return std::nullopt;
    data_->closeCurrentElement();
    const RedrawSnapshots::Key key = snapshotKey(*screen);
    auto texture = screen->texture();  // the open stroke's last samples are part of the picture
    if (!(*screenKey_ == key) || !texture || texture->width() != key.width || texture->height() != key.height ||
        key.width != int(drawableSize().width) || key.height != int(drawableSize().height))
        return std::nullopt;
    return data_->elements;
}

// Tries the cheapest way first: swapping in a kept picture, drawing the added elements on top,
// then a full replay. Undoing from 5 elements to 4 with a picture of the 4 is a swap that files
// the screen's texture as the picture of 5, so the redo can swap back.
void Canvas::redrawAfterStep(std::optional<std::vector<CanvasData::Element>> shown) {
    RenderTarget* screen = screenTarget();
    if (!shown || !screen) {
        redraw(nullptr);
        return;
    }
    const RedrawSnapshots::Key key = snapshotKey(*screen);
    const auto& elements = data_->elements;
    if (auto exact = snapshots_.takeExact(key, elements)) {
        // The screen's texture is filed before another is adopted, while the target still holds
        // it. A texture freed to make room goes back to the spares.
        RedrawSnapshots::giveBack(snapshots_.keepShown(key, std::move(*shown), screen->texture()));
        screen->adoptTexture(std::move(exact));
        screenMatches(key);
        actionObservers_->canvasRedrawn(*this, *screen);
        return;
    }
    // A redo puts an element after the ones shown: drawing it on top is the whole redraw.
    if (shown->size() <= elements.size() && std::equal(shown->begin(), shown->end(), elements.begin())) {
        // With 3 elements shown and 4 in the record, just the one at index 3 is drawn.
        replay(nullptr, shown->size());
        return;
    }
    // From here on the old texture belongs to the kept picture, so the screen needs another one to
    // draw on: redrawing into the same texture would overwrite the picture.
    auto freed = snapshots_.keepShown(key, std::move(*shown), screen->texture());
    screen->adoptTexture(freed ? std::move(freed) : newPictureTexture(key));
    redraw(nullptr);
}

// `shown` is how many of the record's leading elements the screen already displays; 0 starts
// afresh. For another target it is set to 0, since nothing is known of that target's content.
void Canvas::replay(RenderTarget* target, size_t shown) {
    RenderTarget* into = target ? target : screenTarget();
    if (!into) return;
    data_->closeCurrentElement();
    const bool screen = into == screenTarget();
    if (!screen) shown = 0;
    if (screen && shown == 0) {
        // Everything is drawn again: dots waiting to be drawn would only be cleared away.
        into->discardDeferred();
        pendingStrip_.reset();
    }
    into->resize(drawableSize());
    const auto& elements = data_->elements;
    const RedrawSnapshots::Key key = snapshotKey(*into);
    // Several layers: composited, never drawn on top, no pictures kept (they differ in rounding
    // with the layer painted on).
    if (layeredRenderer().redraw(*into)) {
        if (screen) {
            screenMatchesRecord_ = false;
            setNeedsDisplay();  // the composite is new: the host shows it at its next frame
        }
        actionObservers_->canvasRedrawn(*this, *into);
        return;
    }
    const bool useSnapshots = screen && snapshotsEnabled_;
    // Pictures are taken on the way only under the viewport of the last redraw: zooming and
    // scrolling redraw many times under viewports that are not worth keeping.
    const bool takePictures = useSnapshots && screenKey_ == key;
    // A picture is worth copying if it reaches further than what is shown. For 50 elements and a
    // picture of the first 40, a fresh redraw copies it and draws indices 40 to 49; with 45
    // already shown the picture is left alone and drawing starts at index 45.
    const RedrawSnapshots::Snapshot* start = useSnapshots ? snapshots_.nearest(key, elements) : nullptr;
    size_t first = shown;
    if (start && start->elements.size() > shown) {
        into->copyContents(start->texture);
        first = start->elements.size();
    } else if (shown == 0) {
        into->clearContents();
    }
    size_t lastPicture = first, dotsSince = 0;
    const bool reports = screen && redrawProgress_;
    if (reports) redrawProgress_(first, elements.size());
    auto lastReport = std::chrono::steady_clock::now();
    for (size_t i = first; i < elements.size(); ++i) {
        elements[i]->draw(into);
        if (reports && std::chrono::steady_clock::now() - lastReport >= std::chrono::milliseconds(kRedrawProgressMs)) {
            // The work so far is submitted before the report, so that a host reacting to it has
            // these elements in the target.
            into->submitCommands();
            redrawProgress_(i + 1, elements.size());
            lastReport = std::chrono::steady_clock::now();
        }
        if (takePictures && pictureDueAfter(*elements[i], i + 1, elements.size(), lastPicture, dotsSince))
            takeSnapshot(*into, i + 1);
    }
    into->submitCommands();
    if (reports) redrawProgress_(elements.size(), elements.size());
    if (screen) screenMatches(key);
    actionObservers_->canvasRedrawn(*this, *into);
}

// Call this once the screen holds exactly a redraw of the record under `key`. The remake count is
// stored so that dots made anew later are noticed without going through the strips.
void Canvas::screenMatches(const RedrawSnapshots::Key& key) {
    screenMatchesRecord_ = true;
    screenKey_ = key;
    screenRemakes_ = LineStrip::remakes();
}

// Turning pictures off drops those held and the replay in progress. Turning them on makes none by
// itself; later redraws and strokes do.
void Canvas::setRedrawSnapshotsEnabled(bool enabled) {
    snapshotsEnabled_ = enabled;
    if (enabled) return;
    history_.reset();
    snapshots_.clear();
}

// Gathers what can change the pixels of the same elements: size, viewport and screen density. Two
// pictures may replace one another just when all of it is equal, so a new setting that affects
// drawing belongs here too.
RedrawSnapshots::Key Canvas::snapshotKey(const RenderTarget& target) const {
    RedrawSnapshots::Key key;
    key.width = int(target.drawableSize().width);
    key.height = int(target.drawableSize().height);
    key.scale = target.scale();
    key.zoom = target.zoom();
    key.contentOffset = target.contentOffset();
    key.contentScaleFactor = contentScaleFactor();
    key.nativeScale = platform::Screen::main().nativeScale();
    return key;
}

// May return null when there is no spare and no device, or when the device gives none.
std::shared_ptr<gpu::Texture> Canvas::newPictureTexture(const RedrawSnapshots::Key& key) {
    if (auto spare = RedrawSnapshots::spareTexture(key.width, key.height, colorPixelFormat())) return spare;
    if (!device()) return nullptr;
    auto descriptor = gpu::TextureDescriptor::texture2D(colorPixelFormat(), key.width, key.height, false);
    // A picture can be adopted as the screen's own texture, so it has to be drawable as well as
    // readable.
    descriptor.usage = gpu::TextureUsageShaderRead | gpu::TextureUsageRenderTarget;
    return device()->newTexture(descriptor);
}

// `target` must show exactly the first `count` elements, since the picture is filed as showing
// them. A recycled texture is preferred to a new one; false means that no picture was taken.
bool Canvas::takeSnapshot(RenderTarget& target, size_t count) {
    const RedrawSnapshots::Key key = snapshotKey(target);
    auto current = target.texture();
    if (!current || current->width() != key.width || current->height() != key.height) return false;
    auto picture = snapshots_.recycle(key, *data_, count);
    if (!picture.texture) picture = {newPictureTexture(key), std::nullopt};
    if (!picture.texture) return false;
    copyIntoPicture(target, picture, count);
    const auto& elements = data_->elements;
    snapshots_.add(key, {elements.begin(), elements.begin() + std::ptrdiff_t(count)}, std::move(picture.texture));
    return true;
}

// A recycled texture may already show the first part of the drawing, and then copying the areas
// touched since is enough: if it shows 40 elements and 50 are wanted, those of the 10 added. When
// it shows more than `count`, its content is unknown or the areas cannot be told, the whole
// texture is copied.
void Canvas::copyIntoPicture(RenderTarget& target, const RedrawSnapshots::Freed& picture, size_t count) {
    std::optional<std::vector<gpu::Region>> regions;
    if (picture.shows && *picture.shows <= count && &target == screenTarget())
        regions = RedrawSnapshots::touchedRegions(target, data_->elements, *picture.shows, count);
    if (!regions) regions = {{0, 0, picture.texture->width(), picture.texture->height()}};
    target.copyContentsInto(picture.texture, *regions);
    for (const gpu::Region& region : *regions) pictureTexelsCopied_ += uint64_t(region.width) * uint64_t(region.height);
}

// Pictures wait until the pen is up and the element closed, so that copying does not compete with
// a stroke being drawn.
bool Canvas::picturesDue() const { return picturesDue_ && !held_ && !data_->currentElement; }

bool Canvas::takeDuePictures() {
    if (!picturesDue()) return false;
    // Cleared before the checks, so a screen that fails them is not tried again until the next
    // change to the drawing.
    picturesDue_ = false;
    RenderTarget* screen = screenTarget();
    // The screen must show exactly a redraw of the record under the viewport of the last
    // redraw, with no stroke's dots made anew since (its pixels would be the old dots').
    if (!snapshotsEnabled_ || !screen || !screenMatchesRecord_ || !screenKey_ ||
        screenRemakes_ != LineStrip::remakes())
        return false;
    const RedrawSnapshots::Key key = snapshotKey(*screen);
    auto current = screen->texture();  // the samples waiting for a frame are drawn first
    if (!(*screenKey_ == key) || !current || current->width() != key.width || current->height() != key.height)
        return false;
    const auto& elements = data_->elements;
    bool took = false;
    // Two kinds of picture are kept: spaced ones that shorten long replays, and a recent one of
    // the whole drawing. One call can take both.
    if (snapshots_.isDue(key, elements, elements.size())) took = takeSnapshot(*screen, elements.size());
    // The drawing as it stands, for undoing the next element with a swap of textures.
    if (!elements.empty() && !snapshots_.hasRecent(key, elements)) {
        auto picture = snapshots_.makeRoomForRecent(key, *data_);
        if (!picture.texture) picture = {newPictureTexture(key), std::nullopt};
        if (picture.texture) {
            copyIntoPicture(*screen, picture, elements.size());
            snapshots_.addRecent(key, elements, std::move(picture.texture));
            took = true;
        }
    }
    if (took) screen->submitCommands();
    return took;
}

void Canvas::drawLines(const std::vector<MLLine>& lines) {
    auto* open = dynamic_cast<LineStrip*>(data_->currentElement.get());
    // Dots already in the open strip have been drawn or are waiting, so drawing starts after them.
    // If the strip has 120 dots and grows to 130, it starts at index 120; should more samples
    // arrive before the frame, `pendingFrom_` stays at 120 and they are drawn together. Another
    // brush's strip does not count, hence 0.
    const size_t drawnBefore = open && open->brush.lock() == currentBrush_ ? open->dots().size() : 0;
    data_->addLines(lines, currentBrush_);
    RenderTarget* screen = screenTarget();
    auto strip = std::dynamic_pointer_cast<LineStrip>(data_->currentElement);
    if (lines.empty() || !screen || !strip) return;
    // The recorded strip's new dots are the ones drawn, so the screen shows what a redraw
    // would. Samples that arrive before the next frame are drawn together.
    if (pendingStrip_ != strip) {
        // Dots still waiting for the previous strip are drawn before the two pending fields are
        // overwritten, as they would otherwise be lost.
        screen->drawDeferred();
        pendingStrip_ = strip;
        pendingFrom_ = drawnBefore;
    }
    screen->deferDrawing([this] { drawPendingDots(); });
}

void Canvas::drawPendingDots() {
    // Taken out before drawing, so that samples arriving afterwards start a new pending range.
    auto strip = std::move(pendingStrip_);
    pendingStrip_.reset();
    RenderTarget* screen = screenTarget();
    if (!strip || !screen) return;
    // When the layered renderer has drawn the dots itself, the screen no longer counts as equal to
    // a redraw, so undo will not keep it as a picture.
    if (layeredRenderer().drawDots(*strip, pendingFrom_)) {
        screenMatchesRecord_ = false;
        return;
    }
    if (auto brush = strip->brush.lock()) brush->drawDots(*strip, pendingFrom_, screen);
    screen->submitCommands();
}

// Without `to` the segment runs from the point to itself, which leaves a dot. No force is passed,
// so the brush's `forceOnTap` applies.
void Canvas::drawTap(CGPoint at, std::optional<CGPoint> to) {
    if (auto delegate = renderingDelegate(); delegate && !delegate->shouldDrawTapAt(*this, at)) return;
    drawLines(currentBrush_->lineSegments(at, to.value_or(at), std::nullopt));
}

void Canvas::placeChartlet(CGPoint center, CGSize size, const std::string& textureID, double angle, bool grouped) {
    auto chartlet = std::make_shared<Chartlet>(textureID, center, size, angle, selfAsCanvas());
    // The delegate is asked before anything is recorded, so a refused chartlet leaves no trace in
    // the drawing or in undo.
    if (auto delegate = renderingDelegate(); delegate && !delegate->shouldPlaceChartlet(*this, *chartlet)) return;
    data_->addChartlet(chartlet, grouped);
    if (layeredRenderer().drawStamp(*chartlet)) screenMatchesRecord_ = false;
    else if (printer_) printer_->printChartlet(*chartlet, screenTarget());
    if (screenTarget()) screenTarget()->submitCommands();
    picturesDue_ = true;
    setNeedsDisplay();
    actionObservers_->chartletPlaced(*this, *chartlet);
}

// With `display` the clear is a recorded step that can be undone; without it the pixels are wiped
// and the record is left as it was.
void Canvas::clear(bool display) {
    if (RenderTarget* screen = screenTarget()) {
        // Asked before the waiting dots are discarded, because it has them drawn first: the
        // picture kept for undo then includes the end of the last stroke.
        auto shown = display ? shownPicture() : std::nullopt;
        screen->discardDeferred();  // dots waiting to be drawn would be cleared away
        pendingStrip_.reset();
        if (shown) {
            // The drawing's picture is kept for undoing the clear, and a blank one kept from
            // undoing an earlier clear is the screen's again.
            const RedrawSnapshots::Key key = snapshotKey(*screen);
            auto blank = snapshots_.takeExact(key, {});
            auto spare = snapshots_.keepShown(key, std::move(*shown), screen->texture());
            const bool blanked = bool(blank);
            if (blanked) RedrawSnapshots::giveBack(std::move(spare));
            else if (!spare) spare = newPictureTexture(key);
            screen->adoptTexture(blanked ? std::move(blank) : std::move(spare));
            if (!blanked) screen->clearContents();
            screen->submitCommands();
        } else {
            screen->clear();
        }
        // A recorded clear leaves an empty drawing on a blank target; otherwise the record
        // still holds what the target no longer shows.
        screenMatchesRecord_ = display;
        if (display) screenMatches(snapshotKey(*screen));
    }
    if (display) {
        setNeedsDisplay();
        data_->recordClear();
        picturesDue_ = true;
    }
}

void Canvas::layoutSubviews() {
    MetalView::layoutSubviews();
    redraw(nullptr);
}

// ---------------------------------------------------------------- touches

std::optional<Pan> Canvas::panFromTouches(const std::vector<platform::Touch>& touches) const {
    const platform::Touch* chosen = nullptr;
    // In pencil mode fingers are ignored altogether, so a set of touches without a stylus gives no
    // sample and the callers return early. Otherwise the first touch counts, whatever its type.
    if (isPencilMode_) {
        for (auto& touch : touches)
            if (touch.type == platform::TouchType::stylus) { chosen = &touch; break; }
    } else if (!touches.empty()) {
        chosen = &touches.front();
    }
    if (!chosen) return std::nullopt;
    double force = chosen->force;
    // A finger on a screen that does not measure pressure reports 0, which a pressure-sensitive
    // brush would turn into a dot of no size. A stylus reporting 0 keeps it.
    if (force == 0 && chosen->type == platform::TouchType::direct) force = 1.0;
    return Pan{chosen->preciseLocation, force};
}

void Canvas::touchesBegan(const std::vector<platform::Touch>& touches) {
    auto pan = panFromTouches(touches);
    if (!pan) return;
    if (auto delegate = renderingDelegate(); delegate && !delegate->shouldBeginStrokeAt(*this, pan->point, pan->force))
        return;
    auto brush = currentBrush_;  // the brush may make another brush current while it paints
    if (!brush->strokeBegan(*pan, *this)) return;
    // The first and latest samples start out the same, which `checkHeldStroke()` reads as a tap. A
    // refused stroke returns before this and leaves nothing held.
    held_ = HeldStroke{brush, *pan, *pan, pan->point, clock(), false};
    actionObservers_->lineBegan(*this, *pan);
}

void Canvas::touchesMoved(const std::vector<platform::Touch>& touches) {
    auto pan = panFromTouches(touches);
    if (!pan) return;
    // Once straightened, a stroke is no longer fed to the brush: a new sample just moves the far
    // end of the line.
    if (held_ && held_->straight) {
        held_->pen = *pan;
        drawHeldLine();
        actionObservers_->lineMoved(*this, *pan);
        return;
    }
    auto brush = currentBrush_;
    const bool drawn = brush->strokeMoved(*pan, *this);
    if (held_) {
        held_->pen = *pan;
        // Movement is measured from where the pen came to rest, not from the previous sample.
        // Trembling inside the radius lets the time run on, while a slow creep adds up and
        // restarts it.
        if (distance(pan->point, held_->stillAt) > kHeldStillRadius) {
            held_->stillAt = pan->point;
            held_->stillSince = clock();
        }
    }
    if (drawn) actionObservers_->lineMoved(*this, *pan);
    checkHeldStroke();
}

void Canvas::touchesEnded(const std::vector<platform::Touch>& touches) {
    auto pan = panFromTouches(touches);
    if (!pan) return;
    if (held_ && held_->straight) {
        // The line already ends at the last sample, so it is redrawn just when the pen was lifted
        // somewhere else.
        if (!(held_->pen.point == pan->point)) {
            held_->pen = *pan;
            drawHeldLine();
        }
        // The line is complete, so the brush forgets its samples; `strokeEnded()` is kept for
        // freehand strokes, which it finishes.
        held_->brush->strokeAbandoned();
    } else {
        currentBrush_->strokeEnded(*pan, *this);
    }
    held_.reset();
    data_->closeCurrentElement();
    picturesDue_ = true;
    actionObservers_->lineEnded(*this, *pan);
}

// ---------------------------------------------------------------- the held straight line

double Canvas::steadySeconds() {
    // A steady clock, so that setting the system time during a stroke neither triggers nor delays
    // the straightening.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Straightens the stroke once the pen has rested for `kHeldSeconds`, and returns true in that one
// call. `straight` stays set until the stroke ends, so later calls return false.
bool Canvas::checkHeldStroke() {
    if (!straightensHeldStrokes || !held_ || held_->straight) return false;
    if (clock() - held_->stillSince < kHeldSeconds) return false;
    // A tap held still is a dot, not a line: the pen must have gone somewhere first.
    if (held_->first.point == held_->pen.point) return false;
    held_->straight = true;
    // The brush drops its smoothing state first, so the curve drawn so far is not continued after
    // the line replaces it.
    held_->brush->strokeAbandoned();
    drawHeldLine();
    return true;
}

void Canvas::drawHeldLine() {
    // The open stroke is this stroke's (a stroke closes whatever was open when it draws).
    if (auto* strip = dynamic_cast<LineStrip*>(data_->currentElement.get()); strip && strip->brush.lock() == held_->brush)
        data_->currentElement.reset();
    // The freehand strip or the previous line was dropped just above because the redraw closes
    // whatever is still open, which would keep it in the drawing. This leaves the screen without
    // the stroke, ready for the new line.
    redraw(nullptr);
    auto painting = currentBrush_;
    // `drawLines()` records under `currentBrush_`, which may have changed since the stroke began,
    // so the stroke's brush is put in its place for this one call.
    currentBrush_ = held_->brush;  // the lines are the stroke's brush's
    drawLines(held_->brush->lineSegments(held_->first, held_->pen));
    currentBrush_ = std::move(painting);
    setNeedsDisplay();
}
