/*
 * Records GPU work for one offscreen texture through a single open command buffer, which
 * beginCommands() creates and submitCommands() commits. Work put off with deferDrawing() runs
 * first whenever the viewport, the texture or the command buffer is about to change, so it still
 * sees the state it was made for. The pass descriptor and texture_ must name the same texture, so
 * code that swaps the texture updates both. The snapshot target reuses this machinery: the canvas
 * draws into it, the buffer is submitted, and makeImage() turns the read-back bytes into straight
 * alpha.
 */
#include "RenderTarget.h"

#include "Canvas.h"
#include "core/Screen.h"

#include <cmath>
#include <vector>

RenderTarget::RenderTarget(CGSize size, gpu::PixelFormat pixelFormat, std::shared_ptr<gpu::Device> device) {
    initialize(size, pixelFormat, std::move(device));
}

// The queue has to exist before makeBlankTexture(), which clears through it, and the pass
// descriptor is built around the finished texture. The closing resize() creates the projection and
// transform buffers.
void RenderTarget::initialize(CGSize size, gpu::PixelFormat pixelFormat, std::shared_ptr<gpu::Device> device) {
    scale_ = 1;
    zoom_ = 1;
    contentOffset_ = {};
    drawableSize_ = size;
    pixelFormat_ = pixelFormat;
    device_ = std::move(device);
    if (device_) commandQueue_ = device_->newCommandQueue();
    texture_ = makeBlankTexture();
    renderPassDescriptor_ = std::make_shared<gpu::RenderPassDescriptor>();
    auto& attachment = renderPassDescriptor_->colorAttachments[0];
    attachment.texture = texture_;
    attachment.loadAction = gpu::LoadAction::load;
    attachment.storeAction = gpu::StoreAction::store;
    resize(size);
}

// Rebuilds the transform but not the projection, whose magnification was worked out from the old
// scale; that follows at the next resize().
void RenderTarget::setScale(double scale) {
    drawDeferred();
    scale_ = scale;
    rebuildTransformBuffer();
}

void RenderTarget::setContentOffset(CGPoint offset) {
    drawDeferred();
    contentOffset_ = offset;
    rebuildTransformBuffer();
}

// The blank texture's clear pass is committed on a command buffer of its own, before the open one
// is submitted. Afterwards no command buffer is open, so further drawing needs beginCommands()
// again.
void RenderTarget::clear() {
    drawDeferred();
    texture_ = makeBlankTexture();
    renderPassDescriptor_->colorAttachments[0].texture = texture_;
    ++generation_;
    submitCommands();
}

void RenderTarget::resize(CGSize size) {
    drawDeferred();
    drawableSize_ = size;
    // With zoom 3 and scale 2 the projection gets 1.5. setZoom() stores its value without coming
    // here, so a new zoom reaches the projection at the next resize().
    magnification_ = zoom_ / scale_;
    uniform_buffer_ = Matrix::shared().projection(size.width, size.height, magnification_).makeBuffer(device_.get());
    rebuildTransformBuffer();
}

void RenderTarget::rebuildTransformBuffer() {
    const double nativeScale = platform::Screen::main().nativeScale();
    ViewportTransform transform;
    transform.offset = {float(contentOffset_.x * nativeScale), float(contentOffset_.y * nativeScale)};
    transform.scale = float(scale_);
    transform_ = transform;
    // A new buffer is made instead of rewriting the old one, so commands that already bound the
    // old buffer don't have its contents changed under them.
    transform_buffer_ = device_ ? device_->newBuffer(&transform, sizeof transform, gpu::ResourceCPUCacheModeDefaultCache)
                                : nullptr;
}

void RenderTarget::beginCommands() {
    drawDeferred();
    if (!commandBuffer_ && commandQueue_) commandBuffer_ = commandQueue_->makeCommandBuffer();
}

void RenderTarget::deferDrawing(std::function<void()> work) {
    deferred_ = std::move(work);
    // Counted now, though nothing is drawn yet, so that a host polling generation() comes to read
    // the texture, which runs the work.
    ++generation_;
}

void RenderTarget::drawDeferred() const {
    if (!deferred_) return;
    // Emptied before the work runs, because the work may call beginCommands(), which comes back
    // here; with deferred_ still set it would recurse without end.
    auto work = std::move(deferred_);
    deferred_ = nullptr;
    work();
}

void RenderTarget::clearContents() {
    drawDeferred();
    const int width = int(drawableSize_.width), height = int(drawableSize_.height);
    if (!texture_ || texture_->width() != width || texture_->height() != height || !commandQueue_) {
        clear();
        return;
    }
    beginCommands();
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = texture_;
    pass.colorAttachments[0].loadAction = gpu::LoadAction::clear;
    pass.colorAttachments[0].clearColor = {0, 0, 0, 0};
    pass.colorAttachments[0].storeAction = gpu::StoreAction::store;
    // The pass draws nothing: its load action does the clearing. It sits in the open buffer, after
    // what was encoded earlier, and takes effect once the caller submits.
    if (auto encoder = commandBuffer_->makeRenderCommandEncoder(pass)) encoder->endEncoding();
    ++generation_;
}

void RenderTarget::copyContents(const std::shared_ptr<gpu::Texture>& picture) {
    drawDeferred();
    if (!picture) return;
    // Must come before beginCommands(), since clear() submits and closes the open buffer. It also
    // covers a target left without a texture by adoptTexture().
    if (!texture_ || texture_->width() != picture->width() || texture_->height() != picture->height()) clear();
    if (!texture_) return;
    beginCommands();
    if (auto blit = commandBuffer_ ? commandBuffer_->makeBlitCommandEncoder() : nullptr) {
        blit->copyFromTexture(picture, texture_);
        blit->endEncoding();
    }
    ++generation_;
}

void RenderTarget::copyContentsInto(const std::shared_ptr<gpu::Texture>& into) {
    drawDeferred();
    if (!texture_ || !into) return;
    beginCommands();
    if (auto blit = commandBuffer_ ? commandBuffer_->makeBlitCommandEncoder() : nullptr) {
        blit->copyFromTexture(texture_, into);
        blit->endEncoding();
    }
}

void RenderTarget::copyContentsInto(const std::shared_ptr<gpu::Texture>& into, const std::vector<gpu::Region>& regions) {
    drawDeferred();
    if (!texture_ || !into || regions.empty()) return;
    beginCommands();
    if (auto blit = commandBuffer_ ? commandBuffer_->makeBlitCommandEncoder() : nullptr) {
        for (const gpu::Region& region : regions) blit->copyFromTexture(texture_, into, region);
        blit->endEncoding();
    }
}

void RenderTarget::adoptTexture(std::shared_ptr<gpu::Texture> texture) {
    drawDeferred();
    // Submitted before the swap, so that the next beginCommands() starts a fresh buffer for the
    // adopted texture.
    submitCommands();
    texture_ = std::move(texture);
    renderPassDescriptor_->colorAttachments[0].texture = texture_;
    ++generation_;
}

std::shared_ptr<gpu::RenderCommandEncoder> RenderTarget::makeEncoder() {
    if (!commandBuffer_ || !renderPassDescriptor_) return nullptr;
    return commandBuffer_->makeRenderCommandEncoder(*renderPassDescriptor_);
}

// Leaves deferred work pending. The generation rises only when a buffer was open, so a repeated
// call changes nothing.
void RenderTarget::submitCommands() {
    if (commandBuffer_) {
        commandBuffer_->commit();
        ++generation_;
    }
    commandBuffer_.reset();
}

std::shared_ptr<gpu::Texture> RenderTarget::makeBlankTexture() {
    // Written as a negation so that a NaN size is refused too. The integer check below catches
    // what passes here: 0.5 × 10 has a positive area but a width of 0.
    if (!(drawableSize_.width * drawableSize_.height > 0)) return nullptr;
    const int width = int(drawableSize_.width), height = int(drawableSize_.height);
    if (width <= 0 || height <= 0 || !device_) return nullptr;
    auto descriptor = gpu::TextureDescriptor::texture2D(pixelFormat_, width, height, false);
    descriptor.usage = gpu::TextureUsageShaderRead | gpu::TextureUsageRenderTarget;
    auto texture = device_->newTexture(descriptor);
    if (!texture) return nullptr;
    // Fully transparent black. A clear pass does what uploading zero rows would, without
    // copying width × height × 4 bytes on every redraw (most of a redraw's time on a
    // software rasterizer). It runs before anything later committed draws into the texture.
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = texture;
    pass.colorAttachments[0].loadAction = gpu::LoadAction::clear;
    pass.colorAttachments[0].clearColor = {0, 0, 0, 0};
    pass.colorAttachments[0].storeAction = gpu::StoreAction::store;
    if (commandQueue_) {
        auto commands = commandQueue_->makeCommandBuffer();
        if (auto encoder = commands->makeRenderCommandEncoder(pass)) encoder->endEncoding();
        commands->commit();
    } else {
        // Without a queue no pass can run, so zeros are uploaded at 4 bytes a pixel: 2048 × 1536
        // takes 12,582,912 bytes.
        std::vector<uint8_t> zeros(size_t(width) * size_t(height) * 4, 0);
        texture->replaceRegion({0, 0, width, height}, 0, zeros.data(), size_t(width) * 4);
    }
    return texture;
}

// ---------------------------------------------------------------- SnapshotTarget

SnapshotTarget::SnapshotTarget(const std::shared_ptr<Canvas>& canvas) : RenderTarget(NoInit{}), canvas_(canvas) {
    // The base was built with NoInit and has no device, texture or descriptor until this call. The
    // canvas is dereferenced here, so it must not be null.
    initialize(canvas->snapshotTargetSize(), canvas->colorPixelFormat(), canvas->device());
}

void SnapshotTarget::renderContent(CanvasElement* element) {
    auto canvas = canvas_.lock();
    if (!element) {
        if (canvas) canvas->redraw(this);
    } else {
        const double scaleFactor = canvas ? canvas->contentScaleFactor() : 1;
        resize(drawableSize() * scaleFactor);
        beginCommands();
        clear();
        element->draw(this);
    }
    submitCommands();
}

std::optional<Image> SnapshotTarget::image() {
    renderContent(nullptr);
    // The temporary shared pointer from texture() lives until makeImage() returns, which keeps the
    // raw pointer valid.
    return makeImage(texture().get());
}

std::optional<Image> SnapshotTarget::image(CanvasElement& element) {
    renderContent(&element);
    return makeImage(texture().get());
}

std::optional<Image> makeImage(gpu::Texture* texture) {
    if (!texture) return std::nullopt;
    Image image;
    image.width = texture->width();
    image.height = texture->height();
    image.rgba = texture->getBytes();
    // A read-back that failed (no GPU context) is no image, not a transparent one.
    if (image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) return std::nullopt;
    // Divides colour by alpha, rounding to nearest: 64 at alpha 128 gives (16320 + 64) / 128 =
    // 128. Alpha 0 is skipped because it would divide by zero, and 255 because nothing would
    // change. The cap at 255 matters when a colour exceeds its alpha: 200 at alpha 100 would give
    // 510 and wrap in a byte.
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        const unsigned alpha = image.rgba[i + 3];
        if (alpha == 0 || alpha == 255) continue;
        for (size_t c = 0; c < 3; ++c)
            image.rgba[i + c] = uint8_t(std::min(255u, (image.rgba[i + c] * 255u + alpha / 2) / alpha));
    }
    return image;
}
