/*
 * Sets up the GPU objects of the view and puts the picture held in screenTarget_ on show. setUp
 * comes first: it makes the device, the target, the command queue, the quad and the pipeline that
 * the later calls rely on. From there a picture reaches the screen in one of two ways: drawRect
 * paints the target's texture as a quad into a separate drawable, over the background colour,
 * while presentScreenTarget hands out the target's own texture with no copy. Where the GPU is
 * unavailable, setUp leaves these members unset and both ways return without drawing.
 */
#include "MetalView.h"

#include "SharedDevice.h"
#include "core/Log.h"
#include "core/UUID.h"

#include <cstdlib>

// Takes encoded image bytes. A missing device ends the process here, whereas the overload for
// decoded images throws gpu::Error, which a caller can catch. Without an id the texture gets a
// fresh UUID.
std::shared_ptr<MLTexture> MetalView::makeTexture(const std::vector<uint8_t>& data, std::optional<std::string> id) {
    if (!gpuAvailable()) throw MLError(MLError::Code::simulatorUnsupported);
    if (!device_) {
        platform::log("Penmark: a texture was made on a view without a GPU device");
        std::abort();
    }
    gpu::TextureLoader loader(device_);
    // With SRGB off, the colour values are used as stored, with no conversion to linear light when
    // sampled.
    auto texture = loader.newTexture(data, gpu::TextureLoaderOptions{.SRGB = false});
    return std::make_shared<MLTexture>(id ? std::move(*id) : platform::makeUUIDString(), std::move(texture));
}

std::shared_ptr<MLTexture> MetalView::makeTexture(const gpu::DecodedImage& image, std::optional<std::string> id) {
    if (!gpuAvailable()) throw MLError(MLError::Code::simulatorUnsupported);
    if (!device_) throw gpu::Error("No GPU device");
    gpu::TextureLoader loader(device_);
    auto texture = loader.newTexture(image, gpu::TextureLoaderOptions{.SRGB = false});
    return std::make_shared<MLTexture>(id ? std::move(*id) : platform::makeUUIDString(), std::move(texture));
}

void MetalView::clear(bool display) {
    if (screenTarget_) screenTarget_->clear();
    if (display) setNeedsDisplay();
}

void MetalView::setUp() {
    if (!gpuAvailable()) {
        platform::log("<== Attension ==>");
        platform::log("You are running Penmark on a Simulator, whitch is not supported by Metal. So painting is not "
                      "alvaliable now. \nBut you can go on testing your other businesses which are not relative with "
                      "Penmark. Or you can also runs Penmark on your Mac with Catalyst enabled now.");
        platform::log("<== Attension ==>");
        return;
    }
    // The device comes before the rest because the target, the queue, the quad and the pipeline
    // are all built from it.
    device_ = sharedDevice();
    isOpaque_ = false;
    screenTarget_ = std::make_unique<RenderTarget>(drawableSize(), colorPixelFormat_, device_);
    if (device_) commandQueue_ = device_->newCommandQueue();
    buildScreenQuad();
    try {
        buildScreenPipeline();
    } catch (const gpu::Error& error) {
        platform::log("Fatal error: Metal initialize failed: " + error.localizedDescription() +
                      ": file Inkvale_App/MetalView, line 86");
        std::abort();
    }
}

// Throws gpu::Error when the shader library is missing; setUp catches it, logs it and aborts. The
// attachment format has to equal that of the texture drawn into, so currentDrawable uses
// colorPixelFormat_ too.
void MetalView::buildScreenPipeline() {
    if (!device_) return;
    auto library = loadShaderLibrary(device_.get());
    gpu::RenderPipelineDescriptor descriptor;
    if (library) {
        descriptor.vertexFunction = library->newFunctionWithName("vertex_render_target");
        descriptor.fragmentFunction = library->newFunctionWithName("fragment_render_target");
    }
    descriptor.colorAttachments[0].pixelFormat = colorPixelFormat_;
    if (!library) throw gpu::Error("The shader library \"default\" could not be loaded");
    pipelineState_ = device_->newRenderPipelineState(descriptor);
}

void MetalView::buildScreenQuad() {
    if (!device_) return;
    const CGSize size = drawableSize();
    const float w = float(size.width), h = float(size.height);
    // Corners are in drawable pixels, ordered for a triangle strip: at 800 by 600 they are (0,0),
    // (800,0), (0,600), (800,600), giving two triangles that share the middle two. The projection
    // below is built from the same size, so the two belong together.
    const Vertex quad[4] = {{{0, 0, 0, 1}, {0, 0}}, {{w, 0, 0, 1}, {1, 0}}, {{0, h, 0, 1}, {0, 1}}, {{w, h, 0, 1}, {1, 1}}};
    render_target_vertex_ = device_->newBuffer(quad, sizeof quad, gpu::ResourceCPUCacheModeWriteCombined);
    render_target_uniform_ = Matrix::shared().projection(size.width, size.height, 1).makeBuffer(device_.get());
}

void MetalView::layoutSubviews() {
    if (screenTarget_) screenTarget_->resize(drawableSize());
}

std::shared_ptr<gpu::Drawable> MetalView::currentDrawable() {
    const CGSize size = drawableSize();
    const int width = int(size.width), height = int(size.height);
    if (!device_ || width <= 0 || height <= 0) return nullptr;
    // The drawable is reused until the size in whole pixels changes. If the texture cannot be
    // made, drawable_ stays null and the next call tries again.
    if (!drawable_ || drawable_->texture()->width() != width || drawable_->texture()->height() != height) {
        auto descriptor = gpu::TextureDescriptor::texture2D(colorPixelFormat_, width, height, false);
        descriptor.usage = gpu::TextureUsageShaderRead | gpu::TextureUsageRenderTarget;
        auto texture = device_->newTexture(descriptor);
        drawable_ = texture ? std::make_shared<gpu::Drawable>(texture) : nullptr;
    }
    return drawable_;
}

void MetalView::drawRect() {
    if (!gpuAvailable() || !screenTarget_) return;
    auto texture = screenTarget_->texture();
    if (!texture || !commandQueue_) return;
    auto drawable = currentDrawable();
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0].clearColor = clearColor_;
    pass.colorAttachments[0].texture = drawable ? drawable->texture() : nullptr;
    // The drawable keeps its pixels between draws, so each pass starts by clearing away the
    // previous frame.
    pass.colorAttachments[0].loadAction = gpu::LoadAction::clear;
    pass.colorAttachments[0].storeAction = gpu::StoreAction::store;
    auto commandBuffer = commandQueue_->makeCommandBuffer();
    if (auto encoder = commandBuffer->makeRenderCommandEncoder(pass)) {
        encoder->setRenderPipelineState(pipelineState_);
        encoder->setVertexBuffer(render_target_vertex_, 0, 0);
        encoder->setVertexBuffer(render_target_uniform_, 0, 1);
        encoder->setFragmentTexture(texture, 0);
        encoder->drawPrimitives(gpu::PrimitiveType::triangleStrip, 0, 4);
        encoder->endEncoding();
    }
    // Presenting is scheduled on the command buffer, so it has to come before the commit.
    if (drawable) commandBuffer->presentDrawable(drawable);
    commandBuffer->commit();
}

std::shared_ptr<gpu::Drawable> MetalView::presentScreenTarget() {
    if (!gpuAvailable() || !screenTarget_ || !commandQueue_) return nullptr;
    auto texture = screenTarget_->texture();
    if (!texture) return nullptr;
    // The wrapper is replaced only when the target has a different texture.
    if (!screenDrawable_ || screenDrawable_->texture() != texture) screenDrawable_ = std::make_shared<gpu::Drawable>(texture);
    // An empty buffer that presents: the host's context waits for everything drawn so far.
    auto commandBuffer = commandQueue_->makeCommandBuffer();
    commandBuffer->presentDrawable(screenDrawable_);
    commandBuffer->commit();
    return screenDrawable_;
}

// No colour means opaque black. The new value shows from the next drawRect on; no redraw is
// requested here.
void MetalView::setBackgroundColor(std::optional<platform::Color> color) {
    backgroundColor_ = color;
    double r = 0, g = 0, b = 0, a = 1;
    if (color) color->getRed(r, g, b, a);
    clearColor_ = {r, g, b, a};
}
