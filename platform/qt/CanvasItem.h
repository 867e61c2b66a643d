#pragma once
// A Canvas inside a Qt Graphics View scene: the item is the canvas's view (its local
// coordinates are the canvas's view points), paints the canvas's drawable on paper white
// with whatever transform the item has, and drives the canvas's frames. The view's viewport
// must be a QOpenGLWidget in the engine's share group.
#include "DrawableRenderer.h"

#include <QGraphicsObject>
#include <QTimer>

#include <functional>
#include <memory>

class Canvas;
namespace gpu { class Drawable; }

namespace platform::qt {

class CanvasItem : public QGraphicsObject {
    Q_OBJECT
public:
    using CanvasFactory = std::function<std::shared_ptr<Canvas>(double width, double height, double scale)>;
    explicit CanvasItem(QGraphicsItem* parent = nullptr, CanvasFactory make = {});
    ~CanvasItem() override;

    // Lays the canvas out at this size (points) and scale; makes it the first time.
    void layout(QSizeF size, double scale);
    const std::shared_ptr<Canvas>& canvas() const { return canvas_; }

    QRectF boundingRect() const override { return {QPointF(0, 0), size_}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Runs the canvas's frame when something new was drawn, after straightening a stroke whose
    // pen has been held still (when the canvas does that); the host calls it on its timer.
    void frame();

signals:
    void canvasReady();

private:
    CanvasFactory make_;
    std::shared_ptr<Canvas> canvas_;
    QSizeF size_;
    DrawableRenderer renderer_;
    uint64_t shownGeneration_ = ~0ull;
    std::shared_ptr<gpu::Drawable> shown_;  // the last frame presented
    bool picturesQueued_ = false;           // undo pictures wait for the event loop to be idle
};

}  // namespace platform::qt
