/*
 * Shows a brush picture recoloured in one tint, inside a frame that paints a border when its width
 * is above 0. The tinted picture is kept at full size and scaled afresh for each new cell size, so
 * repeated resizing does not blur it. setTemplateImage and resizeEvent may come in either order:
 * both end in showImage, which does nothing until there is a picture and a label width.
 */
#include "BrushesCollectionViewCell.h"

#include <QPainter>
#include <QPainterPath>

SelectionFrameView::SelectionFrameView(QWidget* parent) : QWidget(parent) {
    // Clicks pass through the frame and the label inside it to the button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SelectionFrameView::paintEvent(QPaintEvent*) {
    if (borderWidth <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(borderColor, borderWidth));
    // A pen is centred on its path, so a border of 1 is moved in by 0.5 to stay whole.
    const double inset = borderWidth / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kCornerRadius, kCornerRadius);
}

QImage tintedTemplate(const QImage& picture, const QColor& tint) {
    QImage result = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    // SourceIn keeps the tint in proportion to the alpha already there: a half clear pixel becomes
    // half clear tint.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), tint);
    return result;
}

BrushesCollectionViewCell::BrushesCollectionViewCell(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    viewBgSelection = new SelectionFrameView(this);
    viewBgSelection->setObjectName("viewBgSelection");
    imgViewBrush = new QLabel(viewBgSelection);
    imgViewBrush->setObjectName("imgViewBrush");
    imgViewBrush->setAlignment(Qt::AlignCenter);
}

bool BrushesCollectionViewCell::setTemplateImage(const QString& path, const QColor& tint) {
    const QImage picture(path);
    if (picture.isNull()) return false;
    image_ = tintedTemplate(picture, tint);
    showImage();
    return true;
}

void BrushesCollectionViewCell::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    viewBgSelection->setGeometry(rect());
    imgViewBrush->setGeometry(rect().adjusted(kImageInset, kImageInset, -kImageInset, -kImageInset));
    showImage();
}

void BrushesCollectionViewCell::showImage() {
    if (image_.isNull() || imgViewBrush->width() <= 0) return;
    const qreal ratio = devicePixelRatioF();
    // At a ratio of 2 a label of 100 by 60 gets a picture fitted into 200 by 120 pixels.
    QPixmap pixmap = QPixmap::fromImage(
        image_.scaled(imgViewBrush->size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    imgViewBrush->setPixmap(pixmap);
}
