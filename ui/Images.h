#pragma once
// Pictures from the bundle's "icons" folder (SVG, drawn at the screen's pixel density).
#include <QPixmap>
#include <QString>

namespace inkvale {

// The icon "icons/<name>.svg" of the main bundle drawn into `size` points at
// `devicePixelRatio`; a null pixmap when the file is missing or unreadable.
QPixmap bundleImage(const QString& name, QSize size, qreal devicePixelRatio);

}  // namespace inkvale
