#pragma once
// Gets a picture from the camera or the photo library, after the platform's permission
// checks. Every presentation and every refusal reaches the delegate on the GUI thread; an
// answer for a picker or a delegate that has gone away is dropped.
#include "ImagePickerController.h"
#include "permissions/Permissions.h"

#include <QImage>
#include <QObject>

#include <memory>
#include <optional>

namespace inkvale {

class ViewControllerBase;

// Answered by the drawing screen's controller, which is also where the picker is presented
// from.
class ImagePickerDelegate {
public:
    virtual ~ImagePickerDelegate() = default;
    virtual void didPickImage(const QImage& image) = 0;
    // The picture with its PNG data, made off the GUI thread: a screen that needs the PNG
    // takes it from here instead of encoding the picture again.
    virtual void didPickPicture(const QImage& image, const QByteArray& png) {
        (void)png;
        didPickImage(image);
    }
    // A picked file is being read (true) or no longer is (false): a slow one may show progress.
    virtual void pictureLoading(bool busy) { (void)busy; }
    virtual void didCancelPicking() = 0;
    virtual void cameraAccessRefused() = 0;
    virtual void galleryAccessRefused() = 0;
};

class ImagePicker : public QObject, public ImagePickerControllerDelegate {
    Q_OBJECT
public:
    // `permissions`: the platform's answers (the process-wide service when none).
    explicit ImagePicker(QObject* parent = nullptr, std::shared_ptr<Permissions> permissions = nullptr);
    ~ImagePicker() override;

    std::unique_ptr<ImagePickerController> controller;
    std::optional<QImage> selectedImage;  // the last picture chosen
    WeakDelegate<ImagePickerDelegate> delegate;

    // Shows the library or the camera over `from` (its view's window), on the GUI thread's
    // next turn; nothing happens if the picker is gone by then.
    void present(ImagePickerDelegate* from, UIImagePickerControllerSourceType sourceType);
    // Presents the camera if video capture is authorized; otherwise asks, and presents on a
    // grant or tells the delegate cameraAccessRefused() on a refusal.
    void requestCamera();
    // Asks for photo-library access; the answer goes to handleGalleryAuthorization.
    void requestGallery();
    // The answer to a photo-library request (may be called on any thread, with a live
    // picker): authorized presents the library; anything else, limited access included, is
    // galleryAccessRefused().
    void handleGalleryAuthorization(AuthorizationStatus status);

    // The platform picker's answers.
    void didFinishPickingMediaWithInfo(ImagePickerController& picker, const QVariantMap& info) override;
    void didCancel(ImagePickerController& picker) override;

    // The message shown for the last picked file that gave no picture.
    const QString& lastProblem() const { return lastProblem_; }

signals:
    // A picked file gave no picture; `message` says why (it is also shown to the person).
    void pickingFailed(const QString& message);

private:
    void showProblem(const QString& message);
    std::shared_ptr<Permissions> permissions_;
    QString lastProblem_;
};

}  // namespace inkvale
