/*
 * Shows a category's name in a label stretched over the whole button; the button paints nothing
 * itself and still gets the clicks, because the label lets mouse events through.
 */
#include "NamesCollectionViewCell.h"

NamesCollectionViewCell::NamesCollectionViewCell(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    lblBrushName = new QLabel(this);
    lblBrushName->setObjectName("lblBrushName");
    lblBrushName->setAlignment(Qt::AlignCenter);
    lblBrushName->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblBrushName->setForegroundRole(QPalette::WindowText);  // not the button text colour of its parent
}

void NamesCollectionViewCell::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    lblBrushName->setGeometry(rect());
}
