#pragma once
// Compositing of premultiplied RGBA8 textures of one size, texel for texel, over a rectangle
// of the target: a layer onto its backdrop with an opacity and a separable blend mode
// (`fragment_composite`), a plain copy, and source-over (`fragment_texel`). Each call encodes
// one pass on the given command buffer, loading what the target holds: only the rectangle's
// texels change. The target must not be one of the textures it reads.
#include "gpu/Gpu.h"

#include <map>
#include <memory>
#include <utility>

class Compositor {
public:
    // The shader modes, as fragment_composite numbers them.
    enum class Mode : int { normal = 0, multiply = 1, screen = 2, overlay = 3 };

    // Builds the pipelines from the bundle's shader library; not ready() without a device or
    // library (then every call encodes nothing).
    explicit Compositor(std::shared_ptr<gpu::Device> device);
    bool ready() const { return composite_ && copy_ && over_; }

    // into[rect] = layer·opacity composited onto backdrop·backdropScale with the mode.
    void composite(gpu::CommandBuffer& commands, const std::shared_ptr<gpu::Texture>& into,
                   const std::shared_ptr<gpu::Texture>& layer, const std::shared_ptr<gpu::Texture>& backdrop,
                   gpu::Region rect, double opacity, Mode mode, double backdropScale = 1);
    // into[rect] = source[rect].
    void copy(gpu::CommandBuffer& commands, const std::shared_ptr<gpu::Texture>& into,
              const std::shared_ptr<gpu::Texture>& source, gpu::Region rect);
    // into[rect] = source[rect] over into[rect] (source-over).
    void over(gpu::CommandBuffer& commands, const std::shared_ptr<gpu::Texture>& into,
              const std::shared_ptr<gpu::Texture>& source, gpu::Region rect);

    // The rectangle cut to a width × height texture; empty (zero size) when nothing is left.
    static gpu::Region clip(gpu::Region rect, int width, int height);

private:
    // Encodes one pass drawing the rectangle's quad into `into` with the pipeline.
    void pass(gpu::CommandBuffer& commands, const std::shared_ptr<gpu::Texture>& into,
              const std::shared_ptr<gpu::RenderPipelineState>& pipeline, const std::shared_ptr<gpu::Texture>& first,
              const std::shared_ptr<gpu::Texture>& second, const std::shared_ptr<gpu::Buffer>& parameters,
              gpu::Region rect);
    const std::shared_ptr<gpu::Buffer>& projection(int width, int height);

    std::shared_ptr<gpu::Device> device_;
    std::shared_ptr<gpu::RenderPipelineState> composite_, copy_, over_;
    std::map<std::pair<int, int>, std::shared_ptr<gpu::Buffer>> projections_;
};
