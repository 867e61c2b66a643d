#pragma once
// One drawing in the gallery: its thumbnail on a rounded card, its title under it with the
// time it was last changed, and a "More" button for the drawing's actions. A click on the
// card opens the drawing; its accessible name is the drawing's title.
#include <QAbstractButton>
#include <QDateTime>
#include <QPixmap>

class QToolButton;

class DrawingTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kCardAspect = 0.75;  // height ÷ width of the thumbnail card
    static constexpr int kTextHeight = 44;       // the title and time lines under the card
    static constexpr int kCornerRadius = 10;
    static constexpr int kMoreButtonSize = 28;

    DrawingTile(QString id, QString title, QDateTime changed, bool unreadable, QWidget* parent);

    const QString& id() const { return id_; }
    const QString& title() const { return title_; }
    void setThumbnail(const QPixmap& thumbnail);
    bool hasThumbnail() const { return !thumbnail_.isNull(); }
    void dropThumbnail();
    void setCurrent(bool current);  // the drawing open behind the gallery
    // The one tile ringed in the accent colour (the keyboard's, when it is on a tile).
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    QToolButton* moreButton = nullptr;

    // "Today 14:05", "Yesterday 09:12", "3 Mar 2026".
    static QString changedText(const QDateTime& changed, const QDateTime& now);

signals:
    void moreRequested(DrawingTile* tile);
    // The keyboard came to this tile (a click, Tab or an arrow key): it is the one selected.
    void focused(DrawingTile* tile);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRect cardRect() const;

    QString id_;
    QString title_;
    QDateTime changed_;
    bool unreadable_ = false;
    bool current_ = false;
    bool selected_ = false;
    QPixmap thumbnail_;
};
