/*
 * Chooses the shared colours by the lightness of a palette's window colour, and turns one Shadow
 * description into either directly painted rings or a Qt graphics effect.
 */
#include "Appearance.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace inkvale {

bool isDarkAppearance(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

QColor systemBackground(const QPalette& palette)
{
    return isDarkAppearance(palette) ? QColor(Qt::black) : QColor(Qt::white);
}

QColor tertiaryGroupedBackground(const QPalette& palette)
{
    return isDarkAppearance(palette) ? QColor(44, 44, 46) : QColor(255, 255, 255);
}

void drawShadow(QPainter& painter, const QRectF& body, double cornerRadius, const Shadow& shadow)
{
    // At least one ring is kept, so a zero radius still draws something and the opacity division
    // below never divides by zero.
    const int rings = std::max(1, int(std::ceil(shadow.radius)));
    painter.save();
    painter.setPen(Qt::NoPen);
    // Overlapping rings composite rather than add, so the middle ends a little under the full
    // opacity: radius 3 and opacity 0.5 give three rings of about 0.167, which stack to about
    // 0.42.
    painter.setBrush(QColor::fromRgbF(0, 0, 0, float(shadow.opacity / rings)));
    const QRectF moved = body.translated(shadow.offset);
    for (int spread = rings; spread >= 1; --spread)
        painter.drawRoundedRect(moved.adjusted(-spread, -spread, spread, spread), cornerRadius + spread,
                                cornerRadius + spread);
    painter.restore();
}

QGraphicsDropShadowEffect* makeShadowEffect(const Shadow& shadow, QObject* parent)
{
    auto* effect = new QGraphicsDropShadowEffect(parent);
    effect->setColor(QColor::fromRgbF(0, 0, 0, float(shadow.opacity)));
    effect->setOffset(shadow.offset);
    // Qt's blur radius is the whole width of the fade; the rings above fade over the radius
    // on each side of the edge.
    effect->setBlurRadius(2 * shadow.radius);
    return effect;
}

} // namespace inkvale
