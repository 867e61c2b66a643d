#pragma once
// The shape panel's root view: a line button and a rectangle button.
#include "ShapeSelectionDelegate.h"
#include "ui/View.h"
#include "ui/WeakDelegate.h"

#include <QAbstractButton>

// A rounded tile with an icon above its title, both centred.
class ShapeButton : public QAbstractButton {
    Q_OBJECT
public:
    ShapeButton(const QString& title, const QString& iconName, QWidget* parent);
    QSize sizeHint() const override { return {96, 88}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString iconName_;
};

class ShapeSelectionView : public inkvale::View {
    Q_OBJECT
public:
    static constexpr int kIconSide = 32;

    using View::View;
    void setup() override;

    ShapeButton* btnLine = nullptr;
    ShapeButton* btnSquare = nullptr;
    inkvale::WeakDelegate<ShapeSelectionDelegate> delegate;

    // The buttons' actions: count the action for the rating prompt, then report the mode.
    void btnLineTapped();
    void btnSquareTapped();
};
