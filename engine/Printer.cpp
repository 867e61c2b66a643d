/*
 * Draws an image stamp as a textured quad through the brush's pipeline, blending as Brush does.
 * printChartlet settles the target, opens an encoder, then binds the stamp's quad, the target's
 * two buffers and the registered texture.
 */
#include "Printer.h"

#include "Canvas.h"
#include "Chartlet.h"
#include "RenderTarget.h"

std::shared_ptr<gpu::Function> Printer::vertexFunction(gpu::Library& library) {
    return library.newFunctionWithName("vertex_printer_func");
}

std::shared_ptr<gpu::Function> Printer::fragmentFunction(gpu::Library& library) {
    return library.newFunctionWithName("fragment_render_target");
}

void Printer::configureBlending(gpu::RenderPipelineColorAttachmentDescriptor& attachment) {
    Brush::configureBlending(attachment);
}

void Printer::printChartlet(Chartlet& chartlet, RenderTarget* target) {
    auto canvas = this->target();
    // Without a canvas an explicit target is still begun, but no texture can be looked up, so
    // nothing is drawn.
    RenderTarget* into = target ? target : (canvas ? canvas->screenTarget() : nullptr);
    if (!into || !pipelineState()) return;
    into->beginCommands();
    auto encoder = into->makeEncoder();
    if (encoder) encoder->setRenderPipelineState(pipelineState());
    const auto& quad = chartlet.vertex_buffer();
    auto registered = canvas ? canvas->texture(chartlet.textureID) : nullptr;
    // The encoder is already open here, so this exit has to end it too.
    if (!quad || !registered) {
        if (encoder) encoder->endEncoding();
        return;
    }
    if (!encoder) return;
    encoder->setVertexBuffer(quad, 0, 0);
    encoder->setVertexBuffer(into->uniform_buffer(), 0, 1);
    encoder->setVertexBuffer(into->transform_buffer(), 0, 2);
    encoder->setFragmentTexture(registered->texture, 0);
    encoder->drawPrimitives(gpu::PrimitiveType::triangleStrip, 0, 4);
    encoder->endEncoding();
}
