#pragma once
// A Canvas inside a Qt Graphics View scene: the item is the canvas's view (its local
// coordinates are the canvas's view points), paints the canvas's drawable on paper white
// with whatever transform the item has, and drives the canvas's frames. The item is as large
// as the canvas: when the canvas's paper changes (another drawing restored into it), the item
// follows and says so. The view's viewport must be a QOpenGLWidget in the engine's share group.
#include "qt/DrawableRenderer.h"

#include <QGraphicsObject>
#include <QTimer>

#include <functional>
#include <memory>

class ActionObserver;
class Canvas;
namespace gpu { class Drawable; }

namespace hosts {

using platform::qt::DrawableRenderer;

class CanvasItem : public QGraphicsObject {
    Q_OBJECT
public:
    using CanvasFactory = std::function<std::shared_ptr<Canvas>(double width, double height, double scale)>;
    explicit CanvasItem(QGraphicsItem* parent = nullptr, CanvasFactory make = {});
    ~CanvasItem() override;

    // Lays the canvas out at this size (points) and scale; makes it the first time.
    void layout(QSizeF size, double scale);
    // The canvas's size in points (the paper's), as the item last saw it.
    QSizeF size() const { return size_; }
    const std::shared_ptr<Canvas>& canvas() const { return canvas_; }

    QRectF boundingRect() const override { return {QPointF(0, 0), size_}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Runs the canvas's frame when something new was drawn, after straightening a stroke whose
    // pen has been held still (when the canvas does that); the host calls it on its timer.
    void frame();

signals:
    void canvasReady();
    // The canvas took another size (its paper changed); the item has it already.
    void paperChanged();

private:
    // Takes the canvas's size when it changed; true then.
    bool followPaper();
    CanvasFactory make_;
    std::shared_ptr<Canvas> canvas_;
    QSizeF size_;
    DrawableRenderer renderer_;
    uint64_t shownGeneration_ = ~0ull;
    std::shared_ptr<gpu::Drawable> shown_;  // the last frame presented
    bool picturesQueued_ = false;           // undo pictures wait for the event loop to be idle
    std::shared_ptr<ActionObserver> paperWatch_;  // hears every redraw, at any new size
};

}  // namespace hosts
