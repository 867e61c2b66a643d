/*
 * Makes and keeps a small picture per layer. A change of the record restarts a single-shot timer;
 * when it runs out with no stroke open, refreshNow compares each layer's items with those its kept
 * picture was made from and remakes the ones that differ. Listeners hear picturesChanged when a
 * picture was made or the number of layers changed. The pixels come from the canvas's snapshot
 * when there is one layer, otherwise from the layered renderer.
 */
#include "LayerPictures.h"

#include "Canvas.h"
#include "LayeredRenderer.h"
#include "RenderTarget.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace {

// The picture scaled down to fit `side`, with its faint parts made stronger: a stroke a few
// pixels wide averages to a trace at this size, and a trace should still read as the stroke.
QImage scaledToFit(const QImage& image, int side) {
    if (image.isNull()) return image;
    // The aspect ratio is kept: 1000 × 500 at side 66 becomes 66 × 33, and a smaller image is
    // enlarged. Premultiplied pixels let the loop scale colour and alpha by one factor.
    QImage small = image.scaled(QSize(side, side), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < small.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(small.scanLine(y));
        for (int x = 0; x < small.width(); ++x) {
            const int alpha = qAlpha(row[x]);
            // Alpha 0 would divide by zero below, and 255 maps to itself.
            if (alpha == 0 || alpha == 255) continue;
            // a' = 1 − (1 − a)², each premultiplied channel scaled with it.
            const double a = alpha / 255.0, stronger = 1 - (1 - a) * (1 - a), scale = stronger / a;
            // Alpha 51 is a = 0.2, which becomes 1 − 0.8² = 0.36. The scale is 1.8, so 51 turns
            // into 92, and a premultiplied red of 51 does too.
            auto up = [scale](int channel) { return std::min(255, int(std::lround(channel * scale))); };
            row[x] = qRgba(up(qRed(row[x])), up(qGreen(row[x])), up(qBlue(row[x])), up(alpha));
        }
    }
    return small;
}

}  // namespace

LayerPictures::LayerPictures(QObject* parent) : QObject(parent), idle_(new QTimer(this)) {
    idle_->setSingleShot(true);
    idle_->setInterval(kIdleDelayMs);
    connect(idle_, &QTimer::timeout, this, [this] {
        auto canvas = canvas_.lock();
        // While a stroke is open the timer starts over, so the check repeats until the stroke
        // ends.
        if (canvas && canvas->isStrokeOpen()) {
            idle_->start();  // painting: later
            return;
        }
        refreshNow();
    });
}

LayerPictures::~LayerPictures() = default;

void LayerPictures::setCanvas(const std::shared_ptr<Canvas>& canvas) {
    if (canvas_.lock() == canvas) return;
    canvas_ = canvas;
    kept_.clear();
    if (!canvas) return;
    // The QPointer turns null when this object is destroyed, so a change reported after that does
    // nothing.
    watcher_ = std::make_shared<RecordChangeObserver>([pictures = QPointer<LayerPictures>(this)] {
        if (pictures) pictures->refreshWhenIdle();
    });
    canvas->data().addDataObserver(watcher_);
}

QImage LayerPictures::picture(LayerID id) const {
    const auto found = kept_.find(id);
    return found == kept_.end() ? QImage() : found->second.picture;
}

// Starting a running timer restarts it: changes 100 ms apart lead to one refresh, 250 ms after the
// last.
void LayerPictures::refreshWhenIdle() { idle_->start(); }

void LayerPictures::refreshNow() {
    // A direct call also covers what the pending timer was waiting to do.
    idle_->stop();
    auto canvas = canvas_.lock();
    if (!canvas) return;
    const LayerStack stack = canvas->layers();
    const double scale = qApp ? qGuiApp->devicePixelRatio() : 1;
    // Pictures are made in device pixels: at a ratio of 2 the side is 132, and setDevicePixelRatio
    // below makes it count as 66 points again.
    const int side = int(std::lround(kSide * scale));
    bool changed = false;
    std::map<LayerID, Kept> fresh;
    for (const LayerState& layer : stack.layers) {
        const LayerID id = layer.properties.id;
        auto found = kept_.find(id);
        // A null picture is never reused, so a layer whose pixels could not be had is tried again
        // at the next refresh.
        if (found != kept_.end() && found->second.items == layer.items && !found->second.picture.isNull()) {
            // Moving from the entry leaves it in kept_, so the comparison of sizes after the loop
            // still sees the old count.
            fresh[id] = std::move(found->second);
            continue;
        }
        Kept kept{layer.items, layerImage(*canvas, stack, id, side)};
        kept.picture.setDevicePixelRatio(scale);
        fresh[id] = std::move(kept);
        ++made_;
        changed = true;
    }
    // Deleting a layer makes no picture; the differing count is what reveals it.
    if (fresh.size() != kept_.size()) changed = true;
    kept_ = std::move(fresh);
    if (changed) emit picturesChanged();
}

QImage LayerPictures::layerImage(Canvas& canvas, const LayerStack& stack, LayerID id, int side) {
    if (stack.indexOf(id) < 0) return {};
    // A plain stack is its one layer: the screen shows exactly it.
    if (stack.plain || stack.layers.size() == 1) {
        const auto snapshot = canvas.snapshot();
        if (!snapshot || snapshot->width <= 0) return {};
        // This QImage borrows the snapshot's bytes, so the snapshot must live until scaledToFit
        // has returned an image with bytes of its own.
        const QImage straight(snapshot->rgba.data(), snapshot->width, snapshot->height, snapshot->width * 4, QImage::Format_RGBA8888);
        return scaledToFit(straight, side);
    }
    // Otherwise the renderer's picture of the layer alone (premultiplied, the screen's size).
    RenderTarget* screen = canvas.screenTarget();
    if (!screen || !screen->texture()) return {};
    const int width = screen->texture()->width(), height = screen->texture()->height();
    const std::vector<uint8_t> pixels = canvas.layeredRenderer().layerPixels(id);
    // The QImage below reads width × height × 4 bytes from the vector without checking, so the
    // size must match exactly.
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height) * 4) return {};
    const QImage premultiplied(pixels.data(), width, height, width * 4, QImage::Format_RGBA8888_Premultiplied);
    return scaledToFit(premultiplied, side);
}
