/*
 * Sets the blending by which a dot's alpha fades the colour beneath and is subtracted from its
 * alpha.
 */
#include "Eraser.h"

void Eraser::configureBlending(gpu::RenderPipelineColorAttachmentDescriptor& attachment) {
    attachment.blendingEnabled = true;
    attachment.rgbBlendOperation = gpu::BlendOperation::reverseSubtract;
    attachment.alphaBlendOperation = gpu::BlendOperation::reverseSubtract;
    // Colour 0.8 with alpha 1 under a dot of alpha 0.25 becomes 0.6 with alpha 0.75.
    attachment.sourceRGBBlendFactor = gpu::BlendFactor::zero;
    attachment.sourceAlphaBlendFactor = gpu::BlendFactor::one;
    attachment.destinationRGBBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
    attachment.destinationAlphaBlendFactor = gpu::BlendFactor::one;
}
