#pragma once
// Test double: keeps the images it is given and answers with a success (a file in kFolder), or
// with `failWith` when that is set. The completion runs at once.
#include "services/PhotoLibrary.h"

#include <vector>

namespace inkvale {

class RecordingPhotoLibrary final : public PhotoLibrary {
public:
    void saveImage(const QImage& image, Completion completion) override {
        PhotoLibrarySaveResult result;
        if (failWith.isEmpty()) {
            images.push_back(image);
            result = {true, QString("%1/photo-%2.png").arg(kFolder).arg(images.size()), {}};
        } else {
            result = {false, {}, failWith};
        }
        if (completion) completion(result);
    }
    std::vector<QImage> images;
    QString failWith;
    // Where the pictures are said to go.
    static inline const QString kFolder = QStringLiteral("/recorded-photos");
};

}  // namespace inkvale
