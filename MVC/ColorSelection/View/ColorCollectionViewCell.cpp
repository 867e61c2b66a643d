/*
 * Paints one cell of the colour grid: a square child holds the background colour and an optional
 * icon, and the cell adds a ring around it when it is the current colour. The resize handler
 * places the child, and the ring is drawn from the child's geometry, so it follows the swatch.
 */
#include "ColorCollectionViewCell.h"

#include "ui/Images.h"
#include "ui/Palette.h"

#include <QPainter>
#include <QPainterPath>

ColorImageView::ColorImageView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void ColorImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half pixel keeps the 1 wide edge stroke inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    if (clipsToBounds) painter.setClipPath(shape);
    painter.fillPath(shape, backgroundColor);
    if (backgroundColor.alpha() > 0 && backgroundColor.lightnessF() > 0.85)  // pale swatches keep an edge on white
        painter.strokePath(shape, QPen(QColor(0, 0, 0, 40), 1));
    if (imageName.isEmpty()) return;
    // The icon is fetched again only when its name or the widget's size changes, not at every
    // paint.
    const QString key = imageName + QString("@%1x%2").arg(width()).arg(height());
    if (imageFor_ != key) {
        image_ = inkvale::bundleImage(imageName, size(), devicePixelRatioF());
        imageFor_ = key;
    }
    if (!image_.isNull()) painter.drawPixmap(rect(), image_);
}

bool ColorImageView::hasImage() const {
    return !imageName.isEmpty() && !inkvale::bundleImage(imageName, QSize(8, 8), 1).isNull();
}

ColorCollectionViewCell::ColorCollectionViewCell(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    imgColor = new ColorImageView(this);
    imgColor->setObjectName("imgColor");
}

void ColorCollectionViewCell::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // A cell of 60 by 80 gets a centred square of 60 - 10 = 50; a cell under 10 gets 0 and not a
    // negative side.
    const int side = std::max(0, std::min(width(), height()) - 2 * kInset);
    QRect square(0, 0, side, side);
    square.moveCenter(rect().center());
    imgColor->setGeometry(square);
}

void ColorCollectionViewCell::paintEvent(QPaintEvent*) {
    if (!isCurrent) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(inkvale::palette::accent(), 2));
    // The ring lies 3 outside the swatch and half its pen adds 1, so it needs 4 of the 5 that
    // kInset leaves free.
    const QRectF ring = QRectF(imgColor->geometry()).adjusted(-3, -3, 3, 3);
    painter.drawEllipse(ring);
}
