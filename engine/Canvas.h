#pragma once
// The painting view: turns touches into strokes of the current brush, keeps the brush and
// texture registries, records everything drawn so it can redraw from scratch, and offers
// the drawing operations (register brushes, draw lines and taps, place stamps, clear,
// undo, redo, redraw, snapshot). Everything runs on the GUI thread.
#include "Brush.h"
#include "CanvasData.h"
#include "MetalView.h"
#include "Observers.h"
#include "RedrawSnapshots.h"
#include "core/Touch.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class Brush;
class Chartlet;
class LayeredRenderer;
class Printer;

class Canvas;

// A drawing's paper: its size in whole pixels, at most kMostSide a side (the largest canvas
// the tools make). The app offers papers within a narrower range (MVC/Keeping/Paper.h).
struct PaperSize {
    int width = 0, height = 0;
    static constexpr int kMostSide = 16384;
    bool isEmpty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const PaperSize&, const PaperSize&) = default;
};

// May veto taps, stamps and stroke starts; held weakly. With none, everything proceeds.
class RenderingDelegate : public virtual AnyObject {
public:
    virtual bool shouldDrawTapAt(Canvas&, CGPoint) { return true; }
    virtual bool shouldPlaceChartlet(Canvas&, Chartlet&) { return true; }
    virtual bool shouldBeginStrokeAt(Canvas&, CGPoint, double force) { (void)force; return true; }
};

class Canvas : public MetalView {
public:
    template <class Kind = Canvas>
    static std::shared_ptr<Kind> make(CGRect frame, double contentScaleFactor) {
        return MetalView::make<Kind>(frame, contentScaleFactor);
    }

    // ---- brushes
    const std::shared_ptr<Brush>& defaultBrush() const { return defaultBrush_; }
    void setDefaultBrush(std::shared_ptr<Brush> brush) { defaultBrush_ = std::move(brush); }
    const std::shared_ptr<Printer>& printer() const { return printer_; }
    bool isPencilMode() const { return isPencilMode_; }
    void setPencilMode(bool on) { isPencilMode_ = on; setMultipleTouchEnabled(on); }
    bool useFingersToErase = false;  // stored only
    bool forceEnabled = true;        // stored only

    // The canvas's size in points (a zooming canvas reports its content size).
    virtual CGSize size() const;
    // The paper: the canvas is the drawing's paper, its drawable the paper's pixels. Setting
    // it lays the canvas out at that many pixels at the given content scale factor (its frame
    // is the paper in points) and redraws the record (without `redraw`, only the screen
    // target's viewport follows: for a record about to be replaced); the same paper and scale
    // change nothing. Sides are brought within 1 to PaperSize::kMostSide.
    PaperSize paperSize() const;
    void setPaper(PaperSize paper, double contentScaleFactor, bool redraw = true);
    // The side in points that makes exactly `pixels` whole pixels at `scale` (the targets cut
    // points × scale to whole pixels).
    static double pointsForPixels(int pixels, double scale);
    std::shared_ptr<RenderingDelegate> renderingDelegate() const { return renderingDelegate_.lock(); }
    void setRenderingDelegate(const std::shared_ptr<RenderingDelegate>& delegate) { renderingDelegate_ = delegate; }
    const std::shared_ptr<ActionObserverPool>& actionObservers() const { return actionObservers_; }
    void addActionObserver(const std::shared_ptr<ActionObserver>& observer);

    // Registers a brush of class Kind whose dot image is the encoded image. Texture errors
    // pass through and nothing is registered.
    template <class Kind = Brush>
    std::shared_ptr<Kind> registerBrush(std::optional<std::string> name, const std::vector<uint8_t>& data) {
        auto texture = makeTexture(data, std::nullopt);
        return registerBrush<Kind>(std::move(name), std::optional<std::string>(texture->id));
    }
    // Same, reading the image from a file; a read error (gpu::Error) passes through.
    template <class Kind = Brush>
    std::shared_ptr<Kind> registerBrushFromFile(std::optional<std::string> name, const std::string& path) {
        return registerBrush<Kind>(std::move(name), readFile(path));
    }
    template <class Kind = Brush>
    std::shared_ptr<Kind> registerBrush(std::optional<std::string> name, std::optional<std::string> textureID) {
        auto brush = Brush::make<Kind>(std::move(name), std::move(textureID), selfAsCanvas());
        registeredBrushes_.push_back(brush);
        return brush;
    }
    void registerBrush(const std::shared_ptr<Brush>& brush);
    // Lets go of a registered brush (one nothing paints with any more); nothing when it is not
    // registered.
    void unregisterBrush(const std::shared_ptr<Brush>& brush);
    // The whole file; throws gpu::Error when it cannot be opened or read.
    static std::vector<uint8_t> readFile(const std::string& path);

    const std::shared_ptr<Brush>& currentBrush() const { return currentBrush_; }
    void setCurrentBrush(std::shared_ptr<Brush> brush) { currentBrush_ = std::move(brush); }
    const std::vector<std::shared_ptr<Brush>>& registeredBrushes() const { return registeredBrushes_; }
    // The first registered brush of that name that no drawing brought (Brush::fromDrawing).
    std::shared_ptr<Brush> brush(const std::optional<std::string>& name) const;

    // ---- textures
    const std::vector<std::shared_ptr<MLTexture>>& textures() const { return textures_; }
    // Registers the texture; an id already registered returns that texture undecoded.
    std::shared_ptr<MLTexture> makeTexture(const std::vector<uint8_t>& data, std::optional<std::string> id) override;
    std::shared_ptr<MLTexture> makeTexture(const gpu::DecodedImage& image, std::optional<std::string> id) override;
    // The texture registered under this id (case-sensitive), or nothing. Constant time.
    std::shared_ptr<MLTexture> texture(const std::string& id) const;
    // Lets go of the texture registered under this id (stamps and brushes naming it then draw
    // as for an id never registered); nothing when none is.
    void unregisterTexture(const std::string& id);

    // ---- zoom and scroll of the screen target
    double scale() const;
    void setScale(double scale);
    double zoom() const;
    void setZoom(double zoom);
    CGPoint contentOffset() const;
    void setContentOffset(CGPoint offset);

    // ---- drawing
    // The view as displayed (straight alpha, at the content scale factor), or nothing.
    virtual std::optional<Image> snapshot();
    CanvasData& data() { return *data_; }
    const std::shared_ptr<CanvasData>& dataPointer() const { return data_; }
    // Replaces the data with an empty record that keeps the observer pool.
    virtual void resetData(bool redraw);
    // Replaces the data with the given record, which takes over the observer pool; the
    // pool hears of the replacement after the redraw, when one is asked for.
    void replaceData(std::shared_ptr<CanvasData> data, bool redraw);
    // Replaces the record like replaceData(data, true), but shows `picture` instead of
    // redrawing: a picture of exactly the new record's elements (none open), drawn under the
    // screen target's present key (screenPictureKey) — one kept from an earlier run. Strokes go
    // on on top of it; undo and redo redraw from the record as ever. Without a screen target,
    // or for a picture of another size, it redraws.
    void replaceData(std::shared_ptr<CanvasData> data, std::shared_ptr<gpu::Texture> picture);
    // After replaceData with a picture, the pictures an undo starts from are not there yet:
    // each call replays a few more of the elements the picture shows into a target of their
    // own (the screen's size and viewport), for about `budget`, making their dots on the way,
    // and keeps pictures where a redraw would have. True while there is more to do; false once
    // done, or given up because the record no longer begins with those elements, the screen
    // shows another viewport or a stroke's dots were made anew (an undo redraws as ever).
    // Hosts call it while idle.
    bool makeHistoryPictures(std::chrono::milliseconds budget);
    // What a picture of the screen target depends on as it stands (its size, viewport and
    // scales); nothing without a screen target.
    std::optional<RedrawSnapshots::Key> screenPictureKey() const;
    // The screen target's texture when it shows exactly a redraw of the whole record under
    // screenPictureKey() (the open element is closed first); nothing otherwise. For reading
    // back at once: the screen draws on into it.
    std::shared_ptr<gpu::Texture> recordPicture();
    virtual bool undo();
    virtual bool redo();
    // Replays every element into the target (the screen target when none is given). The
    // screen target starts from the nearest snapshot of the drawing when one fits.
    virtual void redraw(RenderTarget* target = nullptr);
    // The snapshots of the drawing that undo, redo and clears start from.
    const RedrawSnapshots& redrawSnapshots() const { return snapshots_; }
    // Off: every redraw replays the whole record (for comparisons).
    void setRedrawSnapshotsEnabled(bool enabled);
    // Pictures for undo are taken while the canvas is idle, never in the painting path: an
    // element closing, an undo, redo or clear only notes them due. Hosts call
    // takeDuePictures() once nothing is pending (after the frame, before the next input);
    // headless users call it between operations. Nothing happens while an element is open
    // (it stays due). True when pictures were taken.
    bool picturesDue() const;
    bool takeDuePictures();
    // Texels copied into pictures so far: a picture that showed the beginning of the drawing
    // gets only the tiles the elements after it touched.
    uint64_t pictureTexelsCopied() const { return pictureTexelsCopied_; }
    // Told how far a redraw of the screen target has come (elements drawn of all): where it
    // starts, a few times a second while a long one runs, and once all are drawn. The work
    // drawn so far is submitted first, so the GPU draws along. Nothing when empty.
    using RedrawProgress = std::function<void(size_t drawn, size_t total)>;
    static constexpr int kRedrawProgressMs = 100;
    void setRedrawProgress(RedrawProgress progress) { redrawProgress_ = std::move(progress); }
    // Records the lines in the data and draws just them at once.
    virtual void drawLines(const std::vector<MLLine>& lines);
    virtual void drawTap(CGPoint at, std::optional<CGPoint> to = std::nullopt);
    // Centre and size in view coordinates; angle in radians.
    virtual void placeChartlet(CGPoint center, CGSize size, const std::string& textureID, double angle, bool grouped);
    // The pan of the touch the canvas would follow in this set, or nothing.
    std::optional<Pan> panFromTouches(const std::vector<platform::Touch>& touches) const;

    void clear(bool display) override;
    void setUp() override;
    void layoutSubviews() override;

    // ---- touch entry points (touches in view points)
    virtual void touchesBegan(const std::vector<platform::Touch>& touches);
    virtual void touchesMoved(const std::vector<platform::Touch>& touches);
    virtual void touchesEnded(const std::vector<platform::Touch>& touches);

    // ---- the held straight line
    // When on, a pen that stays within kHeldStillRadius view points for kHeldSeconds while
    // pressing turns its stroke into a straight line from the stroke's first point to the
    // pen, in the same brush, which then follows the pen until pen-up: one element, one
    // undo. Off by default (scripts replay the same at any speed).
    static constexpr double kHeldSeconds = 0.6;
    static constexpr double kHeldStillRadius = 3;
    bool straightensHeldStrokes = false;
    // Seconds on a steady clock; tests put their own.
    std::function<double()> clock = steadySeconds;
    static double steadySeconds();
    // Straightens the open stroke when its pen has been still long enough; true when it
    // did so now. Hosts call it on a timer while a stroke is open, since a still pen may
    // send no samples; the touch entry points call it too.
    bool checkHeldStroke();
    bool isStrokeOpen() const { return held_.has_value(); }
    bool isStrokeStraightened() const { return held_ && held_->straight; }

    // ---- layers (CanvasLayers.cpp)
    // The stack as the record leaves it (bottom first) and the current layer's index in it.
    LayerStack layers() const;
    int currentLayerIndex() const;
    // Makes the layer at `index` (0 the bottom) current; false out of range. Not an undo step.
    bool selectLayer(int index);
    // Each is one undo step on the current layer, shown at once; false, with nothing recorded,
    // when it cannot be done (the only layer deleted, the bottom one merged down, an index out
    // of range, an opacity outside 0 to 1, a blank name).
    bool addLayer();  // above the current one, which it becomes
    bool deleteLayer();
    bool duplicateLayer();
    bool moveLayer(int to);
    bool mergeLayerDown();
    bool setLayerVisible(bool visible);
    // Hides or shows the layer at `index` (0 the bottom) without making it current.
    bool setLayerVisible(int index, bool visible);
    bool setLayerOpacity(double opacity);
    bool setLayerBlendMode(BlendMode mode);
    bool renameLayer(const std::string& name);
    bool clearLayer();
    // Layers brought in whole (from a file): added above the current layer, each with its
    // properties (the id is given here) and the stamps it holds, as one undo step; the top one
    // becomes current. Given top first, as files list them.
    struct NewLayer {
        LayerProperties properties;
        std::vector<std::shared_ptr<CanvasElement>> content;
    };
    bool addLayers(std::vector<NewLayer> layers);

    // Draws a record whose stack is not plain (LayeredRenderer.h); made on first use.
    LayeredRenderer& layeredRenderer();

    // The size a snapshot target starts with.
    virtual CGSize snapshotTargetSize() const { return bounds().size; }

protected:
    Canvas() = default;
    friend class MetalView;
    std::shared_ptr<Canvas> selfAsCanvas() { return std::static_pointer_cast<Canvas>(shared_from_this()); }

private:
    std::shared_ptr<Brush> defaultBrush_;
    std::shared_ptr<Printer> printer_;
    bool isPencilMode_ = false;
    std::weak_ptr<RenderingDelegate> renderingDelegate_;
    std::shared_ptr<ActionObserverPool> actionObservers_ = std::make_shared<ActionObserverPool>();
    std::shared_ptr<Brush> currentBrush_;
    std::vector<std::shared_ptr<Brush>> registeredBrushes_;
    std::vector<std::shared_ptr<MLTexture>> textures_;
    // The same textures by id, so a stamp's or a brush's lookup does not walk the list.
    std::unordered_map<std::string, std::shared_ptr<MLTexture>> texturesByID_;
    std::shared_ptr<CanvasData> data_;
    std::shared_ptr<LayeredRenderer> layered_;

    // The open stroke as the held straight line sees it.
    struct HeldStroke {
        std::shared_ptr<Brush> brush;
        Pan first, pen;
        CGPoint stillAt;     // where the pen came to rest
        double stillSince;   // and when
        bool straight = false;
    };
    std::optional<HeldStroke> held_;
    // Replaces the open stroke's lines with the straight line from its first point to the pen.
    void drawHeldLine();

    // Records the change and shows the stack it leaves.
    bool recordLayerChange(std::shared_ptr<LayerChange> change);
    void showLayers();

    // Painting: the open stroke's dots from pendingFrom_ on are recorded but not drawn yet;
    // they are drawn together at the next frame or use of the screen target.
    void drawPendingDots();
    std::shared_ptr<LineStrip> pendingStrip_;
    size_t pendingFrom_ = 0;

    // Undo and redo: pictures of the drawing, kept while the screen target shows exactly what
    // a redraw of the record would (set by a redraw under the same viewport).
    RedrawSnapshots::Key snapshotKey(const RenderTarget& target) const;
    // Replays the record into the target; the screen target already shows the first `shown`
    // elements of it (nothing else), so a redraw goes on from there unless a picture is ahead.
    void replay(RenderTarget* target, size_t shown);
    // The elements the screen shows, with the open element closed, when its picture can be
    // kept: exactly a redraw of them under the viewport of the last redraw, with no stroke's
    // dots made anew since.
    std::optional<std::vector<CanvasData::Element>> shownPicture();
    // After an undo or redo: swaps in the kept picture when it shows the record, otherwise
    // keeps what the screen showed and redraws (on top of it when the record continues it).
    void redrawAfterStep(std::optional<std::vector<CanvasData::Element>> shown);
    // The screen now shows exactly a redraw of the record under `key`.
    void screenMatches(const RedrawSnapshots::Key& key);
    bool takeSnapshot(RenderTarget& target, size_t count);
    // Makes `picture` show the first `count` elements as the target does, copying only the
    // regions the elements after the `shows` it still shows touched (the screen target's).
    void copyIntoPicture(RenderTarget& target, const RedrawSnapshots::Freed& picture, size_t count);
    uint64_t pictureTexelsCopied_ = 0;
    // A texture for a picture of the screen's size: a spare one, or a new one.
    std::shared_ptr<gpu::Texture> newPictureTexture(const RedrawSnapshots::Key& key);
    RedrawSnapshots snapshots_;
    bool snapshotsEnabled_ = true;
    bool picturesDue_ = false;
    // The replay behind a kept picture the screen adopted (makeHistoryPictures).
    struct HistoryReplay {
        RedrawSnapshots::Key key;
        std::vector<CanvasData::Element> elements;  // what the picture shows
        std::unique_ptr<RenderTarget> target;
        uint64_t remakes = 0;  // LineStrip::remakes() when it began
        size_t next = 0, lastPicture = 0, dotsSince = 0;
    };
    std::optional<HistoryReplay> history_;
    RedrawProgress redrawProgress_;
    bool screenMatchesRecord_ = false;
    std::optional<RedrawSnapshots::Key> screenKey_;
    uint64_t screenRemakes_ = 0;  // LineStrip::remakes() when the screen came to match the record
};

// How view points map to content points: (view + offset) ÷ scale, with the offset and scale
// of the canvas's screen target; the identity without a canvas or a target.
struct ViewToContent {
    CGPoint offset;
    double scale = 1;
    CGPoint point(CGPoint view) const { return (view + offset) / scale; }
    CGSize size(CGSize view) const { return view / scale; }
};
ViewToContent viewToContent(const Canvas* canvas);

// Content points to content pixels: the canvas's content scale factor, or the main screen's
// native scale without a canvas.
double contentScaleFactor(const Canvas* canvas);
