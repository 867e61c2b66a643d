#pragma once
// The eraser: a brush whose dots take colour and coverage away instead of adding them.
#include "Brush.h"

class Eraser : public Brush {
public:
    // Reverse subtract: RGB = dst.rgb × (1 − src.a), A = dst.a − src.a.
    void configureBlending(gpu::RenderPipelineColorAttachmentDescriptor& attachment) override;

protected:
    friend class Brush;
    using Brush::Brush;
};
