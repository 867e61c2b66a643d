#pragma once
// The GPU view at the bottom of the engine: sets up the device once, owns the screen
// target everything is painted into, and on every frame copies that target onto its
// drawable. A host (a Qt widget, a headless tool) owns the on-screen surface: it sets the
// frame and scale, runs layout, calls draw() per frame and shows currentDrawable().
//
// Views are made with MetalView::make<Kind>(frame, contentScaleFactor), which constructs
// the view and then runs its (virtual) set-up.
#include "Records.h"
#include "RenderTarget.h"
#include "core/Color.h"
#include "gpu/Gpu.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MetalView : public std::enable_shared_from_this<MetalView> {
public:
    template <class Kind>
    static std::shared_ptr<Kind> make(CGRect frame, double contentScaleFactor) {
        std::shared_ptr<Kind> view(new Kind());
        view->frame_ = frame;
        view->contentScaleFactor_ = contentScaleFactor > 0 ? contentScaleFactor : 1;
        view->setUp();
        return view;
    }
    virtual ~MetalView() = default;

    // ---- texture making
    // A new texture from encoded image data, under `id` or a fresh UUID. Throws MLError
    // without a GPU and gpu::Error when the data does not decode.
    virtual std::shared_ptr<MLTexture> makeTexture(const std::vector<uint8_t>& data, std::optional<std::string> id);
    // The same from pixels decoded already (straight alpha, row 0 at the top): nothing is
    // decoded, so a host may decode a large picture on a worker and only upload it here.
    virtual std::shared_ptr<MLTexture> makeTexture(const gpu::DecodedImage& image, std::optional<std::string> id);

    // ---- drawing
    // A new blank screen target texture; with display, the view is marked for display.
    virtual void clear(bool display);

    // ---- set-up and layout
    virtual void setUp();
    const std::shared_ptr<gpu::RenderPipelineState>& pipelineState() const { return pipelineState_; }
    virtual void buildScreenPipeline();
    RenderTarget* screenTarget() const { return screenTarget_.get(); }
    const std::shared_ptr<gpu::CommandQueue>& commandQueue() const { return commandQueue_; }
    const std::shared_ptr<gpu::Buffer>& render_target_vertex() const { return render_target_vertex_; }
    const std::shared_ptr<gpu::Buffer>& render_target_uniform() const { return render_target_uniform_; }
    virtual void buildScreenQuad();

    // The platform's layout pass: after the frame or scale changed.
    virtual void layoutSubviews();
    // The per-frame copy of the screen target onto the drawable.
    virtual void drawRect();
    // What the host's frame timing calls.
    void draw() { drawRect(); }
    // For a host that draws the screen target's texture itself, which spares the per-frame
    // copy: runs the drawing waiting for the target and presents the target as it stands.
    // The drawable's texture is the screen target's own, so it holds what drawRect would have
    // copied onto currentDrawable().
    std::shared_ptr<gpu::Drawable> presentScreenTarget();

    // ---- the view as the platform sees it
    std::optional<platform::Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<platform::Color> color);
    const std::shared_ptr<gpu::Device>& device() const { return device_; }
    gpu::PixelFormat colorPixelFormat() const { return colorPixelFormat_; }
    gpu::ClearColor clearColor() const { return clearColor_; }
    CGRect frame() const { return frame_; }
    CGRect bounds() const { return {{0, 0}, frame_.size}; }
    void setFrame(CGRect frame) { frame_ = frame; }
    double contentScaleFactor() const { return contentScaleFactor_; }
    void setContentScaleFactor(double scale) { contentScaleFactor_ = scale > 0 ? scale : 1; }
    // The bounds in pixels (points times the content scale factor).
    CGSize drawableSize() const { return frame_.size * contentScaleFactor_; }
    // The texture the per-frame copy renders into; remade when the drawable size changes.
    std::shared_ptr<gpu::Drawable> currentDrawable();
    bool isOpaque() const { return isOpaque_; }
    bool isMultipleTouchEnabled() const { return isMultipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { isMultipleTouchEnabled_ = enabled; }
    // Requests a display pass; hosts read and reset it. The frame timing is continuous, so
    // nothing depends on it.
    bool needsDisplay = false;
    void setNeedsDisplay() { needsDisplay = true; }

protected:
    MetalView() = default;

    std::shared_ptr<gpu::Device> device_;
    gpu::PixelFormat colorPixelFormat_ = gpu::PixelFormat::rgba8Unorm;
    gpu::ClearColor clearColor_{0, 0, 0, 1};

private:
    std::shared_ptr<gpu::RenderPipelineState> pipelineState_;
    std::unique_ptr<RenderTarget> screenTarget_;
    std::shared_ptr<gpu::CommandQueue> commandQueue_;
    std::shared_ptr<gpu::Buffer> render_target_vertex_;
    std::shared_ptr<gpu::Buffer> render_target_uniform_;

    std::optional<platform::Color> backgroundColor_;
    CGRect frame_;
    double contentScaleFactor_ = 1;
    bool isOpaque_ = true;
    bool isMultipleTouchEnabled_ = false;
    std::shared_ptr<gpu::Drawable> drawable_;
    std::shared_ptr<gpu::Drawable> screenDrawable_;  // the screen target's texture, presented
};
