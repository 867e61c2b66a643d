#pragma once
// The system colours the controls share, in the light and the dark appearance, and the soft
// drop shadow drawn under round markers and bubbles.

#include <QColor>
#include <QPalette>
#include <QPointF>
#include <QRectF>

class QGraphicsDropShadowEffect;
class QObject;
class QPainter;

namespace inkvale {

// Dark when the palette's window colour is dark.
bool isDarkAppearance(const QPalette& palette);
// The screen background: black in the dark appearance, white in the light one.
QColor systemBackground(const QPalette& palette);
// The grouped-background tertiary tone: (44, 44, 46) dark, white light.
QColor tertiaryGroupedBackground(const QPalette& palette);

// A drop shadow: black at `opacity`, moved by `offset`, blurred over `radius` points.
struct Shadow {
    QPointF offset;
    double radius = 3;
    double opacity = 0.5;
};

// Paints the shadow of a rounded rectangle (an ellipse when the corner radius is half its
// side) as rings that grow by one point each up to the radius and share the opacity.
void drawShadow(QPainter& painter, const QRectF& body, double cornerRadius, const Shadow& shadow);

// The same shadow as a graphics effect, for a widget whose shadow falls outside its frame.
QGraphicsDropShadowEffect* makeShadowEffect(const Shadow& shadow, QObject* parent);

} // namespace inkvale
