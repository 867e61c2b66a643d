#pragma once
// A brush: its settings, the pipeline that draws its dots, and the stroke operations that
// turn touch samples into smoothed, evenly spaced, pressure-sized segments.
//
// Brushes are made with Brush::make<Kind>(name, textureID, canvas): construction, then the
// pipeline through the overridable steps (functions, blending), which subclasses change.
#include "BezierGenerator.h"
#include "LineStrip.h"
#include "Records.h"
#include "core/Color.h"
#include "gpu/Gpu.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class Canvas;
class RenderTarget;

// How a brush turns its dots.
struct Rotation {
    enum class Kind { fixed, random, ahead };
    Kind kind = Kind::fixed;
    double angle = 0;  // radians, for fixed

    static Rotation fixedAngle(double radians) { return {Kind::fixed, radians}; }
    static Rotation randomAngle() { return {Kind::random, 0}; }
    static Rotation aheadAngle() { return {Kind::ahead, 0}; }
    friend bool operator==(const Rotation&, const Rotation&) = default;
};

class Brush : public std::enable_shared_from_this<Brush> {
public:
    template <class Kind = Brush>
    static std::shared_ptr<Kind> make(std::optional<std::string> name, std::optional<std::string> textureID,
                                      const std::shared_ptr<Canvas>& canvas) {
        std::shared_ptr<Kind> brush(new Kind(std::move(name), std::move(textureID), canvas));
        brush->buildPipeline();
        return brush;
    }
    virtual ~Brush() = default;

    // ---- settings
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::optional<std::string>& textureID() const { return textureID_; }
    std::shared_ptr<Canvas> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<Canvas>& canvas) { target_ = canvas; }

    static constexpr double kDefaultOpacity = 0.3;
    static constexpr double kDefaultPointSize = 4;
    static constexpr double kDefaultPointStep = 1;
    static constexpr double kDefaultForceOnTap = 1;

    double opacity() const { return opacity_; }
    void setOpacity(double opacity);
    double pointSize = kDefaultPointSize;        // view points, before pressure and zoom
    double pointStep = kDefaultPointStep;        // view points; positive
    double forceSensitive = 0;                   // exponent on the pressure; 0 ignores it
    bool scaleWithCanvas = false;                // true: size and step are not divided by the zoom
    double forceOnTap = kDefaultForceOnTap;      // force of segments made without one
    // Made for a drawing's strokes as the drawing was read (restoreDrawing): Canvas::brush(name)
    // passes it by, so a drawing never stands in for a brush the host finds by its name.
    bool fromDrawing = false;
    const platform::Color& color() const { return color_; }
    void setColor(const platform::Color& color);
    Rotation rotation() const { return rotation_; }
    void setRotation(Rotation rotation) { rotation_ = rotation; }
    // `color` with its alpha times `opacity`; kept up to date by the two setters only.
    MLColor renderingColor() const { return renderingColor_; }

    // Makes this brush its canvas's current brush.
    virtual void makeCurrent();

    // ---- segments (view points in, content points out)
    virtual std::vector<MLLine> lineSegments(const Pan& from, const Pan& to);
    virtual std::vector<MLLine> lineSegments(CGPoint from, CGPoint to, std::optional<double> force);

    // ---- pipeline
    std::shared_ptr<gpu::Texture> texture() const { return texture_.lock(); }
    const std::shared_ptr<gpu::RenderPipelineState>& pipelineState() const { return pipelineState_; }
    virtual std::shared_ptr<gpu::Library> shaderLibrary(gpu::Device* device);
    virtual std::shared_ptr<gpu::Function> vertexFunction(gpu::Library& library);
    virtual std::shared_ptr<gpu::Function> fragmentFunction(gpu::Library& library);
    virtual void configureBlending(gpu::RenderPipelineColorAttachmentDescriptor& attachment);
    virtual void buildPipeline();

    // Encodes the strip's dots into the target (the canvas's screen target when none is
    // given). Leaves the command buffer open: the caller submits.
    virtual void draw(LineStrip& strip, RenderTarget* target);
    // Encodes the strip's dots from `first` on, the same way; for the part of an open stroke
    // not drawn yet.
    void drawDots(LineStrip& strip, size_t first, RenderTarget* target);

    // ---- strokes
    BezierGenerator bezierGenerator{BezierGenerator::Style::quadratic};
    std::optional<Pan> lastRenderedPan;

    // How far the drawn point trails the pen, 0 to 1: like a weight on a string, it follows
    // only once the pen is farther away than stabiliser × kStabiliserReach view points, so a
    // shaky hand draws a calm line; at pen-up the line reaches the pen. 0: it is the pen.
    static constexpr double kStabiliserReach = 40;
    double stabiliser = 0;
    // The drawn point of the open stroke, when the stroke is stabilised.
    std::optional<CGPoint> stabilisedPoint() const { return stabilised_; }

    virtual void feedPoint(CGPoint point, BezierGenerator& generator, double force, bool isEnd, Canvas& canvas);
    // Always true.
    virtual bool strokeBegan(const Pan& pan, Canvas& canvas);
    // False when the sample is ignored (no stroke begun, or the same point again).
    virtual bool strokeMoved(const Pan& pan, Canvas& canvas);
    virtual void strokeEnded(const Pan& pan, Canvas& canvas);
    // Forgets the open stroke's samples without drawing anything more.
    virtual void strokeAbandoned();

protected:
    Brush(std::optional<std::string> name, std::optional<std::string> textureID, const std::shared_ptr<Canvas>& canvas);

private:
    RenderTarget* drawingTarget(RenderTarget* target) const;
    // The drawn point for this pen sample, or nothing while the pen is within the string.
    std::optional<Pan> stabilisedPan(const Pan& pen);
    std::optional<CGPoint> stabilised_;
    void encodeDots(const std::shared_ptr<gpu::Buffer>& dots, int count, RenderTarget& into);

    std::string name_;
    std::optional<std::string> textureID_;
    std::weak_ptr<Canvas> target_;
    double opacity_ = kDefaultOpacity;
    platform::Color color_ = platform::Color::black();
    Rotation rotation_;
    MLColor renderingColor_{0, 0, 0, 1};
    std::weak_ptr<gpu::Texture> texture_;
    std::shared_ptr<gpu::RenderPipelineState> pipelineState_;
};
