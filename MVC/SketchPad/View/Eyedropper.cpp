/*
 * Reads the opaque colour seen at a canvas point and shows it in a floating disc. The lookup keeps
 * no state; the ring starts hidden, and each showing stores the colour that the next paint reads.
 */
#include "Eyedropper.h"

#include <QPainter>

#include <cmath>

namespace sketchpad {

std::optional<QColor> seenColour(const Image& snapshot, QPointF canvasPoint) {
    // Floor, not a cast alone: -0.3 becomes -1 and is rejected, where truncation would give pixel
    // 0.
    const double x = std::floor(canvasPoint.x() * snapshot.scale), y = std::floor(canvasPoint.y() * snapshot.scale);
    // Written as a negation so that NaN coordinates fail too.
    if (!(x >= 0 && y >= 0 && x < snapshot.width && y < snapshot.height)) return std::nullopt;
    const uint8_t* p = snapshot.pixel(int(x), int(y));
    const int alpha = p[3];
    // Straight colour over white: c·a + 255·(1 − a), rounded.
    auto over = [alpha](int channel) { return (channel * alpha + 255 * (255 - alpha) + 127) / 255; };
    // Black at alpha 128 gives (0 + 32385 + 127) / 255 = 127; alpha 0 gives white.
    return QColor(over(p[0]), over(p[1]), over(p[2]));
}

EyedropperRing::EyedropperRing(QWidget* parent) : QWidget(parent) {
    setObjectName("eyedropperRing");
    setAccessibleName("Eyedropper colour");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kDiameter + 8, kDiameter + 8);
    hide();
}

void EyedropperRing::showAt(QPointF point, const QColor& colour) {
    colour_ = colour;
    QPointF centre = point - QPointF(0, kDistance);
    // At y = 100 the centre would be 24 and the top -8, so the ring goes below, centred at 176.
    if (centre.y() - kDiameter / 2.0 < 0) centre = point + QPointF(0, kDistance);
    move(int(std::lround(centre.x() - width() / 2.0)), int(std::lround(centre.y() - height() / 2.0)));
    setToolTip(colour.name(QColor::HexRgb).toUpper());
    show();
    raise();
    update();
}

void EyedropperRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc = QRectF(rect()).adjusted(4, 4, -4, -4);
    painter.setPen(QPen(QColor(0, 0, 0, 50), 4));  // a soft edge on any ground
    painter.setBrush(Qt::NoBrush);
    // Reaches 3 beyond the disc, within the widget's margin of 4.
    painter.drawEllipse(disc.adjusted(-1, -1, 1, 1));
    painter.setPen(QPen(Qt::white, 4));
    painter.setBrush(colour_);
    painter.drawEllipse(disc.adjusted(2, 2, -2, -2));
}

}  // namespace sketchpad
