/*
 * Provides two buttons that show the current brush settings, a colour swatch and a size dot, and
 * two cursors drawn in code. Each button's setter stores the state, rewrites the accessible name
 * and tooltip to match, and asks for a repaint; painting then reads only the stored state. The
 * cursor functions keep nothing: each call draws a new image for the given scale.
 */
#include "BrushStateButtons.h"

#include "ui/Palette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace sketchpad {

namespace {

QString percent(double share) { return QString::number(int(std::lround(share * 100))) + QLatin1Char('%'); }

// Whole sizes lose the decimal: 12 gives "12" and 12.5 gives "12.5". The tolerance lets a size
// such as 12.0000001, left by arithmetic, still count as whole.
QString sizeText(double size) {
    return std::abs(size - std::round(size)) < 1e-6 ? QString::number(int(std::lround(size))) : QString::number(size, 'f', 1);
}

// A soft wash under the pointer or the press, as the bar's buttons have.
void paintWash(QPainter& painter, const QAbstractButton& button) {
    if (!button.isDown() && !button.underMouse()) return;
    QColor wash = inkvale::palette::accent();
    wash.setAlphaF(button.isDown() ? 0.18 : 0.08);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    // The circle stays 4 points inside the shorter side: a 44 by 40 button gets radius 16.
    const double r = std::min(button.width(), button.height()) / 2.0 - 4;
    painter.drawEllipse(QRectF(button.rect()).center(), r, r);
}

}  // namespace

ColourSwatch::ColourSwatch(QWidget* parent) : QAbstractButton(parent) {
    setObjectName("btnColourSwatch");
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the button when the pointer enters or leaves, which paintWash relies on to
    // show and clear its circle.
    setAttribute(Qt::WA_Hover);
    setColour(Qt::black);
}

void ColourSwatch::setColour(const QColor& colour) {
    colour_ = colour.toRgb();
    // The swatch shows the plain colour; any transparency is dropped here, before the name is made
    // from it.
    colour_.setAlpha(255);
    const QString name = QStringLiteral("Colour ") + colour_.name(QColor::HexRgb).toUpper();
    setAccessibleName(name);
    setToolTip(name + QStringLiteral(" — click to choose a colour"));
    update();
}

void ColourSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintWash(painter, *this);
    const QRectF square(QRectF(rect()).center() - QPointF(kSide / 2.0, kSide / 2.0), QSizeF(kSide, kSide));
    // A grey ring outside a white one: any colour, white too, stands out from the bar.
    painter.setPen(QPen(inkvale::palette::systemGray3(), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(square, kCornerRadius, kCornerRadius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    // The inner radius shrinks by the same 3 points as the square, so the white ring keeps an even
    // width round the corners.
    painter.drawRoundedRect(square.adjusted(3, 3, -3, -3), kCornerRadius - 3, kCornerRadius - 3);
}

SizeDot::SizeDot(QWidget* parent) : QAbstractButton(parent) {
    setObjectName("btnSizeDot");
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Passes the fields' initial values through the setter, so the name and tooltip exist before
    // the first change.
    setState(size_, opacity_, colour_, eraser_);
}

void SizeDot::setState(double size, double opacity, const QColor& colour, bool eraser) {
    size_ = size;
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    colour_ = colour.toRgb();
    eraser_ = eraser;
    setAccessibleName(QStringLiteral("Size ") + sizeText(size_));
    setToolTip(QStringLiteral("Size %1, opacity %2 — [ and ] change the size, Shift+[ and Shift+] the opacity; click for both")
                   .arg(sizeText(size_), percent(opacity_)));
    update();
}

// The square root makes small sizes easier to tell apart. Size 1 gives the smallest dot and 100
// the largest, while 25.75 is already halfway: 24.75 / 99 is 0.25, whose root is 0.5. Sizes beyond
// either end are held there.
double SizeDot::diameter() const {
    const double share = std::sqrt(std::clamp((size_ - 1) / 99.0, 0.0, 1.0));
    return kMinDiameter + share * (kMaxDiameter - kMinDiameter);
}

void SizeDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintWash(painter, *this);
    const double r = diameter() / 2;
    const QPointF centre = QRectF(rect()).center();
    // The eraser ignores colour and opacity: it is always a white dot with a dark outline.
    if (eraser_) {
        painter.setPen(QPen(QColor(44, 44, 46), 1.5));
        painter.setBrush(Qt::white);
    } else {
        QColor ink = colour_;
        // A nearly transparent brush is drawn with at least 0.1, so the dot keeps some colour; at
        // 0.02 the tooltip still says 2%.
        ink.setAlphaF(float(std::max(opacity_, 0.1)));
        painter.setPen(QPen(inkvale::palette::systemGray3(), 1));  // a white dot still shows
        painter.setBrush(ink);
    }
    painter.drawEllipse(centre, r, r);
}

}  // namespace sketchpad

#include <QImage>
#include <QPixmap>
#include <QSvgRenderer>

namespace sketchpad {

QCursor brushOutlineCursor(double diameter, double scale) {
    // Written as a negation so that a NaN diameter gets the crosshair as well.
    if (!(diameter >= kCrosshairBelow)) return QCursor(Qt::CrossCursor);
    const double d = std::min(diameter, kLargestOutline);
    // For a diameter of 20.5 the side is 25. The white ring reaches 1.75 beyond the outline's
    // radius, pen width included, and the extra 4 leaves at least 2 on each side.
    const int side = int(std::ceil(d)) + 4;  // room for the rings' width
    QImage image(int(std::ceil(side * scale)), int(std::ceil(side * scale)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        const QPointF centre(side / 2.0, side / 2.0);
        // A light ring around a dark one keeps the outline visible on both dark and light
        // drawings.
        painter.setPen(QPen(QColor(255, 255, 255, 220), 1.5));
        painter.drawEllipse(centre, d / 2 + 1, d / 2 + 1);
        painter.setPen(QPen(QColor(0, 0, 0, 200), 1));
        painter.drawEllipse(centre, d / 2, d / 2);
        // The middle, so a large outline still tells where the stroke begins.
        painter.setPen(QPen(QColor(0, 0, 0, 160), 1));
        painter.drawPoint(centre);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(scale);
    return QCursor(pixmap, side / 2, side / 2);
}

QCursor eyedropperCursor(double scale) {
    constexpr int kSide = 24;
    QImage image(int(std::ceil(kSide * scale)), int(std::ceil(kSide * scale)), QImage::Format_ARGB32_Premultiplied);
    // No pixel ratio is set on these images, so all the painting below is in device pixels; only
    // the finished pixmap gets the ratio.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer icon(QStringLiteral(":/icons/eyedropper.svg"));
        // A white halo under the dark icon, so it shows over dark drawings too.
        QImage halo(image.size(), QImage::Format_ARGB32_Premultiplied);
        halo.fill(Qt::transparent);
        {
            QPainter h(&halo);
            h.setRenderHint(QPainter::Antialiasing);
            icon.render(&h, QRectF(0, 0, image.width(), image.height()));
            // SourceIn keeps the icon's alpha and replaces its colours, turning it into a flat
            // white silhouette; the dark copy below is made the same way.
            h.setCompositionMode(QPainter::CompositionMode_SourceIn);
            h.fillRect(halo.rect(), Qt::white);
        }
        // Four copies, each moved by one point, form the rim. The shift is multiplied by the scale
        // because the painter works in pixels: 2 pixels at scale 2.
        for (const QPointF shift : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
            painter.drawImage(shift * scale, halo);
        QImage ink(image.size(), QImage::Format_ARGB32_Premultiplied);
        ink.fill(Qt::transparent);
        {
            QPainter i(&ink);
            i.setRenderHint(QPainter::Antialiasing);
            icon.render(&i, QRectF(0, 0, image.width(), image.height()));
            i.setCompositionMode(QPainter::CompositionMode_SourceIn);
            i.fillRect(ink.rect(), QColor(28, 28, 30));
        }
        painter.drawImage(0, 0, ink);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(scale);
    // The hot spot is given in points of the 24-point square, whatever the scale.
    return QCursor(pixmap, 4, 20);  // the tip, at the lower left
}

}  // namespace sketchpad
