#pragma once
// The image placement screen's root view: the picture over the drawing (the view itself is
// transparent), moved by dragging it, scaled by pinching it (Ctrl + wheel on a desktop) and
// turned by dragging the handle above it; Cancel and Done end the placement (Escape and
// Return do the same). The picture and its handle live in a Graphics View stage so they can
// turn; the stage's scene coordinates are this view's coordinates.
#include "ui/WeakDelegate.h"
#include "core/Gestures.h"
#include "ui/View.h"

#include <QGraphicsView>
#include <QImage>
#include <QPointer>

#include <array>
#include <memory>

class MLTexture;
class QGraphicsObject;
class QLabel;
class QPushButton;

namespace inkvale {

class ViewControllerBase;

class ImageSelectionDelegate {
public:
    virtual ~ImageSelectionDelegate() = default;
    virtual void didCancelImageSelection() = 0;
    // `from`: the screen to dismiss after the picture is stamped, or nothing.
    virtual void didFinishImageSelection(std::shared_ptr<MLTexture> texture, ViewControllerBase* from) = 0;
};

// Where the placed picture lands: centre and (unturned) size in the target's points, and
// its angle in radians as the canvas's stamps take it (negative = clockwise on screen).
struct ImagePlacement {
    CGPoint center;
    CGSize size;
    double angle = 0;
};

namespace image_editor {
class ContainerItem;
class PictureItem;
class HandleItem;
}  // namespace image_editor

class ImageEditorView : public View {
    Q_OBJECT
public:
    explicit ImageEditorView(QWidget* parent = nullptr);
    ~ImageEditorView() override;

    std::shared_ptr<MLTexture> texture;           // the picture being placed
    image_editor::PictureItem* imageView = nullptr;       // shows the picture
    image_editor::ContainerItem* container = nullptr;     // holds the picture; moved, pinched and turned
    image_editor::HandleItem* rotationAnchor = nullptr;   // the rotation handle
    // The corner handles (top left, top right, bottom left, bottom right): a drag resizes the
    // picture about its centre, keeping its proportions.
    std::array<QGraphicsObject*, 4> corners{};
    // "Ctrl+wheel to resize", over the screen the first time a picture is placed (then never
    // again: kept in QSettings under kResizeHintSetting); nothing once it has gone.
    QPointer<QLabel> resizeHint;
    static constexpr const char* kResizeHint = "Ctrl+wheel to resize";
    static constexpr const char* kResizeHintSetting = "hints/ctrlWheelResizeShown";
    static constexpr int kHintTop = 24;
    QGraphicsView* stage = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnDone = nullptr;
    WeakDelegate<ImageSelectionDelegate> delegate;
    CGPoint panOffset;          // where a move started, in the container's coordinates
    double currentScale = 1;    // the picture's scale at the end of the last pinch; not limited
    double currentAngle = 0;    // radians; 0 = the handle straight above the picture

    void setup() override;

    // The picture shown (its pixels; the shown size is set separately).
    void setPicture(const QImage& picture);
    // The picture's natural size in points: the texture's, or the picture's when there is none.
    CGSize naturalSize() const;
    // The image view's centre (this view's coordinates) and unturned size (points).
    CGPoint imageCenter() const;
    void setImageCenter(CGPoint center);
    CGSize imageSize() const;
    void setImageSize(CGSize size);
    // The handle's centre in this view's coordinates.
    CGPoint handleCenter() const;
    // A corner handle's centre (0 top left … 3 bottom right) in this view's coordinates.
    CGPoint cornerCenter(int corner) const;

    // "handlePanGesture:", "handlePinchGesture:" and "handleRotationGesture:"; locations are
    // in this view's coordinates.
    void handlePanGesture(const GestureRecognizer& gesture);
    void handlePinchGesture(const GestureRecognizer& gesture);
    void handleRotationGesture(const GestureRecognizer& gesture);

    // "cancelAction:" and "confirmAction:". Both count towards the rating prompt.
    void cancelAction();
    void confirmAction();

    // The picture's centre, size and angle in the coordinates of `canvas`, a widget or an
    // item shown in a Graphics View, however that item is moved, turned or scaled.
    ImagePlacement placement(const QWidget& canvas) const;
    ImagePlacement placement(const QGraphicsItem& canvas) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showResizeHintOnce();
    void placeResizeHint();
    template <class MapToTarget>
    ImagePlacement placementThrough(MapToTarget map) const;
    void updateButtons();
};

}  // namespace inkvale
