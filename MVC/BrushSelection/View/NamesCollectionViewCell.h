#pragma once
// A category tab of the brush picker: the category's name in a label.
#include <QAbstractButton>
#include <QLabel>

class NamesCollectionViewCell : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr const char* kReuseIdentifier = "NamesCollectionViewCell";
    explicit NamesCollectionViewCell(QWidget* parent = nullptr);
    QLabel* lblBrushName = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {}
    void resizeEvent(QResizeEvent* event) override;
};
