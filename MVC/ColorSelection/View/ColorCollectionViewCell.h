#pragma once
// A cell of the colour grid: a swatch (round) or the picker icon (square, clear behind it).
#include <QAbstractButton>
#include <QPixmap>

// An image over a background colour, both clipped to a rounded rectangle.
class ColorImageView : public QWidget {
    Q_OBJECT
public:
    explicit ColorImageView(QWidget* parent = nullptr);
    QColor backgroundColor = Qt::transparent;
    QString imageName;  // a bundle icon drawn over the background; empty for none
    bool hasImage() const;
    double cornerRadius = 0;
    bool clipsToBounds = false;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap image_;
    QString imageFor_;
};

class ColorCollectionViewCell : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr const char* kReuseIdentifier = "ColorCollectionViewCell";
    static constexpr int kInset = 5;
    explicit ColorCollectionViewCell(QWidget* parent = nullptr);
    ColorImageView* imgColor = nullptr;
    // The brushes' colour: a ring in the accent colour around the swatch.
    bool isCurrent = false;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;
};
