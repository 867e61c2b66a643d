/*
 * Gives views a white background and draws a label's text inside its padding, which is added to
 * the label's natural size and taken off again when painting, so the text keeps the room it asked
 * for.
 */
#include "View.h"

#include <QPainter>

namespace inkvale {

void View::setup() {
    // Without this flag Qt doesn't fill a child widget with its palette's Window colour.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);
}

QSize UIPaddedLabel::intrinsicContentSize() const {
    const QSize text = QLabel::sizeHint();
    return {text.width() + padding.left() + padding.right(), text.height() + padding.top() + padding.bottom()};
}

QRect UIPaddedLabel::textRect(QRect rect) const {
    return {rect.x() + padding.left(), rect.y() + padding.top(), rect.width() - padding.left() - padding.right(),
            rect.height() - padding.top() - padding.bottom()};
}

void UIPaddedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(textRect(rect()), int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0), text());
}

}  // namespace inkvale
