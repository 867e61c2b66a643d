/*
 * Blends textures with small GPU passes, each drawing one quad cut to the target. The constructor
 * builds three pipelines on one vertex function: a blend that reads both layer and backdrop as
 * textures, a texel copy, and the same texel shader with source-over blending. composite(), copy()
 * and over() pick a pipeline and its inputs and share pass(), which quietly encodes nothing when
 * an input is missing. Committing the command buffer is left to the caller.
 */
#include "Compositor.h"

#include "Records.h"
#include "SharedDevice.h"
#include "core/Log.h"

#include <algorithm>

namespace {

// The parameters of fragment_composite: the block FragmentBuffer0 (std140, 16 bytes).
struct CompositeParameters {
    float opacity = 1;
    float backdropScale = 1;
    int32_t mode = 0;
    // The three fields above take 12 bytes; this one fills the block to the 16 that the assertion
    // below demands.
    int32_t padding = 0;
};
static_assert(sizeof(CompositeParameters) == 16);

}  // namespace

// Each early return leaves the pipelines null, which ready() reports and pass() checks before it
// touches the device.
Compositor::Compositor(std::shared_ptr<gpu::Device> device) : device_(std::move(device)) {
    if (!device_) return;
    auto library = loadShaderLibrary(device_.get());
    if (!library) return;
    auto make = [&](const char* fragment, bool sourceOver) -> std::shared_ptr<gpu::RenderPipelineState> {
        gpu::RenderPipelineDescriptor descriptor;
        descriptor.vertexFunction = library->newFunctionWithName("vertex_render_target");
        descriptor.fragmentFunction = library->newFunctionWithName(fragment);
        auto& attachment = descriptor.colorAttachments[0];
        if (sourceOver) {
            attachment.blendingEnabled = true;
            // The source factor is one because the colours are already multiplied by alpha.
            // Half-covering red (0.5, 0, 0, 0.5) over opaque white gives (1, 0.5, 0.5, 1).
            attachment.sourceRGBBlendFactor = gpu::BlendFactor::one;
            attachment.destinationRGBBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
            attachment.sourceAlphaBlendFactor = gpu::BlendFactor::one;
            attachment.destinationAlphaBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
        }
        try {
            return device_->newRenderPipelineState(descriptor);
        } catch (const gpu::Error& error) {
            // A failed build costs just this pipeline: the error is logged, and ready() stays
            // false because of the null.
            platform::log("Penmark: the compositing pipeline cannot be built: " + error.localizedDescription());
            return nullptr;
        }
    };
    // Blending stays off here: the shader is given the backdrop as a texture, so its output is the
    // finished texel.
    composite_ = make("fragment_composite", false);
    copy_ = make("fragment_texel", false);
    over_ = make("fragment_texel", true);
}

// {-10, 5, 30, 20} on a 100 × 100 texture becomes {0, 5, 20, 20}: the part left of the edge is cut
// from the width too. A negative size counts as zero. When either side is empty both become 0, so
// callers can test the width alone.
gpu::Region Compositor::clip(gpu::Region rect, int width, int height) {
    const int x0 = std::clamp(rect.x, 0, width), y0 = std::clamp(rect.y, 0, height);
    const int x1 = std::clamp(rect.x + std::max(rect.width, 0), 0, width);
    const int y1 = std::clamp(rect.y + std::max(rect.height, 0), 0, height);
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

// One buffer is kept per target size. A null one is tried again at the next call.
const std::shared_ptr<gpu::Buffer>& Compositor::projection(int width, int height) {
    auto& buffer = projections_[{width, height}];
    if (!buffer) buffer = Matrix::shared().projection(width, height, 1).makeBuffer(device_.get());
    return buffer;
}

void Compositor::pass(gpu::CommandBuffer& commands, const std::shared_ptr<gpu::Texture>& into,
                      const std::shared_ptr<gpu::RenderPipelineState>& pipeline, const std::shared_ptr<gpu::Texture>& first,
                      const std::shared_ptr<gpu::Texture>& second, const std::shared_ptr<gpu::Buffer>& parameters,
                      gpu::Region rect) {
    if (!into || !pipeline || !first || into == first || into == second) return;
    rect = clip(rect, into->width(), into->height());
    if (rect.width == 0) return;
    const float x0 = float(rect.x), y0 = float(rect.y), x1 = float(rect.x + rect.width), y1 = float(rect.y + rect.height);
    // The texture coordinates are all zero because texels are matched by their place in the
    // target, not by these.
    const Vertex quad[4] = {{{x0, y0, 0, 1}, {0, 0}}, {{x1, y0, 0, 1}, {0, 0}}, {{x0, y1, 0, 1}, {0, 0}}, {{x1, y1, 0, 1}, {0, 0}}};
    auto vertices = device_->newBuffer(quad, sizeof quad, gpu::ResourceCPUCacheModeWriteCombined);
    if (!vertices) return;
    gpu::RenderPassDescriptor descriptor;
    descriptor.colorAttachments[0].texture = into;
    descriptor.colorAttachments[0].loadAction = gpu::LoadAction::load;
    descriptor.colorAttachments[0].storeAction = gpu::StoreAction::store;
    auto encoder = commands.makeRenderCommandEncoder(descriptor);
    if (!encoder) return;
    encoder->setRenderPipelineState(pipeline);
    encoder->setVertexBuffer(vertices, 0, 0);
    encoder->setVertexBuffer(projection(into->width(), into->height()), 0, 1);
    encoder->setFragmentTexture(first, 0);
    if (second) encoder->setFragmentTexture(second, 1);
    if (parameters) encoder->setFragmentBuffer(parameters, 0, 0);
    encoder->drawPrimitives(gpu::PrimitiveType::triangleStrip, 0, 4);
    encoder->endEncoding();
}

void Compositor::composite(gpu::CommandBuffer& commands, const std::shared_ptr<gpu::Texture>& into,
                           const std::shared_ptr<gpu::Texture>& layer, const std::shared_ptr<gpu::Texture>& backdrop,
                           gpu::Region rect, double opacity, Mode mode, double backdropScale) {
    // pass() takes a missing second texture as normal, so a missing backdrop has to be caught
    // here. The device is checked too, since the parameter buffer is made before pass() runs.
    if (!backdrop || !device_) return;
    CompositeParameters parameters{float(std::clamp(opacity, 0.0, 1.0)), float(std::clamp(backdropScale, 0.0, 1.0)),
                                   int32_t(mode), 0};
    auto buffer = device_->newBuffer(&parameters, sizeof parameters, gpu::ResourceCPUCacheModeWriteCombined);
    if (!buffer) return;
    pass(commands, into, composite_, layer, backdrop, buffer, rect);
}

// With blending off the source replaces the target's texels, alpha included.
void Compositor::copy(gpu::CommandBuffer& commands, const std::shared_ptr<gpu::Texture>& into,
                      const std::shared_ptr<gpu::Texture>& source, gpu::Region rect) {
    pass(commands, into, copy_, source, nullptr, nullptr, rect);
}

// Uses the same shader as copy(); the pipeline's blending mixes in the target, which therefore
// need not be bound as a texture.
void Compositor::over(gpu::CommandBuffer& commands, const std::shared_ptr<gpu::Texture>& into,
                      const std::shared_ptr<gpu::Texture>& source, gpu::Region rect) {
    pass(commands, into, over_, source, nullptr, nullptr, rect);
}
