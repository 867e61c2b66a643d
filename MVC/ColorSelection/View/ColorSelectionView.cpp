/*
 * Lays a row of recent colours above a grid of presets, with a colour picker hidden behind them
 * until the first grid cell is tapped. Recent swatches and presets both go through selectColour,
 * which reports the colour and lets the delegate close the panel; picker changes go through
 * handleColorChanged, which only reports. current_ decides which swatches carry a ring, and
 * pickerShown_ records that the picker has taken over. reloadRecentColours rebuilds the row and
 * then places the parts again, because the row's height depends on whether it has colours.
 */
#include "ColorSelectionView.h"

#include "ColorPalette.h"
#include "RecentColours.h"
#include "core/Log.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>

using namespace inkvale;

QString colorDescription(const QColor& color) {
    const QColor rgb = color.toRgb();
    // Six significant digits: a green of 128 out of 255 reads 0.501961.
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
    // Connected after the starting colour is set, so that setting it is not reported as a choice.
    connect(colorPicker, &Control::valueChanged, this, &ColorSelectionView::handleColorChanged);
    // Hidden until chosen, and never inside a graphics effect: its marker casts a shadow
    // through one of its own, and an effect inside another paints neither whole.
    colorPicker->hide();

    recentColoursRow = new QWidget(this);
    recentColoursRow->setObjectName("Recent colours");
    recentColoursRow->setAccessibleName("Recent colours");
    recentColoursRow->setToolTip("Recent colours");
    auto* recentLayout = new QHBoxLayout(recentColoursRow);
    recentLayout->setContentsMargins(0, 0, 0, 0);
    recentLayout->setSpacing(0);
    // The grid does not exist yet, so the layoutParts call at the end of this returns early; the
    // parts get their places at the next resize.
    reloadRecentColours();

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
    // More presets lie below the first rows: the edge where they are hidden fades, with a chevron.
    collectionViewColors->setEdgeFade(Qt::white, true);
}

void ColorSelectionView::resizeEvent(QResizeEvent* event) {
    View::resizeEvent(event);
    layoutParts();
}

void ColorSelectionView::layoutParts() {
    if (!collectionViewColors || !recentColoursRow) return;  // still being set up
    const QRect inner = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // The picker gets the whole inner area, the recent row's part included, because it replaces
    // both.
    colorPicker->setGeometry(inner);
    // The recent colours take the first row, as tall as a row of presets is wide per cell.
    const int rowHeight = recentCount_ == 0 ? 0 : std::min(inner.height() / 5, inner.width() / recentcolours::kLimit);
    // With an inner area of 240 by 190 the row is min(38, 30) = 30 high and the grid keeps 160.
    // With no recent colours the height is 0 and the grid starts at the top.
    recentColoursRow->setGeometry(inner.x(), inner.y(), inner.width(), rowHeight);
    collectionViewColors->setGeometry(inner.adjusted(0, rowHeight, 0, 0));
}

void ColorSelectionView::reloadRecentColours() {
    auto* layout = static_cast<QHBoxLayout*>(recentColoursRow->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Deleting a layout item leaves its widget alive, so both are deleted. For a stretch the
        // widget is null and the first delete does nothing.
        delete item->widget();
        delete item;
    }
    const std::vector<QColor> colours = recentcolours::colours();
    recentCount_ = int(colours.size());
    for (const QColor& colour : colours) {
        auto* swatch = makeSwatch(colour, recentcolours::name(colour), recentColoursRow);
        // The colour is captured by value, since the list it comes from is gone when the click
        // arrives.
        connect(swatch, &QAbstractButton::clicked, this, [this, colour] { selectColour(colour); });
        swatch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);  // a button's own height is fixed
        layout->addWidget(swatch, 1);
    }
    // Empty places keep the swatches the size of eight.
    for (size_t i = colours.size(); i < size_t(recentcolours::kLimit); ++i) layout->addStretch(1);
    // pickerShown_ is part of the test so that a reload while the picker is open does not bring
    // the row back over it.
    recentColoursRow->setHidden(colours.empty() || pickerShown_);
    layoutParts();
}

ColorCollectionViewCell* ColorSelectionView::makeSwatch(const QColor& colour, const QString& name, QWidget* parent) {
    auto* cell = new ColorCollectionViewCell(parent);
    cell->setObjectName(name);
    cell->setAccessibleName(name);
    cell->setToolTip(name);
    cell->imgColor->backgroundColor = colour;
    // Cells made after showCurrentColour get their ring here; those that already exist get it
    // there.
    cell->isCurrent = current_ && recentcolours::name(*current_) == name;
    // Once laid out: round swatches.
    QMetaObject::invokeMethod(cell, [cell] {
        // The width is read in the queued call because a new cell has not been laid out: a width
        // of 40 then gives a radius of 20, a full circle. The cell is the context of the call, so
        // Qt drops it if the cell is deleted first.
        cell->imgColor->cornerRadius = cell->imgColor->width() / 2.0;
        cell->imgColor->clipsToBounds = true;
        cell->imgColor->update();
    }, Qt::QueuedConnection);
    return cell;
}

void ColorSelectionView::showCurrentColour(const QColor& colour) {
    current_ = colour.toRgb();
    colorPicker->setColor(*current_, ColorMapSpace::sRGB);
    for (auto* cell : findChildren<ColorCollectionViewCell*>()) {
        // Swatches are named after their colour, so one comparison covers the recent row and the
        // grid, and a colour found in both is ringed in both. Alpha plays no part, and the picker
        // cell, named "Colour picker", never matches.
        cell->isCurrent = cell->objectName() == recentcolours::name(*current_);
        cell->update();
    }
}

void ColorSelectionView::selectColour(const QColor& colour) {
    ColorSelectionDelegate* target = delegate.get();
    if (!target) return;
    target->didSelectWithColor(colour);
    // delegate is tested again because the report may run code that ends its target; target alone
    // would not show that.
    if (delegate && target->respondsToDismisController()) target->dismisController();
}

QAbstractButton* ColorSelectionView::makeCell(int row, QWidget* parent) {
    const QColor colour = colorPalette()[size_t(row)];
    // Entry 0 gets a name that is no colour, which keeps it out of the ring comparison.
    const QString name = row == 0 ? QString("Colour picker") : recentcolours::name(colour);
    auto* cell = makeSwatch(colour, name, parent);
    cell->setToolTip(row == 0 ? QString("Choose any colour") : name);
    if (row == 0) cell->imgColor->imageName = "color_picker";
    // Once laid out: square corners for the picker icon, round swatches for the rest.
    QMetaObject::invokeMethod(cell, [cell, row] {
        // makeSwatch has already queued a call that rounds the cell. This one is queued later and
        // so runs later, which is why the picker icon ends with a radius of 0.
        cell->imgColor->cornerRadius = row == 0 ? 0 : cell->imgColor->width() / 2.0;
        cell->imgColor->clipsToBounds = true;
        cell->imgColor->update();
    }, Qt::QueuedConnection);
    return cell;
}

void ColorSelectionView::selectItem(int row) {
    if (row == 0) {
        if (pickerShown_) return;
        // Set before the fade starts, so a second selection of row 0 cannot start another one.
        pickerShown_ = true;
        recentColoursRow->hide();  // the picker takes the whole panel
        // The presets stop taking clicks as soon as they begin to fade, so none can be chosen
        // while it disappears.
        collectionViewColors->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The picker shows under the presets as they fade away, then comes to the top.
        colorPicker->stackUnder(collectionViewColors);
        colorPicker->show();
        // No start value is given, so the fade begins at the grid's present opacity. The animation
        // deletes itself when it stops.
        auto* fade = new QPropertyAnimation(gridFade_, "opacity", this);
        fade->setDuration(kFadeDurationMs);
        fade->setEndValue(0.0);
        connect(fade, &QAbstractAnimation::finished, this, [this] {
            // An opacity of 0 only makes the grid invisible; hiding it takes it out of the panel.
            collectionViewColors->hide();
            colorPicker->raise();
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    const std::vector<QColor> colours = colorPalette();
    if (row < 0 || row >= int(colours.size())) return;
    selectColour(colours[size_t(row)]);
}

void ColorSelectionView::handleColorChanged() {
    platform::log(colorDescription(colorPicker->color()).toStdString());
    // Unlike selectColour this does not ask for dismissal, so the panel stays open while the
    // picker is being dragged.
    if (delegate) delegate->didSelectWithColor(toColor(colorPicker->hsvColor()));
}

double ColorSelectionView::gridAlpha() const { return gridFade_->opacity(); }
// The picker has no opacity of its own, so this is 1 or 0. isVisibleTo leaves out whether the
// panel itself is on screen.
double ColorSelectionView::pickerAlpha() const { return colorPicker->isVisibleTo(this) ? 1 : 0; }
