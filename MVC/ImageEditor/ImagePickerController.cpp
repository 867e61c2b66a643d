/*
 * Shows either a file dialog or a camera window and turns its outcome into an info map or a
 * cancel. A chosen file goes from present() through load() to a worker thread, and its result
 * returns to finish() on the controller's thread; a camera picture goes to finish() directly.
 * shown_ tracks the open window and empties itself when that is deleted, while reading_ is created
 * at the first file and reused. Closing a window can itself look like a cancel, so dismiss() cuts
 * the connections first.
 */
#include "ImagePickerController.h"

#include "PictureFile.h"

#include <QCamera>
#include <QCloseEvent>
#include <QBuffer>
#include <QFileDialog>
#include <QtConcurrent/QtConcurrentRun>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace inkvale {
namespace {
constexpr int kShutterSide = 64;
constexpr int kBarMargin = 16;
}  // namespace

// ---- the capture screen

CameraCaptureView::CameraCaptureView(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("cameraCaptureView");
    setWindowTitle(tr("Camera"));
    // Closing destroys the window, so holders need a pointer that notices this, as shown_ does.
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet("CameraCaptureView { background: black; }");
    resize(480, 640);

    auto* viewfinder = new QVideoWidget;
    viewfinder->setObjectName("viewfinder");
    viewfinder->setAccessibleName(tr("Viewfinder"));

    lblStatus = new QLabel;
    lblStatus->setObjectName("lblStatus");
    lblStatus->setAlignment(Qt::AlignCenter);
    lblStatus->setWordWrap(true);
    lblStatus->setStyleSheet("color: white; font-size: 16px;");
    lblStatus->hide();

    btnCancel = new QPushButton(tr("Cancel"));
    btnCancel->setObjectName("btnCancel");
    btnCancel->setAccessibleName(tr("Cancel"));
    btnCancel->setToolTip(tr("Close the camera without taking a picture"));
    btnCancel->setFlat(true);
    btnCancel->setStyleSheet("QPushButton { color: white; font-size: 17px; padding: 8px 12px; border: none; }");

    btnShutter = new QPushButton;
    btnShutter->setObjectName("btnShutter");
    btnShutter->setAccessibleName(tr("Take Picture"));
    btnShutter->setToolTip(tr("Take the picture"));
    btnShutter->setFixedSize(kShutterSide, kShutterSide);
    // The radius is half the side, 32 of 64, which makes the button round.
    btnShutter->setStyleSheet(QString("QPushButton { background: white; border: 4px solid rgb(200,200,200); border-radius: %1px; }"
                                      "QPushButton:pressed { background: rgb(220,220,220); }")
                                  .arg(kShutterSide / 2));

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(kBarMargin, kBarMargin, kBarMargin, kBarMargin);
    // Equal stretch on both sides of the shutter keeps it near the middle of the bar.
    bar->addWidget(btnCancel, 1, Qt::AlignLeft);
    bar->addWidget(btnShutter, 0, Qt::AlignCenter);
    bar->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(viewfinder, 1);
    // Shares the column with the viewfinder; while hidden it takes no room, and without a camera
    // it fills the viewfinder's place.
    column->addWidget(lblStatus, 1);
    column->addLayout(bar);

    connect(btnCancel, &QPushButton::clicked, this, [this] {
        // Set before the signal, because a slot may close this window at once and closeEvent()
        // would then report a second cancel.
        answered_ = true;
        emit cancelled();
    });

    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    // Returning here leaves camera_, capture_ and session_ null and the shutter unconnected;
    // Cancel is already connected and still works.
    if (device.isNull()) {
        viewfinder->hide();
        showProblem(tr("No camera was found on this device."));
        return;
    }
    camera_ = new QCamera(device, this);
    capture_ = new QImageCapture(this);
    session_ = new QMediaCaptureSession(this);
    session_->setCamera(camera_);
    session_->setImageCapture(capture_);
    session_->setVideoOutput(viewfinder);
    connect(camera_, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& text) { showProblem(text); });
    connect(capture_, &QImageCapture::errorOccurred, this,
            [this](int, QImageCapture::Error, const QString& text) { showProblem(text); });
    // The shutter follows the capture object's readiness, so it cannot be pressed while a picture
    // is still being taken.
    connect(capture_, &QImageCapture::readyForCaptureChanged, btnShutter, &QPushButton::setEnabled);
    connect(capture_, &QImageCapture::imageCaptured, this, [this](int, const QImage& image) {
        answered_ = true;
        emit captured(image);
    });
    connect(btnShutter, &QPushButton::clicked, capture_, [this] { capture_->capture(); });
    // Disabled before the camera starts, until the first report that it is ready.
    btnShutter->setEnabled(false);
    camera_->start();
}

CameraCaptureView::~CameraCaptureView() {
    // The camera is a child object, so it still exists here; it is null when no device was found.
    if (camera_) camera_->stop();
}

void CameraCaptureView::showProblem(const QString& text) {
    lblStatus->setText(text);
    lblStatus->show();
    btnShutter->setEnabled(false);
}

void CameraCaptureView::keyPressEvent(QKeyEvent* event) {
    // Goes through the button, so Escape and a click on Cancel take the same path.
    if (event->key() == Qt::Key_Escape) return btnCancel->click();
    QWidget::keyPressEvent(event);
}

void CameraCaptureView::closeEvent(QCloseEvent* event) {
    // Closing the window is a cancel unless a picture was taken.
    if (!answered_) {
        // Set first, so a close requested by a slot during the signal does not report again.
        answered_ = true;
        emit cancelled();
    }
    QWidget::closeEvent(event);
}

// ---- the picker controller

ImagePickerController::ImagePickerController(QObject* parent) : QObject(parent) {}

ImagePickerController::~ImagePickerController() {
    // Deleted later rather than now, as the window may be in the middle of handling an event.
    if (shown_) shown_->deleteLater();
    if (reading_) {
        // Disconnected before the wait, so a finished reading cannot call into a controller that
        // is being destroyed. The wait lasts until the worker is done.
        reading_->disconnect(this);
        reading_->waitForFinished();  // the worker holds nothing of this controller
    }
}

QString ImagePickerController::imageNameFilter() {
    QStringList patterns;
    // With only png and jpg supported, the filter would read "Pictures (*.png *.jpg)".
    for (const QByteArray& suffix : QImageReader::supportedImageFormats()) patterns << "*." + QString::fromLatin1(suffix);
    return tr("Pictures (%1)").arg(patterns.join(' '));
}

QVariantMap ImagePickerController::loadForPlacement(const QString& path) {
    QVariantMap info = infoForFile(path);
    const QImage picture = info.value(UIImagePickerControllerOriginalImage).value<QImage>();
    // A failed reading has no picture under this key, so its error description is returned
    // unchanged.
    if (picture.isNull()) return info;
    // In the texture's byte order here, so the GUI thread only uploads it.
    info.insert(UIImagePickerControllerOriginalImage, picture.convertToFormat(QImage::Format_RGBA8888));
    return info;
}

// False before the first file, when there is no watcher yet.
bool ImagePickerController::isLoading() const { return reading_ && reading_->isRunning(); }

void ImagePickerController::load(const QString& path) {
    // The dialog goes at once; reading, decoding, scaling and converting a large picture take
    // seconds, and run on a worker while the screen stays live.
    dismiss(true);
    if (!reading_) {
        reading_ = new QFutureWatcher<QVariantMap>(this);
        connect(reading_, &QFutureWatcher<QVariantMap>::finished, this, [this] {
            // Copied out before any signal, so the answer no longer depends on the watcher. The
            // busy state ends before the delegate hears the result, and so before any alert.
            const QVariantMap info = reading_->future().result();
            emit loading(false);
            finish(info);
        });
    }
    // A file chosen during a reading is dropped, not queued, though its dialog has already closed.
    if (reading_->isRunning()) return;  // one picture at a time
    emit loading(true);
    // The path is captured by value and the function called is static, so the worker never touches
    // this controller.
    reading_->setFuture(QtConcurrent::run([path] { return loadForPlacement(path); }));
}

// The map gets exactly one entry: the error message or the picture.
QVariantMap ImagePickerController::infoForFile(const QString& path) {
    PictureResult result = readPicture(path);
    if (auto* error = std::get_if<PictureError>(&result)) return {{ImagePickerControllerErrorDescription, error->message}};
    return {{UIImagePickerControllerOriginalImage, std::get<QImage>(result)}};
}

void ImagePickerController::present(QWidget* window) {
    // sourceType is read only after this check, so changing it while a window is open affects the
    // next presentation.
    if (shown_) return;  // already on screen
    if (sourceType == UIImagePickerControllerSourceType::camera) {
        auto* camera = new CameraCaptureView(window);
        // Blocks only the given window, or the whole application when there is none to attach to.
        camera->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
        // A camera picture does not pass through readPicture(), so it is fitted to the texture
        // limit here, on the controller's thread.
        connect(camera, &CameraCaptureView::captured, this,
                [this](const QImage& image) { finish({{UIImagePickerControllerOriginalImage, fitToTextureLimit(image)}}); });
        connect(camera, &CameraCaptureView::cancelled, this, &ImagePickerController::cancel);
        shown_ = camera;
        camera->show();
        return;
    }
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    auto* dialog = new QFileDialog(window, tr("Choose a Picture"), pictures, imageNameFilter());
    dialog->setObjectName("photoLibraryDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Queued: the dialog has closed when the reading starts.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) { load(path); }, Qt::QueuedConnection);
    connect(dialog, &QFileDialog::rejected, this, &ImagePickerController::cancel);
    shown_ = dialog;
    // Returns at once; the choice arrives later through the signals connected above.
    dialog->open();
}

void ImagePickerController::dismiss(bool) {
    if (!shown_) return;
    QWidget* shown = shown_;
    // Cleared and disconnected before closing. Otherwise closing the dialog or the camera window
    // could come back as a cancel, even after a picture had been delivered.
    shown_.clear();
    shown->disconnect(this);
    shown->close();
}

void ImagePickerController::finish(const QVariantMap& info) {
    // The delegate is expected to dismiss the picker itself; this does so only when there is none.
    if (auto* target = delegate.get()) target->didFinishPickingMediaWithInfo(*this, info);
    else dismiss(true);
}

void ImagePickerController::cancel() {
    // As in finish(), closing is left to the delegate while it exists, so a capture screen stays
    // open until didCancel() dismisses it.
    if (auto* target = delegate.get()) target->didCancel(*this);
    else dismiss(true);
}

}  // namespace inkvale
