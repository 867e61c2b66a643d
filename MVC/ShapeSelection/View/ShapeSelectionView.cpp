/*
 * Shows two tiles and turns a click on either into a draw mode for the delegate. setup creates the
 * tiles and connects them to the tap methods, and each tile paints itself from its pressed state,
 * icon and title.
 */
#include "ShapeSelectionView.h"

#include "services/RatingPrompt.h"
#include "ui/Images.h"
#include "ui/Palette.h"

#include <QHBoxLayout>
#include <QPainter>

ShapeButton::ShapeButton(const QString& title, const QString& iconName, QWidget* parent)
    : QAbstractButton(parent), iconName_(iconName) {
    setText(title);
    setAccessibleName(title);
    setToolTip("Draw a " + title.toLower());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ShapeButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? inkvale::palette::systemGray3() : inkvale::palette::systemGray6());
    painter.drawRoundedRect(QRectF(rect()), 10, 10);

    QFont font = this->font();
    // Set before the metrics are taken, since the text height below depends on this size.
    font.setPixelSize(13);
    const int side = ShapeSelectionView::kIconSide;
    const int textHeight = QFontMetrics(font).height();
    const int gap = 4;
    // Centres icon, gap and title as one block: with a height of 88 and a text height of 16, top
    // is (88 - 32 - 4 - 16) / 2 = 18 and the title starts at 54.
    const int top = (height() - side - gap - textHeight) / 2;
    const QPixmap icon = inkvale::bundleImage(iconName_, {side, side}, devicePixelRatioF());
    // Without an icon the title still keeps its place, as the layout uses the fixed side.
    if (!icon.isNull()) painter.drawPixmap(QRect((width() - side) / 2, top, side, side), icon);
    painter.setFont(font);
    painter.setPen(inkvale::palette::mutedGrey().darker(140));
    painter.drawText(QRect(0, top + side + gap, width(), textHeight), Qt::AlignCenter, text());
}

void ShapeSelectionView::setup() {
    View::setup();
    setObjectName("ShapeSelectionView");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    btnLine = new ShapeButton("Line", "shape_line", this);
    btnLine->setObjectName("btnLine");
    btnSquare = new ShapeButton("Rectangle", "shape_rect", this);
    btnSquare->setObjectName("btnSquare");
    row->addWidget(btnLine);
    row->addWidget(btnSquare);
    connect(btnLine, &ShapeButton::clicked, this, &ShapeSelectionView::btnLineTapped);
    connect(btnSquare, &ShapeButton::clicked, this, &ShapeSelectionView::btnSquareTapped);
}

void ShapeSelectionView::btnLineTapped() {
    inkvale::countActionForReviewPrompt();
    // The delegate may be unset; the tap has then been counted but nothing is reported.
    if (delegate) delegate->didSelect(VectorDrawView::DrawMode::line);
}

void ShapeSelectionView::btnSquareTapped() {
    inkvale::countActionForReviewPrompt();
    if (delegate) delegate->didSelect(VectorDrawView::DrawMode::rect);
}
