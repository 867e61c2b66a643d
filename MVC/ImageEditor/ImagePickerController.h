#pragma once
// The platform's picture picker on a desktop: the photo library is the platform's file
// dialog on the Pictures folder, filtered to the formats Qt can read; the camera is a small
// capture screen (viewfinder, shutter, cancel). The answer goes to the delegate as an info
// map: the picked picture under the original-image key, or an error description when the
// file was no usable picture.
#include "ui/WeakDelegate.h"

#include <QFutureWatcher>
#include <QImage>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class QCamera;
class QFileDialog;
class QImageCapture;
class QLabel;
class QMediaCaptureSession;
class QPushButton;

namespace inkvale {

enum class UIImagePickerControllerSourceType { photoLibrary = 0, camera = 1 };

// Keys of the info map.
inline const QString UIImagePickerControllerEditedImage = QStringLiteral("UIImagePickerControllerEditedImage");
inline const QString UIImagePickerControllerOriginalImage = QStringLiteral("UIImagePickerControllerOriginalImage");
// Our own: why the picked file gave no picture (a message for the person).
inline const QString ImagePickerControllerErrorDescription = QStringLiteral("InkvaleImagePickerErrorDescription");
// Our own: the picture as PNG data (QByteArray), made where the picture was read.
inline const QString ImagePickerControllerPNGData = QStringLiteral("InkvaleImagePickerPNGData");

class ImagePickerController;

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    // "imagePickerController:didFinishPickingMediaWithInfo:"
    virtual void didFinishPickingMediaWithInfo(ImagePickerController& picker, const QVariantMap& info) = 0;
    // "imagePickerControllerDidCancel:"
    virtual void didCancel(ImagePickerController& picker) = 0;
};

// The camera's capture screen: a viewfinder with a shutter and a cancel button. Without a
// camera (or when the camera fails) it says so and the shutter is disabled.
class CameraCaptureView : public QWidget {
    Q_OBJECT
public:
    explicit CameraCaptureView(QWidget* parent = nullptr);
    ~CameraCaptureView() override;

    QPushButton* btnShutter = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblStatus = nullptr;

signals:
    void captured(QImage image);
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showProblem(const QString& text);
    QCamera* camera_ = nullptr;
    QImageCapture* capture_ = nullptr;
    QMediaCaptureSession* session_ = nullptr;
    bool answered_ = false;
};

class ImagePickerController : public QObject {
    Q_OBJECT
public:
    explicit ImagePickerController(QObject* parent = nullptr);
    ~ImagePickerController() override;

    UIImagePickerControllerSourceType sourceType = UIImagePickerControllerSourceType::photoLibrary;
    WeakDelegate<ImagePickerControllerDelegate> delegate;

    // Shows the file dialog or the capture screen over `window` (or on its own when none).
    void present(QWidget* window);
    // Closes whatever is shown.
    void dismiss(bool animated);
    // What is shown now: the file dialog or the capture screen, or nothing.
    QWidget* presentedView() const { return shown_; }

    // The file dialog's name filter: every format Qt can read.
    static QString imageNameFilter();
    // Reads a picked file into the info map the delegate receives.
    static QVariantMap infoForFile(const QString& path);
    // infoForFile with the picture's PNG data as well: the whole of what placing a picked file
    // takes before it reaches the screen. Safe on any thread.
    static QVariantMap loadForPlacement(const QString& path);
    // Whether a picked file is being read (on a worker thread, the file dialog gone).
    bool isLoading() const;

signals:
    // A picked file is being read (true), or its reading ended (false), before the answer.
    void loading(bool busy);

private:
    void load(const QString& path);
    void finish(const QVariantMap& info);
    void cancel();
    QPointer<QWidget> shown_;
    QFutureWatcher<QVariantMap>* reading_ = nullptr;
};

}  // namespace inkvale
