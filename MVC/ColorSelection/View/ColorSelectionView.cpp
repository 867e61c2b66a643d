#include "ColorSelectionView.h"

#include "ColorPalette.h"
#include "core/Log.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

using namespace inkvale;

QString colorDescription(const QColor& color) {
    const QColor rgb = color.toRgb();
    return QString("sRGB %1 %2 %3 %4")
        .arg(rgb.redF(), 0, 'g', 6)
        .arg(rgb.greenF(), 0, 'g', 6)
        .arg(rgb.blueF(), 0, 'g', 6)
        .arg(rgb.alphaF(), 0, 'g', 6);
}

void ColorSelectionView::setup() {
    View::setup();
    setObjectName("ColorSelectionView");

    colorPicker = new ColorPicker(this);
    colorPicker->setObjectName("colorPicker");
    colorPicker->setAccessibleName("Colour picker wheel");
    colorPicker->setToolTip("Drag to choose a colour");
    colorPicker->setColor(displayP3Color(1, 1, 0), ColorMapSpace::sRGB);
    connect(colorPicker, &Control::valueChanged, this, &ColorSelectionView::handleColorChanged);
    pickerFade_ = new QGraphicsOpacityEffect(colorPicker);
    pickerFade_->setOpacity(0);
    colorPicker->setGraphicsEffect(pickerFade_);
    colorPicker->setAttribute(Qt::WA_TransparentForMouseEvents);  // until it is shown

    collectionViewColors = new FlowGrid(this);
    collectionViewColors->setObjectName("collectionViewColors");
    collectionViewColors->setAccessibleName("Colours");
    gridFade_ = new QGraphicsOpacityEffect(collectionViewColors);
    gridFade_->setOpacity(1);
    collectionViewColors->setGraphicsEffect(gridFade_);
    collectionViewColors->setDataSource({
        [] { return int(colorPalette().size()); },
        [this](int row, QWidget* parent) { return makeCell(row, parent); },
        [](QSizeF size) { return FlowLayoutParameters{FlowDirection::vertical, {size.width() / 4, size.height() / 4}, 0, 0, {}}; },
        [this](int row) { selectItem(row); },
    });
}

void ColorSelectionView::resizeEvent(QResizeEvent* event) {
    View::resizeEvent(event);
    const QRect inner = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    collectionViewColors->setGeometry(inner);
    colorPicker->setGeometry(inner);
}

QAbstractButton* ColorSelectionView::makeCell(int row, QWidget* parent) {
    auto* cell = new ColorCollectionViewCell(parent);
    const QColor colour = colorPalette()[size_t(row)];
    const QString name = row == 0 ? QString("Colour picker") : colour.name(QColor::HexRgb).toUpper();
    cell->setObjectName(name);
    cell->setAccessibleName(name);
    cell->setToolTip(row == 0 ? QString("Choose any colour") : name);
    if (row == 0) cell->imgColor->imageName = "color_picker";
    cell->imgColor->backgroundColor = colour;
    // Once laid out: square corners for the picker icon, round swatches for the rest.
    QMetaObject::invokeMethod(cell, [cell, row] {
        cell->imgColor->cornerRadius = row == 0 ? 0 : cell->imgColor->width() / 2.0;
        cell->imgColor->clipsToBounds = true;
        cell->imgColor->update();
    }, Qt::QueuedConnection);
    return cell;
}

void ColorSelectionView::selectItem(int row) {
    if (row == 0) {
        pickerShown_ = true;
        collectionViewColors->setAttribute(Qt::WA_TransparentForMouseEvents);
        colorPicker->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        colorPicker->raise();
        for (auto [effect, target] : {std::pair{gridFade_, 0.0}, std::pair{pickerFade_, 1.0}}) {
            auto* fade = new QPropertyAnimation(effect, "opacity", this);
            fade->setDuration(kFadeDurationMs);
            fade->setEndValue(target);
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        }
        return;
    }
    const std::vector<QColor> colours = colorPalette();
    if (row < 0 || row >= int(colours.size())) return;
    ColorSelectionDelegate* target = delegate.get();
    if (!target) return;
    target->didSelectWithColor(colours[size_t(row)]);
    if (delegate && target->respondsToDismisController()) target->dismisController();
}

void ColorSelectionView::handleColorChanged() {
    platform::log(colorDescription(colorPicker->color()).toStdString());
    if (delegate) delegate->didSelectWithColor(toColor(colorPicker->hsvColor()));
}

double ColorSelectionView::gridAlpha() const { return gridFade_->opacity(); }
double ColorSelectionView::pickerAlpha() const { return pickerFade_->opacity(); }
