#include "CanvasItem.h"

#include "Canvas.h"
#include "CanvasFrame.h"
#include "IdlePictures.h"
#include "core/Screen.h"

#include <QOpenGLWidget>
#include <QPainter>

#include <cmath>

namespace hosts {

namespace {

class PaperWatch final : public ActionObserver {
public:
    explicit PaperWatch(std::function<void()> redrawn) : redrawn_(std::move(redrawn)) {}
    void canvasRedrawn(Canvas& canvas, RenderTarget& target) override {
        if (&target == canvas.screenTarget()) redrawn_();
    }

private:
    std::function<void()> redrawn_;
};

}  // namespace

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
        paperWatch_ = std::make_shared<PaperWatch>([this] { followPaper(); });
        canvas_->addActionObserver(paperWatch_);
    } else {
        canvas_->setFrame({{0, 0}, {size.width(), size.height()}});
        canvas_->setContentScaleFactor(scale);
    }
    canvas_->layoutSubviews();
    followPaper();
    shownGeneration_ = ~0ull;
    if (first) emit canvasReady();
    frame();
}

bool CanvasItem::followPaper() {
    if (!canvas_) return false;
    const CGSize size = canvas_->bounds().size;
    const QSizeF now(size.width, size.height);
    if (now == size_) return false;
    const bool known = !size_.isEmpty();
    prepareGeometryChange();
    size_ = now;
    shownGeneration_ = ~0ull;
    update();
    if (known) emit paperChanged();
    return true;
}

void CanvasItem::frame() {
    if (!canvas_) return;
    canvas_->checkHeldStroke();  // a still pen sends nothing: the frame looks at the clock
    // The item draws the screen target itself, so a frame is no copy, only the fence its
    // paint waits on.
    followPaper();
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
    // How large a texel shows: the item's points in device pixels, over the canvas's pixels a point.
    const QTransform& device = painter->deviceTransform();
    const double pointsOnScreen = std::sqrt(std::abs(device.m11() * device.m22() - device.m12() * device.m21()));
    const double pixelsPerTexel = pointsOnScreen * widget->devicePixelRatioF() / canvas_->contentScaleFactor();
    painter->beginNativePainting();
    renderer_.paint(*drawable, transform, QColor(Qt::white), pixelsPerTexel);  // the transparent canvas on paper
    painter->endNativePainting();
}

}  // namespace hosts
