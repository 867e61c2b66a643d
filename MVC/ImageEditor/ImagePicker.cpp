/*
 * Turns a request for a picture into a permission check, a presented picker and one call on the
 * delegate. Requests and permission answers pass through runOnMain(), and each posted step looks
 * again at whether the picker and its delegate still exist. The controller then reports back
 * through didFinishPickingMediaWithInfo() or didCancel(), and both close it before telling the
 * delegate. A result without a usable picture goes to showProblem() instead.
 */
#include "ImagePicker.h"

#include "core/Log.h"
#include "ui/AlertController.h"
#include "ui/Shell.h"
#include "ui/ViewController.h"

namespace inkvale {

ImagePicker::ImagePicker(QObject* parent, std::shared_ptr<Permissions> permissions)
    : QObject(parent),
      controller(std::make_unique<ImagePickerController>()),
      permissions_(permissions ? std::move(permissions) : defaultPermissions()) {
    controller->sourceType = UIImagePickerControllerSourceType::photoLibrary;
    // The controller reports to this object, which passes the news on to its own delegate, so that
    // one can be set or changed later.
    controller->delegate = this;
    connect(controller.get(), &ImagePickerController::loading, this, [this](bool busy) {
        if (auto* target = delegate.get()) target->pictureLoading(busy);
    });
}

ImagePicker::~ImagePicker() = default;

// Both the picker and the presenter are held weakly, because either may be gone when the posted
// step runs.
void ImagePicker::present(ImagePickerDelegate* from, UIImagePickerControllerSourceType sourceType) {
    QPointer<ImagePicker> self(this);
    WeakDelegate<ImagePickerDelegate> presenter(from);
    runOnMain([self, presenter, sourceType] {
        if (!self) return;
        self->controller->sourceType = sourceType;
        // Stays null when the presenter is no view controller or its view is not loaded; the
        // picker then opens on its own.
        QWidget* window = nullptr;
        if (auto* screen = dynamic_cast<ViewControllerBase*>(presenter.get()); screen && screen->isViewLoaded())
            window = screen->view()->window();
        self->controller->present(window);
    });
}

// Access already granted skips the question and presents at once. Any other status, an earlier
// refusal included, goes through the request.
void ImagePicker::requestCamera() {
    if (permissions_->cameraAuthorizationStatus() == AuthorizationStatus::authorized) {
        if (auto* target = delegate.get()) present(target, UIImagePickerControllerSourceType::camera);
        return;
    }
    QPointer<ImagePicker> self(this);
    permissions_->requestCameraAccess([self](bool granted) {
        // Any thread: everything from here on happens on the GUI thread.
        runOnMain([self, granted] {
            if (!self) return;
            auto* target = self->delegate.get();
            if (!target) return;
            if (granted) self->present(target, UIImagePickerControllerSourceType::camera);
            else target->cameraAccessRefused();
        });
    });
}

void ImagePicker::requestGallery() {
    QPointer<ImagePicker> self(this);
    permissions_->requestPhotoLibraryAuthorization([self](AuthorizationStatus status) {
        runOnMain([self, status] {
            if (self) self->handleGalleryAuthorization(status);
        });
    });
}

// Posts to the GUI thread itself, since it can also be called directly from elsewhere.
void ImagePicker::handleGalleryAuthorization(AuthorizationStatus status) {
    QPointer<ImagePicker> self(this);
    runOnMain([self, status] {
        if (!self) return;
        auto* target = self->delegate.get();
        if (!target) return;
        if (status == AuthorizationStatus::authorized) self->present(target, UIImagePickerControllerSourceType::photoLibrary);
        else target->galleryAccessRefused();
    });
}

void ImagePicker::didFinishPickingMediaWithInfo(ImagePickerController& picker, const QVariantMap& info) {
    // Closed first, so the capture screen is out of the way before the delegate acts or an alert
    // appears.
    picker.dismiss(true);
    std::optional<QImage> picture;
    bool original = false;
    // The edited picture is tried first and the first usable one wins. An entry that is missing,
    // of another type or a null image is passed over.
    for (const QString& key : {UIImagePickerControllerEditedImage, UIImagePickerControllerOriginalImage}) {
        const QVariant entry = info.value(key);
        if (entry.canConvert<QImage>() && !entry.value<QImage>().isNull()) {
            picture = entry.value<QImage>();
            original = key == UIImagePickerControllerOriginalImage;
            break;
        }
    }
    if (!picture) {
        // An info map holding only an error description ends here, and its message is shown;
        // without a description the general text is used.
        platform::log("Something went wrong");
        showProblem(info.value(ImagePickerControllerErrorDescription, tr("Something went wrong")).toString());
        return;
    }
    selectedImage = *picture;
    // The PNG data is of the original picture.
    const QByteArray png = original ? info.value(ImagePickerControllerPNGData).toByteArray() : QByteArray();
    if (auto* target = delegate.get()) {
        // Only an original picture that comes with PNG data takes the second call. An edited
        // picture always takes the first, since the data would not match it.
        if (png.isEmpty()) target->didPickImage(*picture);
        else target->didPickPicture(*picture, png);
    }
}

void ImagePicker::didCancel(ImagePickerController& picker) {
    picker.dismiss(true);
    if (auto* target = delegate.get()) target->didCancelPicking();
}

void ImagePicker::showProblem(const QString& message) {
    // Stored before the signal, so a slot that reads lastProblem() gets the new message.
    lastProblem_ = message;
    emit pickingFailed(message);
    auto* alert = UIAlertController::make(tr("Something went wrong"), message, UIAlertControllerStyle::alert);
    alert->setObjectName("pickingProblemAlert");
    alert->addAction({tr("OK"), UIAlertActionStyle::cancel, {}});
    // Over the drawing screen (or what it shows now); in a window of its own without one.
    auto* screen = dynamic_cast<ViewControllerBase*>(delegate.get());
    // The alert goes on the topmost presented screen, found by following the chain to its end.
    if (screen && screen->isViewLoaded() && screen->view()->window()->isVisible()) {
        while (screen->presentedViewController()) screen = screen->presentedViewController();
        screen->present(alert, true);
        return;
    }
    showAlertInOwnWindow(alert);
}

}  // namespace inkvale
