#pragma once
// The colour panel's root view: the row of recent colours, the grid of presets behind the
// picker cell, and the HSV colour picker it fades to.
#include "ColorCollectionViewCell.h"
#include "ColorSelectionDelegate.h"
#include "colorpicker/ColorPicker.h"
#include "ui/FlowGrid.h"
#include "ui/View.h"
#include "ui/WeakDelegate.h"

#include <optional>

class QGraphicsOpacityEffect;

class ColorSelectionView : public inkvale::View {
    Q_OBJECT
public:
    static constexpr int kFadeDurationMs = 200;
    static constexpr int kMargin = 8;

    using View::View;
    void setup() override;

    // Outlets.
    QWidget* recentColoursRow = nullptr;  // "Recent colours": hidden while there are none
    inkvale::FlowGrid* collectionViewColors = nullptr;
    inkvale::ColorPicker* colorPicker = nullptr;
    inkvale::WeakDelegate<ColorSelectionDelegate> delegate;

    // The picker's action: logs the colour's description and reports the colour.
    void handleColorChanged();
    // Item selection: the picker cell fades to the picker, a preset is reported.
    void selectItem(int row);
    // A recent colour is reported, as a preset is.
    void selectColour(const QColor& colour);
    // The brushes' colour: the swatches of that colour are ringed and the picker starts there.
    void showCurrentColour(const QColor& colour);
    // Reads the recent colours again.
    void reloadRecentColours();
    bool isPickerShown() const { return pickerShown_; }
    double gridAlpha() const;
    double pickerAlpha() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();
    QAbstractButton* makeCell(int row, QWidget* parent);
    ColorCollectionViewCell* makeSwatch(const QColor& colour, const QString& name, QWidget* parent);
    std::optional<QColor> current_;
    int recentCount_ = 0;
    QGraphicsOpacityEffect* gridFade_ = nullptr;
    bool pickerShown_ = false;
};

// A colour as the console shows it: its space and its four components.
QString colorDescription(const QColor& color);
