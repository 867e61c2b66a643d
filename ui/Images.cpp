/*
 * Renders a bundled SVG icon into a transparent pixmap sharp at the given pixel ratio, or returns
 * a null pixmap when it cannot.
 */
#include "Images.h"

#include "core/Bundle.h"

#include <QPainter>
#include <QSvgRenderer>

namespace inkvale {

QPixmap bundleImage(const QString& name, QSize size, qreal devicePixelRatio) {
    const auto path = platform::Bundle::main().pathForResource("icons/" + name.toStdString(), "svg");
    if (!path || size.isEmpty()) return {};
    QSvgRenderer renderer(QString::fromStdString(*path));
    if (!renderer.isValid()) return {};
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(), QSizeF(pixmap.size())));
    painter.end();
    // Set after painting, which works in real pixels: 24 by 24 at ratio 2 is drawn as 48 by 48,
    // then shown as 24.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

}  // namespace inkvale
