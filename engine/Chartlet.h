#pragma once
// An image stamp: a registered texture drawn as a rectangle centred on a point and turned
// by an angle, in content coordinates. Drawn by its canvas's printer on every redraw.
#include "CanvasElement.h"
#include "Records.h"

#include <memory>
#include <optional>
#include <string>

class Canvas;

class Chartlet final : public CanvasElement {
public:
    // Centre and size in view coordinates; they are stored in content coordinates.
    Chartlet(std::string textureID, CGPoint center, CGSize size, std::optional<double> angle,
             const std::shared_ptr<Canvas>& canvas);

    CGPoint center;  // content points
    CGSize size;     // content points
    std::string textureID;
    std::optional<double> angle;  // radians; none counts as 0
    std::weak_ptr<Canvas> canvas;

    void draw(RenderTarget* target) override;
    // The quad's box at the canvas's content scale factor.
    bool touchedBoxes(std::vector<ContentBox>& out) const override;

    // The stamp's quad (four Vertex records) in content pixels, made on first use and kept,
    // also when it could not be made, until the canvas's content scale factor changes.
    const std::shared_ptr<gpu::Buffer>& vertex_buffer();

    // The quad's corners in content pixels, in triangle-strip order.
    static std::array<Vertex, 4> quad(CGPoint center, CGSize size, double angle, double scaleFactor);

private:
    std::optional<double> quadScaleFactor_;  // the factor the quad was made at
    std::shared_ptr<gpu::Buffer> vertex_buffer_;
};
