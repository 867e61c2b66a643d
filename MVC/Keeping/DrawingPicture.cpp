/*
 * Redraws a drawing's record into an image by building a temporary canvas of the wanted extent,
 * restoring the record into it and taking one snapshot. The size functions and renderPaper start
 * from the same paper lookup, so the size announced and the size rendered agree. renderPaper turns
 * the wanted pixels back into points and leaves the drawing itself to renderDrawing.
 */
#include "DrawingPicture.h"

#include "Canvas.h"
#include "Paper.h"
#include "RenderTarget.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr QSizeF kBlankCanvas{1024, 768};

// The paper in pixels, and the content scale its points are drawn at.
PaperSize paperPixels(const DrawingRecord& record, QSizeF canvasSize, double& scale) {
    scale = paperScale(record);
    // Nothing comes back only when no side has a positive size; the blank canvas then stands in,
    // so at scale 2 it makes 2048 × 1536 pixels.
    if (auto paper = paperOf(record, std::nullopt, canvasSize)) return *paper;
    return {int(kBlankCanvas.width() * scale), int(kBlankCanvas.height() * scale)};
}

}  // namespace

QSizeF drawingExtent(const DrawingRecord& record, QSizeF canvasSize) {
    double scale = 1;
    const PaperSize paper = paperPixels(record, canvasSize, scale);
    return {Canvas::pointsForPixels(paper.width, scale), Canvas::pointsForPixels(paper.height, scale)};
}

std::optional<QImage> renderDrawing(const DrawingRecord& record, QSizeF extent, double scale) {
    // Written as !(scale > 0) so that NaN is refused along with zero and negative scales.
    if (extent.isEmpty() || !(scale > 0)) return std::nullopt;
    auto canvas = Canvas::make<Canvas>({{0, 0}, {extent.width(), extent.height()}}, scale);
    canvas->setRedrawSnapshotsEnabled(false);  // one redraw: no pictures to keep for undo
    canvas->layoutSubviews();
    if (!canvas->screenTarget() || !canvas->screenTarget()->texture()) return std::nullopt;
    restoreDrawing(canvas, record);
    auto image = canvas->snapshot();
    if (!image || image->width <= 0 || image->height <= 0) return std::nullopt;
    // This image borrows the snapshot's bytes without copying them, so the snapshot has to live
    // until the painter is done; the picture returned owns its pixels.
    const QImage straight(image->rgba.data(), image->width, image->height, image->width * 4, QImage::Format_RGBA8888);
    QImage picture(straight.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawImage(0, 0, straight);
    painter.end();
    return picture;
}

QSize paperPictureSize(const DrawingRecord& record, double factor, QSizeF canvasSize) {
    double scale = 1;
    const PaperSize paper = paperPixels(record, canvasSize, scale);
    return {int(std::lround(paper.width * factor)), int(std::lround(paper.height * factor))};
}

std::optional<QImage> renderPaper(const DrawingRecord& record, double factor, QSizeF canvasSize) {
    if (!(factor > 0)) return std::nullopt;
    double scale = 1;
    paperPixels(record, canvasSize, scale);
    const QSize pixels = paperPictureSize(record, factor, canvasSize);
    // The paper's points at `factor` × its content scale make exactly those pixels.
    const double drawScale = scale * factor;
    return renderDrawing(record, {Canvas::pointsForPixels(pixels.width(), drawScale), Canvas::pointsForPixels(pixels.height(), drawScale)},
                         drawScale);
}
