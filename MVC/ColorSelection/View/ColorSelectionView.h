#pragma once
// The colour panel's root view: the grid of presets behind the picker cell, and the HSV
// colour picker it fades to.
#include "ColorCollectionViewCell.h"
#include "ColorSelectionDelegate.h"
#include "colorpicker/ColorPicker.h"
#include "ui/FlowGrid.h"
#include "ui/View.h"
#include "ui/WeakDelegate.h"

class QGraphicsOpacityEffect;

class ColorSelectionView : public inkvale::View {
    Q_OBJECT
public:
    static constexpr int kFadeDurationMs = 200;
    static constexpr int kMargin = 8;

    using View::View;
    void setup() override;

    // Outlets.
    inkvale::FlowGrid* collectionViewColors = nullptr;
    inkvale::ColorPicker* colorPicker = nullptr;
    inkvale::WeakDelegate<ColorSelectionDelegate> delegate;

    // The picker's action: logs the colour's description and reports the colour.
    void handleColorChanged();
    // Item selection: the picker cell fades to the picker, a preset is reported.
    void selectItem(int row);
    bool isPickerShown() const { return pickerShown_; }
    double gridAlpha() const;
    double pickerAlpha() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QAbstractButton* makeCell(int row, QWidget* parent);
    QGraphicsOpacityEffect* gridFade_ = nullptr;
    QGraphicsOpacityEffect* pickerFade_ = nullptr;
    bool pickerShown_ = false;
};

// A colour as the console shows it: its space and its four components.
QString colorDescription(const QColor& color);
