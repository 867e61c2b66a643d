#pragma once
// The offscreen surface that holds a painting, and the snapshot target that renders a
// canvas's content once more, unzoomed, to make an image of it.
//
// Drawing protocol: beginCommands(), makeEncoder(), bind the drawer's pipeline, vertex
// data (0), uniform_buffer (1), transform_buffer (2) and texture (fragment 0), draw, end
// the encoder. Drawers never submit: whoever started the operation calls submitCommands()
// once at the end. Every pass loads the previous contents.
#include "Image.h"
#include "Records.h"
#include "gpu/Gpu.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Canvas;
class CanvasElement;

class RenderTarget {
public:
    // Size in pixels. Without a device no texture, queue or buffers exist and every
    // drawer finds no encoder.
    RenderTarget(CGSize size, gpu::PixelFormat pixelFormat, std::shared_ptr<gpu::Device> device);
    virtual ~RenderTarget() = default;

    // The texture, with any deferred drawing encoded and submitted first.
    virtual std::shared_ptr<gpu::Texture> texture() const {
        drawDeferred();
        return texture_;
    }

    virtual double scale() const { return scale_; }
    virtual void setScale(double scale);
    virtual double zoom() const { return zoom_; }
    virtual void setZoom(double zoom) { zoom_ = zoom; }
    virtual CGPoint contentOffset() const { return contentOffset_; }
    virtual void setContentOffset(CGPoint offset);

    // A new blank texture of the drawable size; commits the open command buffer, whose
    // commands still draw into the old texture.
    virtual void clear();

    gpu::PixelFormat pixelFormat() const { return pixelFormat_; }
    CGSize drawableSize() const { return drawableSize_; }
    const std::shared_ptr<gpu::Buffer>& uniform_buffer() const { return uniform_buffer_; }
    const std::shared_ptr<gpu::Buffer>& transform_buffer() const { return transform_buffer_; }
    const std::shared_ptr<gpu::RenderPassDescriptor>& renderPassDescriptor() const { return renderPassDescriptor_; }
    const std::shared_ptr<gpu::CommandBuffer>& commandBuffer() const { return commandBuffer_; }
    const std::shared_ptr<gpu::CommandQueue>& commandQueue() const { return commandQueue_; }
    const std::shared_ptr<gpu::Device>& device() const { return device_; }

    // New drawable size: rebuilds the projection (k = zoom ÷ scale) and the transform. The
    // texture keeps its size until the next clear().
    virtual void resize(CGSize size);
    // What the current uniform_buffer and transform_buffer hold: the projection's k and the
    // transform record.
    double projectionMagnification() const { return magnification_; }
    const ViewportTransform& viewportTransform() const { return transform_; }

    // Opens a command buffer if none is open.
    virtual void beginCommands();
    // An encoder for this target's pass on the open buffer, or nothing.
    virtual std::shared_ptr<gpu::RenderCommandEncoder> makeEncoder();
    // Commits the open buffer, if any, without waiting, and closes it.
    virtual void submitCommands();

    // A zero-filled texture of the drawable size, or nothing for a zero area or no device.
    virtual std::shared_ptr<gpu::Texture> makeBlankTexture();

    // Counts submits, clears and deferred drawing, so a host can tell when there is something
    // new to show.
    uint64_t generation() const { return generation_; }

    // Drawing put off by a drawer (the samples of a stroke that arrive within one frame are
    // drawn together). It runs, once, before anything else uses the target: a new command
    // buffer, a clear, a resize or a new transform, or a read of the texture. A second call
    // replaces work not run yet; the drawer keeps track of what it covers.
    void deferDrawing(std::function<void()> work);
    void drawDeferred() const;
    // Forgets the deferred work without running it (everything is about to be redrawn).
    void discardDeferred() { deferred_ = nullptr; }
    bool hasDeferredDrawing() const { return bool(deferred_); }

    // Blanks the texture where it stands when it already has the drawable size (a new blank
    // texture otherwise), so a redraw does not allocate.
    virtual void clearContents();
    // Makes the texture a copy of `picture` (same size and format), in command order; a
    // texture of another size is remade at the drawable size first.
    virtual void copyContents(const std::shared_ptr<gpu::Texture>& picture);
    // Copies the texture, as its commands leave it, into `into`; same size and format.
    virtual void copyContentsInto(const std::shared_ptr<gpu::Texture>& into);
    // The same for the regions only (cut to the texture), each to its own place.
    virtual void copyContentsInto(const std::shared_ptr<gpu::Texture>& into, const std::vector<gpu::Region>& regions);
    // Draws from now on into `texture` (nothing: none until the next clear), as it stands;
    // the commands encoded so far are submitted and still draw into the texture they had.
    virtual void adoptTexture(std::shared_ptr<gpu::Texture> texture);

protected:
    struct NoInit {};
    explicit RenderTarget(NoInit) {}
    void initialize(CGSize size, gpu::PixelFormat pixelFormat, std::shared_ptr<gpu::Device> device);
    void rebuildTransformBuffer();

private:
    std::shared_ptr<gpu::Texture> texture_;
    double scale_ = 1;
    double zoom_ = 1;
    CGPoint contentOffset_;
    gpu::PixelFormat pixelFormat_ = gpu::PixelFormat::rgba8Unorm;
    CGSize drawableSize_;
    double magnification_ = 1;
    ViewportTransform transform_;
    std::shared_ptr<gpu::Buffer> uniform_buffer_;
    std::shared_ptr<gpu::Buffer> transform_buffer_;
    std::shared_ptr<gpu::RenderPassDescriptor> renderPassDescriptor_;
    std::shared_ptr<gpu::CommandBuffer> commandBuffer_;
    std::shared_ptr<gpu::CommandQueue> commandQueue_;
    std::shared_ptr<gpu::Device> device_;
    uint64_t generation_ = 0;
    mutable std::function<void()> deferred_;
};

// Renders one canvas's content at scale 1 from the content origin into its own texture and
// reads it back as an image.
class SnapshotTarget : public RenderTarget {
public:
    explicit SnapshotTarget(const std::shared_ptr<Canvas>& canvas);

    // The canvas's content as an image (straight alpha), or nothing without a texture.
    virtual std::optional<Image> image();
    virtual std::optional<Image> image(CanvasElement& element);

    // Without an element: the canvas redraws itself into this target. With one: only that
    // element is drawn. Both submit.
    virtual void renderContent(CanvasElement* element);

private:
    std::weak_ptr<Canvas> canvas_;
};

// Reads a render-target texture back (waiting for its work) as an image with straight
// alpha; the texture holds premultiplied colour. Nothing without a texture or when the
// read-back fails.
std::optional<Image> makeImage(gpu::Texture* texture);
