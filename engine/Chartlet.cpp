/*
 * Holds the geometry of an image stamp. The constructor converts view coordinates to content
 * points, and quad() turns those into four corners in content pixels. The vertex buffer and
 * touchedBoxes() both start from that quad, so the reported box matches what is drawn. Drawing
 * goes through the canvas's printer and does nothing once the weakly held canvas is gone.
 */
#include "Chartlet.h"

#include "Canvas.h"
#include "Printer.h"
#include "RenderTarget.h"
#include "SharedDevice.h"

#include <cmath>

Chartlet::Chartlet(std::string textureID, CGPoint center, CGSize size, std::optional<double> angle,
                   const std::shared_ptr<Canvas>& canvas)
    : textureID(std::move(textureID)), angle(angle), canvas(canvas) {
    const ViewToContent toContent = viewToContent(canvas.get());
    this->center = toContent.point(center);
    this->size = toContent.size(size);
}

void Chartlet::draw(RenderTarget* target) {
    if (auto owner = canvas.lock())
        if (auto printer = owner->printer()) printer->printChartlet(*this, target);
}

std::array<Vertex, 4> Chartlet::quad(CGPoint center, CGSize size, double angle, double scaleFactor) {
    const double cx = center.x * scaleFactor, cy = center.y * scaleFactor;
    const double hw = size.width * scaleFactor / 2, hh = size.height * scaleFactor / 2;
    // The minus sign makes a positive angle turn the stamp counterclockwise with y pointing down.
    // Centre (10, 10), size 4 × 2 and factor 2 give cx = cy = 20, hw = 4, hh = 2; at a quarter
    // turn the top right corner lands on (18, 16).
    const double theta = -angle, c = std::cos(theta), s = std::sin(theta);
    const double corners[4][4] = {{-hw, -hh, 0, 0}, {+hw, -hh, 1, 0}, {-hw, +hh, 0, 1}, {+hw, +hh, 1, 1}};
    std::array<Vertex, 4> vertices;
    for (int i = 0; i < 4; ++i) {
        const double dx = corners[i][0], dy = corners[i][1];
        vertices[size_t(i)].position = {float(cx + dx * c - dy * s), float(cy + dx * s + dy * c), 0, 1};
        vertices[size_t(i)].textCoord = {float(corners[i][2]), float(corners[i][3])};
    }
    return vertices;
}

bool Chartlet::touchedBoxes(std::vector<ContentBox>& out) const {
    const double scaleFactor = contentScaleFactor(canvas.lock().get());
    ContentBox box;
    for (const Vertex& corner : quad(center, size, angle.value_or(0), scaleFactor))
        box.add(corner.position.x, corner.position.y, 0);
    // NaN corners leave the box at its infinite start values, so this catches them as well as
    // infinite ones.
    if (!std::isfinite(box.minX) || !std::isfinite(box.maxX) || !std::isfinite(box.minY) || !std::isfinite(box.maxY))
        return false;
    out.push_back(box);
    return true;
}

const std::shared_ptr<gpu::Buffer>& Chartlet::vertex_buffer() {
    const double scaleFactor = contentScaleFactor(canvas.lock().get());
    // Only the factor is compared, so centre, size and angle must be settled before the first use.
    if (quadScaleFactor_ != scaleFactor) {
        quadScaleFactor_ = scaleFactor;
        vertex_buffer_.reset();
        const auto vertices = quad(center, size, angle.value_or(0), scaleFactor);
        if (auto device = sharedDevice())
            vertex_buffer_ = device->newBuffer(vertices.data(), sizeof vertices, gpu::ResourceCPUCacheModeWriteCombined);
    }
    return vertex_buffer_;
}
