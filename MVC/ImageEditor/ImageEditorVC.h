#pragma once
// The image placement screen's controller: shows the registered picture over the drawing
// at its first size and position, and passes the person's answer on to its delegate.
#include "View/ImageEditorView.h"
#include "ui/ViewController.h"

#include <QImage>

namespace inkvale {

class ImageEditorVC : public ViewController<ImageEditorView>, public ImageSelectionDelegate {
    Q_OBJECT
public:
    using ViewController::ViewController;

    std::shared_ptr<MLTexture> texture;
    WeakDelegate<ImageSelectionDelegate> delegate;
    bool isScaleGesture = false;  // true for photos, false for text images

    // Cancel dismisses this screen without animation, then tells the delegate.
    void didCancelImageSelection() override;
    // Passes the placement on; `from` is this screen when none is given.
    void didFinishImageSelection(std::shared_ptr<MLTexture> texture, ViewControllerBase* from) override;

    // The texture's pixels as an image (straight alpha, as stamps are kept); empty without one.
    static QImage pictureOf(const MLTexture* texture);

protected:
    void viewDidLoad() override;
    void dismissByUser() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The first size and position, once the view is shown with its size (and again when
    // the view is resized before the picture was touched): a photo wider than the screen
    // fits the 0.8 × width square; the picture is centred.
    void placeInitially();
    bool placed_ = false;
    CGPoint placedCenter_;
    CGSize placedSize_;
};

}  // namespace inkvale
