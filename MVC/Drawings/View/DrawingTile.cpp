/*
 * Shows one drawing as a rounded card with its title and time of change below. Everything is
 * painted by hand in paintEvent except the "More" button, which is a child widget. The setters
 * store state that the next paint reads, while focus and "More" are reported by signals that carry
 * the tile itself. cardRect splits the tile into card and text strip for both resizeEvent and
 * paintEvent, which keeps the button level with the text.
 */
#include "DrawingTile.h"

#include "ui/Images.h"
#include "ui/Palette.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QToolButton>

using namespace inkvale;

DrawingTile::DrawingTile(QString id, QString title, QDateTime changed, bool unreadable, QWidget* parent)
    : QAbstractButton(parent), id_(std::move(id)), title_(std::move(title)), changed_(std::move(changed)), unreadable_(unreadable) {
    setObjectName("drawingTile");
    // Reads the member, because the title parameter has already been moved from.
    setAccessibleName(title_);
    // Made rich text from plain text, so a title that looks like markup shows as written.
    setToolTip(unreadable_ ? QStringLiteral("This file cannot be read; it can be deleted")
                           : Qt::convertFromPlainText(QStringLiteral("Open “%1”").arg(title_), Qt::WhiteSpaceNormal));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);

    moreButton = new QToolButton(this);
    moreButton->setObjectName("moreButton");
    moreButton->setAccessibleName(QStringLiteral("More"));
    moreButton->setToolTip(QStringLiteral("Duplicate, rename, delete or export “%1”").arg(title_));
    // One icon for every tile: a gallery of hundreds of drawings makes hundreds of tiles.
    static QHash<qreal, QIcon> icons;
    // Icons are kept by pixel ratio: tiles at ratio 1 share one and tiles at ratio 2 share
    // another, each drawn sharp for its screen.
    const qreal ratio = devicePixelRatioF();
    if (!icons.contains(ratio)) icons.insert(ratio, QIcon(bundleImage("more", {18, 18}, ratio)));
    moreButton->setIcon(icons.value(ratio));
    moreButton->setIconSize({18, 18});
    moreButton->setFixedSize(kMoreButtonSize, kMoreButtonSize);
    moreButton->setAutoRaise(true);
    moreButton->setCursor(Qt::PointingHandCursor);
    connect(moreButton, &QToolButton::clicked, this, [this] { emit moreRequested(this); });
}

void DrawingTile::setThumbnail(const QPixmap& thumbnail) {
    thumbnail_ = thumbnail;
    update();
}

// Asks for no repaint, unlike setThumbnail, so what is on the screen stays until the next paint.
void DrawingTile::dropThumbnail() { thumbnail_ = QPixmap(); }

void DrawingTile::setCurrent(bool current) {
    current_ = current;
    update();
}

void DrawingTile::setSelected(bool selected) {
    selected_ = selected;
    update();
}

// Counts calendar days, not spans of 24 hours: a change at 23:50 seen at 00:10 is "Yesterday
// 23:50". A date ahead of now gives a negative count and is written out as a date. Each date is
// taken in its own time zone, so both arguments should use the same one.
QString DrawingTile::changedText(const QDateTime& changed, const QDateTime& now) {
    const int days = int(changed.date().daysTo(now.date()));
    const QString time = changed.time().toString(QStringLiteral("HH:mm"));
    if (days == 0) return QStringLiteral("Today %1").arg(time);
    if (days == 1) return QStringLiteral("Yesterday %1").arg(time);
    return changed.date().toString(QStringLiteral("d MMM yyyy"));
}

// The height is kept at 1 or more when the tile is shorter than its text strip.
QRect DrawingTile::cardRect() const {
    const int width = this->width();
    return QRect(0, 0, width, std::max(1, height() - kTextHeight));
}

void DrawingTile::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    const QRect card = cardRect();
    // QRect::bottom() is the last row inside the rectangle: for a card 150 high it is 149, which
    // puts the button at 156.
    moreButton->move(width() - kMoreButtonSize, card.bottom() + 7);
}

// The ring follows selected_, not the focus, so whoever hears this signal has to call setSelected
// for the keyboard's tile to show.
void DrawingTile::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    emit focused(this);
    update();
}

void DrawingTile::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    update();
}

void DrawingTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The inset leaves room inside the widget for the shadow and for the outer half of the ring.
    const QRectF card = QRectF(cardRect()).adjusted(3, 3, -3, -3);

    // A soft shadow under the card, then the card.
    for (int i = 3; i >= 1; --i) {
        QPainterPath shadow;
        // The widest layer comes first. At i = 3 it reaches 2.1 + 1.8 = 3.9 below the card, at i =
        // 1 only 0.7 + 0.6 = 1.3, so the faint layers add up to the darkest tone near the edge.
        shadow.addRoundedRect(card.translated(0, i * 0.7).adjusted(-i * 0.5, -i * 0.3, i * 0.5, i * 0.6), kCornerRadius + i, kCornerRadius + i);
        painter.fillPath(shadow, QColor(0, 0, 0, 7));
    }
    QPainterPath shape;
    shape.addRoundedRect(card, kCornerRadius, kCornerRadius);
    painter.fillPath(shape, unreadable_ ? palette::systemGray6() : QColor(Qt::white));
    // The clip rounds the picture's corners. It must be undone before the outline, or the outer
    // half of the ring would be cut away.
    painter.save();
    painter.setClipPath(shape);
    if (!thumbnail_.isNull()) {
        // The whole drawing, centred in the card.
        const QSizeF size = QSizeF(thumbnail_.size() / thumbnail_.devicePixelRatio()).scaled(card.size(), Qt::KeepAspectRatio);
        // A 400 by 300 picture at ratio 2 counts as 200 by 150; in a card 180 square it becomes
        // 180 by 135, with 22.5 free above and below.
        const QRectF at(card.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.drawPixmap(at, thumbnail_, QRectF(thumbnail_.rect()));
    } else if (unreadable_) {
        // Reached without a thumbnail; a readable drawing still waiting for one gets a plain white
        // card.
        const QPixmap mark = bundleImage("clear", {28, 28}, devicePixelRatioF());
        painter.setOpacity(0.35);
        painter.drawPixmap(QPointF(card.center() - QPointF(14, 14)), mark);
        painter.setOpacity(1);
    }
    painter.restore();
    // Only the selected tile is ringed; the keyboard's tile is always the selected one.
    painter.setPen(selected_ ? QPen(palette::accent(), 2.5) : QPen(palette::systemGray4(), 1));
    // No brush is set yet, so this draws the outline alone; the dot's brush has to come later or
    // it would fill the card.
    painter.drawPath(shape);
    if (current_) {
        // A small accent dot: the drawing open behind the gallery.
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette::accent());
        painter.drawEllipse(QPointF(card.right() - 12, card.top() + 12), 5, 5);
    }

    // The title and the time, clipped before the "More" button.
    const QRect text(2, cardRect().bottom() + 6, width() - kMoreButtonSize - 4, kTextHeight - 6);
    QFont titleFont = font();
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::DemiBold);
    painter.setFont(titleFont);
    painter.setPen(unreadable_ ? palette::destructive() : QColor(28, 28, 30));
    const QFontMetrics titleMetrics(titleFont);
    painter.drawText(QRect(text.left(), text.top(), text.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title_, Qt::ElideRight, text.width()));
    QFont timeFont = font();
    timeFont.setPixelSize(12);
    painter.setFont(timeFont);
    painter.setPen(palette::mutedGrey());
    // The wording is worked out at paint time, so "Today" turns into "Yesterday" at the first
    // repaint after midnight.
    painter.drawText(QRect(text.left(), text.top() + 19, text.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                     unreadable_ ? QStringLiteral("Cannot be opened") : changedText(changed_, QDateTime::currentDateTime()));
}
