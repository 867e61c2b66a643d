#pragma once
// The printer: the brush that draws image stamps as textured quads.
#include "Brush.h"

class Chartlet;

class Printer : public Brush {
public:
    std::shared_ptr<gpu::Function> vertexFunction(gpu::Library& library) override;
    std::shared_ptr<gpu::Function> fragmentFunction(gpu::Library& library) override;
    void configureBlending(gpu::RenderPipelineColorAttachmentDescriptor& attachment) override;

    // Encodes the stamp into the target (the canvas's screen target when none is given).
    // A stamp whose texture is not registered with the canvas draws nothing. The caller submits.
    virtual void printChartlet(Chartlet& chartlet, RenderTarget* target);

protected:
    friend class Brush;
    using Brush::Brush;
};
