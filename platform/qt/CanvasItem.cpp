#include "CanvasItem.h"

#include "Canvas.h"
#include "CanvasFrame.h"
#include "IdlePictures.h"
#include "core/Screen.h"

#include <QOpenGLWidget>
#include <QPainter>

namespace platform::qt {

CanvasItem::CanvasItem(QGraphicsItem* parent, CanvasFactory make) : QGraphicsObject(parent), make_(std::move(make)) {
    if (!make_)
        make_ = [](double width, double height, double scale) {
            return Canvas::make<Canvas>({{0, 0}, {width, height}}, scale);
        };
}

CanvasItem::~CanvasItem() = default;

void CanvasItem::layout(QSizeF size, double scale) {
    if (size.isEmpty()) return;
    prepareGeometryChange();
    size_ = size;
    platform::Screen::main().setNativeScale(scale);
    const bool first = !canvas_;
    if (first) {
        canvas_ = make_(size.width(), size.height(), scale);
    } else {
        canvas_->setFrame({{0, 0}, {size.width(), size.height()}});
        canvas_->setContentScaleFactor(scale);
    }
    canvas_->layoutSubviews();
    shownGeneration_ = ~0ull;
    if (first) emit canvasReady();
    frame();
}

void CanvasItem::frame() {
    if (!canvas_) return;
    canvas_->checkHeldStroke();  // a still pen sends nothing: the frame looks at the clock
    // The item draws the screen target itself, so a frame is no copy, only the fence its
    // paint waits on.
    if (drawNewFrame(*canvas_, shownGeneration_, [this] { shown_ = canvas_->presentScreenTarget(); })) update();
    takePicturesWhenIdle(this, canvas_, picturesQueued_);
}

void CanvasItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget) {
    const std::shared_ptr<gpu::Drawable> drawable = qobject_cast<QOpenGLWidget*>(widget) ? shown_ : nullptr;
    if (!drawable || drawable->presentedCount() == 0) {
        painter->fillRect(boundingRect(), Qt::white);  // the paper alone
        return;
    }

    // The unit square → this item's rectangle → the viewport (logical pixels; the paint
    // engine applies the pixel ratio itself) → clip space.
    const QTransform toDevice = QTransform::fromScale(size_.width(), size_.height()) * painter->deviceTransform();
    const double width = widget->width(), height = widget->height();
    const QTransform toClip = QTransform::fromScale(2 / width, -2 / height) * QTransform::fromTranslate(-1, 1);
    const QMatrix4x4 transform(toDevice * toClip);
    painter->beginNativePainting();
    renderer_.paint(*drawable, transform, QColor(Qt::white));  // the transparent canvas on paper
    painter->endNativePainting();
}

}  // namespace platform::qt
