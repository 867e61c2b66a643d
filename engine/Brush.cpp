/*
 * Turns pen samples into line segments and draws their dots on the GPU. A stroke runs from
 * strokeBegan() through strokeMoved() to strokeEnded() or strokeAbandoned(). On the way a sample
 * can be held back by the stabiliser, is smoothed by the Bezier generator, then thinned and given
 * a force in feedPoint(), and reaches the canvas as lines in content coordinates. Drawing is
 * separate: draw() and drawDots() encode a strip with the pipeline that buildPipeline() must have
 * made before.
 */
#include "Brush.h"

#include "Canvas.h"
#include "DotCounter.h"
#include "RenderTarget.h"
#include "SharedDevice.h"
#include "core/Log.h"
#include "core/UUID.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// A missing name is replaced by a new UUID. An ID the canvas has no texture for is kept, but
// texture_ then stays empty.
Brush::Brush(std::optional<std::string> name, std::optional<std::string> textureID, const std::shared_ptr<Canvas>& canvas)
    : name_(name ? std::move(*name) : platform::makeUUIDString()), textureID_(std::move(textureID)), target_(canvas) {
    if (textureID_ && canvas)
        if (auto registered = canvas->texture(*textureID_)) texture_ = registered->texture;
}

void Brush::setOpacity(double opacity) {
    opacity_ = opacity;
    // renderingColor_ depends on both colour and opacity, so each of the two setters recomputes
    // it.
    renderingColor_ = mlColor(color_, opacity_);
}

void Brush::setColor(const platform::Color& color) {
    color_ = color;
    renderingColor_ = mlColor(color_, opacity_);
}

void Brush::makeCurrent() {
    // shared_from_this() requires that a shared_ptr already owns the brush.
    if (auto canvas = target()) canvas->setCurrentBrush(shared_from_this());
}

// ---------------------------------------------------------------- segments

std::vector<MLLine> Brush::lineSegments(const Pan& from, const Pan& to) {
    // The segment takes nearly all its force from its start: 0.4 going to 0.8 gives 0.38 + 0.04 =
    // 0.42. The exponent then shapes the response; with 0 the result is 1 and pressure has no
    // effect.
    const double force = std::pow(from.force * 0.95 + to.force * 0.05, forceSensitive);
    return lineSegments(from.point, to.point, force);
}

std::vector<MLLine> Brush::lineSegments(CGPoint from, CGPoint to, std::optional<double> force) {
    const double f = force.value_or(forceOnTap);
    const ViewToContent toContent = viewToContent(target().get());
    // With scaleWithCanvas the size and step count as content units. Otherwise they are divided by
    // the scale: size 10 at force 0.5 and scale 2 becomes 2.5.
    const double z = scaleWithCanvas ? 1 : toContent.scale;
    MLLine line;
    line.begin = toContent.point(from);
    line.end = toContent.point(to);
    line.pointSize = pointSize * f / z;
    line.pointStep = pointStep / z;
    return {line};
}

// ---------------------------------------------------------------- pipeline

std::shared_ptr<gpu::Library> Brush::shaderLibrary(gpu::Device* device) { return loadShaderLibrary(device); }

std::shared_ptr<gpu::Function> Brush::vertexFunction(gpu::Library& library) {
    return library.newFunctionWithName("vertex_point_func");
}

std::shared_ptr<gpu::Function> Brush::fragmentFunction(gpu::Library& library) {
    // The choice is fixed into the pipeline by buildPipeline(), while encodeDots() checks for a
    // texture at every draw, so the two have to agree.
    return library.newFunctionWithName(texture() ? "fragment_point_func" : "fragment_point_func_without_texture");
}

void Brush::configureBlending(gpu::RenderPipelineColorAttachmentDescriptor& attachment) {
    attachment.blendingEnabled = true;
    attachment.rgbBlendOperation = gpu::BlendOperation::add;
    attachment.alphaBlendOperation = gpu::BlendOperation::add;
    attachment.sourceRGBBlendFactor = gpu::BlendFactor::sourceAlpha;
    attachment.destinationRGBBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
    // Alpha uses a factor of one, unlike colour, so that coverage accumulates: 0.5 over 0.5 gives
    // 0.5 + 0.25 = 0.75. With sourceAlpha here it would stay at 0.5.
    attachment.sourceAlphaBlendFactor = gpu::BlendFactor::one;
    attachment.destinationAlphaBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
}

void Brush::buildPipeline() {
    auto canvas = target();
    if (!canvas) return;
    auto device = canvas->device();
    if (!device) return;
    auto library = shaderLibrary(device.get());
    if (!library) return;
    gpu::RenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = vertexFunction(*library);
    descriptor.fragmentFunction = fragmentFunction(*library);
    // The pipeline's format has to match that of the texture it renders into.
    descriptor.colorAttachments[0].pixelFormat = canvas->colorPixelFormat();
    configureBlending(descriptor.colorAttachments[0]);
    try {
        pipelineState_ = device->newRenderPipelineState(descriptor);
    } catch (const gpu::Error& error) {
        // Our own shader library does not build: the installation is broken.
        platform::log("Penmark: the brush pipeline cannot be built: " + error.localizedDescription());
        std::abort();
    }
}

RenderTarget* Brush::drawingTarget(RenderTarget* target) const {
    if (target) return target;
    auto canvas = this->target();
    return canvas ? canvas->screenTarget() : nullptr;
}

void Brush::draw(LineStrip& strip, RenderTarget* target) {
    RenderTarget* into = drawingTarget(target);
    if (strip.lines.empty() || !into) return;
    // A brush without a pipeline (no canvas, device or library when it was made) draws nothing.
    if (!pipelineState_) return;
    into->beginCommands();
    auto buffer = strip.vertexBuffer(rotation_, into);
    // The dot count comes from the buffer's byte length; without a buffer it is 0 and encodeDots()
    // draws nothing.
    encodeDots(buffer, buffer ? int(buffer->length() / sizeof(Point)) : 0, *into);
}

void Brush::drawDots(LineStrip& strip, size_t first, RenderTarget* target) {
    RenderTarget* into = drawingTarget(target);
    // Besides skipping empty work, the check keeps the unsigned subtraction below from wrapping.
    // With 10 dots and first at 7, the last 3 are drawn.
    if (first >= strip.dots().size() || !into || !pipelineState_) return;
    into->beginCommands();
    encodeDots(strip.vertexBuffer(first), int(strip.dots().size() - first), *into);
}

void Brush::encodeDots(const std::shared_ptr<gpu::Buffer>& dots, int count, RenderTarget& into) {
    auto encoder = into.makeEncoder();
    if (!encoder) return;
    encoder->setRenderPipelineState(pipelineState_);
    if (!dots) {
        // An encoder that was opened must be ended on every path before its command buffer can go
        // on.
        encoder->endEncoding();
        return;
    }
    // Slots 0 to 2 have to match the buffer indices the vertex function declares.
    encoder->setVertexBuffer(dots, 0, 0);
    encoder->setVertexBuffer(into.uniform_buffer(), 0, 1);
    encoder->setVertexBuffer(into.transform_buffer(), 0, 2);
    if (auto dotTexture = texture()) encoder->setFragmentTexture(dotTexture, 0);
    encoder->drawPrimitives(gpu::PrimitiveType::point, 0, count);
    encoder->endEncoding();
    dotCounter::add(uint64_t(count));
}

// ---------------------------------------------------------------- strokes

bool Brush::strokeBegan(const Pan& pan, Canvas& canvas) {
    lastRenderedPan = pan;
    stabilised_.reset();
    // Whether a stroke is stabilised is settled here: stabilisedPan() tests stabilised_, so
    // raising the setting from 0 during a stroke has no effect until the next one.
    if (stabiliser > 0) stabilised_ = pan.point;
    bezierGenerator.start(pan.point);
    feedPoint(pan.point, bezierGenerator, pan.force, false, canvas);
    return true;
}

std::optional<Pan> Brush::stabilisedPan(const Pan& pen) {
    if (!stabilised_) return pen;
    // The string's length. With a radius of 20 and the pen 50 away, the point moves (50 - 20) / 50
    // = 0.6 of the way, 30 units, and stays 20 behind. Past the return below, away exceeds a
    // radius of at least 0, so the division never meets zero.
    const double radius = std::clamp(stabiliser, 0.0, 1.0) * kStabiliserReach;
    const double away = distance(*stabilised_, pen.point);
    if (away <= radius) return std::nullopt;
    // Pulled along the string until the pen is exactly its length away.
    stabilised_ = *stabilised_ + (pen.point - *stabilised_) * ((away - radius) / away);
    return Pan{*stabilised_, pen.force};
}

bool Brush::strokeMoved(const Pan& pan, Canvas& canvas) {
    // No samples means no stroke is running. A true result says the sample was fed on, not that a
    // line was drawn.
    if (bezierGenerator.points.empty()) return false;
    const std::optional<Pan> drawn = stabilisedPan(pan);
    if (!drawn) return false;
    if (lastRenderedPan && lastRenderedPan->point == drawn->point) return false;
    feedPoint(drawn->point, bezierGenerator, drawn->force, false, canvas);
    return true;
}

void Brush::strokeEnded(const Pan& pan, Canvas& canvas) {
    const size_t n = bezierGenerator.points.size();
    if (n >= 3) {
        // The raw pen position is fed, not the stabilised one, so that the line closes up to the
        // pen.
        feedPoint(pan.point, bezierGenerator, pan.force, true, canvas);
        // A stabilised line trails the pen; its last curve ends halfway to the pen-up point,
        // so it goes on straight (the curve's own direction) to reach it.
        if (stabilised_ && lastRenderedPan && lastRenderedPan->point != pan.point)
            canvas.drawLines(lineSegments(*lastRenderedPan, Pan{pan.point, pan.force}));
    } else if (n >= 1) {
        // Fewer than three samples have made no curve, so the stroke is drawn as a tap. When
        // stabilised, short moves may never have reached the generator, and the pen-up point
        // stands in for its last sample.
        canvas.drawTap(bezierGenerator.points.front(), stabilised_ ? pan.point : bezierGenerator.points.back());
    }
    strokeAbandoned();
}

void Brush::strokeAbandoned() {
    // Empty points make strokeMoved() refuse samples until the next strokeBegan().
    bezierGenerator.reset();
    lastRenderedPan.reset();
    stabilised_.reset();
}

void Brush::feedPoint(CGPoint point, BezierGenerator& generator, double force, bool isEnd, Canvas& canvas) {
    const std::vector<CGPoint> curve = generator.addPoint(point);
    if (curve.size() < 2) return;
    // Starting from the last rendered point carries spacing and force across curves. The fallback
    // reads curve[0] in either case, so the size check above must come first.
    Pan lastPan = lastRenderedPan.value_or(Pan{curve[0], force});
    const double startForce = lastRenderedPan ? lastRenderedPan->force : force;
    // From 0.4 to 0.8 over a curve of 5 points, each step adds 0.08; its 4 steps reach 0.72 if
    // none is skipped.
    const double deltaForce = (force - startForce) / double(curve.size());
    std::vector<MLLine> lines;
    for (size_t i = 1; i < curve.size(); ++i) {
        const CGPoint p = curve[i];
        // Distances are in view coordinates. With points 5 apart and a pointStep of 12, those at 5
        // and 10 are skipped and one line runs to 15. The last point of an ending stroke is taken
        // however close it is.
        const bool accepted = (isEnd && i == curve.size() - 1) || pointStep <= 1 || distance(lastPan.point, p) >= pointStep;
        if (!accepted) continue;
        const Pan newPan{p, lastPan.force + deltaForce};
        auto segment = lineSegments(lastPan, newPan);
        lines.insert(lines.end(), segment.begin(), segment.end());
        lastPan = newPan;
        lastRenderedPan = newPan;
    }
    canvas.drawLines(lines);
}
