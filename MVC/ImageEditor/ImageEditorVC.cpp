/*
 * Connects the placement view to its texture and to the delegate that awaits the result.
 * viewDidLoad() gives the view its picture and watches its events, and each show or resize goes to
 * placeInitially(). The last placement made there is remembered and compared with the view's
 * present state, which tells an untouched picture from one the person has moved.
 */
#include "ImageEditorVC.h"

#include "Records.h"
#include "gpu/Gpu.h"
#include "View/ImageEditorGeometry.h"

#include <QEvent>

namespace inkvale {

QImage ImageEditorVC::pictureOf(const MLTexture* texture) {
    if (!texture || !texture->texture) return {};
    const int width = texture->texture->width(), height = texture->texture->height();
    const std::vector<uint8_t> bytes = texture->texture->getBytes();
    // The buffer must hold four bytes for each pixel, so 100 × 50 needs 20000; a shorter one would
    // be read past its end.
    if (width <= 0 || height <= 0 || bytes.size() < size_t(width) * size_t(height) * 4) return {};
    // QImage only wraps the bytes it is given, so the copy is needed before the local vector is
    // freed.
    return QImage(bytes.data(), width, height, width * 4, QImage::Format_RGBA8888).copy();
}

void ImageEditorVC::viewDidLoad() {
    ImageEditorView* editor = rootView();
    editor->delegate = this;
    editor->texture = texture;
    editor->setPicture(pictureOf(texture.get()));
    // Installed before the first placement, so a view that is not yet visible is placed when its
    // show event arrives.
    editor->installEventFilter(this);
    placeInitially();
}

bool ImageEditorVC::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed; it still goes on to the base class.
    if (watched == view() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) placeInitially();
    return ViewController::eventFilter(watched, event);
}

void ImageEditorVC::placeInitially() {
    ImageEditorView* editor = rootView();
    if (!editor->isVisible() || editor->size().isEmpty()) return;
    // Until the person moves, pinches or turns the picture, it follows the view's size.
    const bool untouched = !placed_ || (editor->imageCenter() == placedCenter_ && editor->imageSize() == placedSize_ &&
                                        editor->currentAngle == 0);
    if (!untouched) return;
    placed_ = true;
    // The screen here is the window the drawing fills: its width is this view's.
    const auto first = image_editor::initialSize(editor->naturalSize(), editor->width(), isScaleGesture);
    editor->setImageSize(first.shown);
    editor->currentScale = first.currentScale;
    editor->setImageCenter({editor->width() / 2.0, editor->height() / 2.0});
    // Read back from the view rather than taken from the values passed in, so the later equality
    // test compares like with like.
    placedCenter_ = editor->imageCenter();
    placedSize_ = editor->imageSize();
}

void ImageEditorVC::didCancelImageSelection() {
    // Taken before dismissing, so that no member of this controller is needed afterwards.
    auto target = delegate;
    dismiss(false);
    if (auto* next = target.get()) next->didCancelImageSelection();
}

void ImageEditorVC::didFinishImageSelection(std::shared_ptr<MLTexture> picture, ViewControllerBase* from) {
    // Unlike cancelling, this does not dismiss the screen.
    if (auto* target = delegate.get()) target->didFinishImageSelection(std::move(picture), from ? from : this);
}

// Escape while presented is the Cancel button.
void ImageEditorVC::dismissByUser() { rootView()->cancelAction(); }

}  // namespace inkvale
