#pragma once
// The photo library: where a finished picture is kept. On a desktop it is a folder of PNG
// files, <Pictures>/Inkvale/Inkvale-yyyyMMdd-HHmmss.png.
#include <QDateTime>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

namespace inkvale {

// What became of one save: the file written, or a text that says what failed.
struct PhotoLibrarySaveResult {
    bool ok = false;
    QString path;   // the file written, when ok
    QString error;  // what failed, when not ok
};

class PhotoLibrary {
public:
    using Completion = std::function<void(const PhotoLibrarySaveResult&)>;
    virtual ~PhotoLibrary() = default;
    // Adds the image to the library. The completion runs later on the GUI thread, once,
    // whatever happened; a null image is an error.
    virtual void saveImage(const QImage& image, Completion completion) = 0;
};

// PNG files in one folder. A name already taken gets "-2", "-3", ... before ".png"; the file
// is written to the side and renamed into place, so a failed write leaves no partial file
// and no existing file is ever replaced.
class DesktopPhotoLibrary final : public PhotoLibrary {
public:
    // The folder "Inkvale" in the user's Pictures folder.
    DesktopPhotoLibrary();
    explicit DesktopPhotoLibrary(QString folder) : folder_(std::move(folder)) {}

    static QString defaultFolder();
    const QString& folder() const { return folder_; }

    void saveImage(const QImage& image, Completion completion) override;
    // The same, at once: the result instead of a completion. `now` names the file.
    PhotoLibrarySaveResult write(const QImage& image, const QDateTime& now) const;

private:
    QString folder_;
};

// The process-wide library (the desktop one unless replaced). nullptr restores the desktop
// one; returns the previous library.
std::shared_ptr<PhotoLibrary> defaultPhotoLibrary();
std::shared_ptr<PhotoLibrary> setDefaultPhotoLibrary(std::shared_ptr<PhotoLibrary> library);

}  // namespace inkvale
