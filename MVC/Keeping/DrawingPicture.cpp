#include "DrawingPicture.h"

#include "Canvas.h"
#include "RenderTarget.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr QSizeF kBlankCanvas{1024, 768};

void grow(double& right, double& bottom, double x, double y) {
    right = std::max(right, x);
    bottom = std::max(bottom, y);
}

void growBy(const std::vector<DrawingElement>& elements, double& right, double& bottom) {
    for (const auto& element : elements) {
        switch (element.type) {
            case DrawingElement::Type::strip:
                if (element.lines)
                    for (const MLLine& line : *element.lines) {
                        const double r = line.pointSize / 2;
                        grow(right, bottom, std::max(line.begin.x, line.end.x) + r, std::max(line.begin.y, line.end.y) + r);
                    }
                break;
            case DrawingElement::Type::chartlet: {
                // The turned stamp fits in the circle around its corners.
                const double r = std::hypot(element.size.width, element.size.height) / 2;
                grow(right, bottom, element.center.x + r, element.center.y + r);
                break;
            }
            case DrawingElement::Type::group: growBy(element.members, right, bottom); break;
            case DrawingElement::Type::clear: break;
        }
    }
}

}  // namespace

QSizeF drawingExtent(const DrawingRecord& record, QSizeF canvasSize) {
    double right = 0, bottom = 0;
    growBy(record.elements, right, bottom);
    if (record.currentElement) growBy({*record.currentElement}, right, bottom);
    const QSizeF base = canvasSize.isEmpty() ? kBlankCanvas : canvasSize;
    return {std::ceil(std::max(base.width(), right)), std::ceil(std::max(base.height(), bottom))};
}

std::optional<QImage> renderDrawing(const DrawingRecord& record, QSizeF extent, double scale) {
    if (extent.isEmpty() || !(scale > 0)) return std::nullopt;
    auto canvas = Canvas::make<Canvas>({{0, 0}, {extent.width(), extent.height()}}, scale);
    canvas->setRedrawSnapshotsEnabled(false);  // one redraw: no pictures to keep for undo
    canvas->layoutSubviews();
    if (!canvas->screenTarget() || !canvas->screenTarget()->texture()) return std::nullopt;
    restoreDrawing(canvas, record);
    auto image = canvas->snapshot();
    if (!image || image->width <= 0 || image->height <= 0) return std::nullopt;
    const QImage straight(image->rgba.data(), image->width, image->height, image->width * 4, QImage::Format_RGBA8888);
    QImage picture(straight.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawImage(0, 0, straight);
    painter.end();
    return picture;
}
