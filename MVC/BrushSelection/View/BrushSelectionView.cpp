/*
 * Builds two sideways scrolling grids, category names above brush thumbnails, over the size and
 * opacity section, and turns taps into a changed choice. The grids make their cells through
 * callbacks that read currenSelCategory and currenSelBrush, so a change to either shows only after
 * reloadData. A tapped name goes to selectCategory, a tapped thumbnail to selectBrush, which
 * updates the shared choice before it tells the delegate. setup creates the grids and the section,
 * so it has to run before the other calls that use them.
 */
#include "BrushSelectionView.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

using namespace inkvale;

namespace {

constexpr double kTabPadding = 6;        // each side of a tab's name
constexpr double kPartlyShownTab = 0.6;  // of the next tab, when not all fit

}  // namespace

// Example with six tabs, a row of 400 and a widest name of 78: a tab needs 90, six need 540, so
// they do not fit. 400 / 90 - 0.6 is 3.84, which gives 3 whole tabs, and each becomes 400 / 3.6,
// about 111 wide.
double BrushSelectionView::tabWidth(double rowWidth, double widestName) {
    const double count = double(kAllBrushCategories.size());
    const double least = widestName + 2 * kTabPadding;
    if (rowWidth <= 0 || least * count <= rowWidth) return rowWidth / count;
    // At least one whole tab is counted, so a very narrow row is divided by 1.6 and not by 0.6.
    const double whole = std::max(1.0, std::floor(rowWidth / least - kPartlyShownTab));
    return rowWidth / (whole + kPartlyShownTab);
}

// Measures in bold because the chosen tab is drawn in bold; tabs sized for it keep their width
// when the choice moves. If the font is not found, the widget's own font stands in at the same
// point size.
double BrushSelectionView::widestTabName(double points) const {
    double widest = 0;
    const auto font = fontNamed("SourceSansPro-Bold", points);
    QFont measured = font ? *font : this->font();
    setFontPoints(measured, points);
    const QFontMetricsF metrics(measured);
    for (const BrushCategories category : kAllBrushCategories) {
        const auto raw = rawValue(category);
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromUtf8(raw.data(), qsizetype(raw.size()))));
    }
    return widest;
}

double BrushSelectionView::tabPoints(double rowWidth) const {
    const double count = double(kAllBrushCategories.size());
    // Tries 17, 16.5 and so on down to 14. Halves are exact in a double, so 14 itself is tried
    // too. If even that does not fit, the row has to scroll anyway and the names go back to full
    // size.
    for (double points = kTabFontSize; points >= kSmallestTabFontSize; points -= 0.5)
        if ((widestTabName(points) + 2 * kTabPadding) * count <= rowWidth) return points;
    return kTabFontSize;
}

QSizeF BrushSelectionView::thumbnailSize(QSizeF viewport) {
    // A viewport of 404 by 300 gives (404 - 20) / 3 = 128 by 150 - 10 = 140. The lower limit of 1
    // keeps the size positive while the viewport has no real size yet.
    return {std::max(1.0, (viewport.width() - 2 * kBrushSpacing) / 3), std::max(1.0, viewport.height() / 2 - kBrushSpacing)};
}

void BrushSelectionView::setup() {
    View::setup();
    setObjectName("BrushSelectionView");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 0);
    column->setSpacing(0);

    collectionViewNames = new FlowGrid(this);
    collectionViewNames->setObjectName("collectionViewNames");
    collectionViewNames->setAccessibleName("Brush categories");
    collectionViewNames->setFixedHeight(kTabRowHeight);
    column->addWidget(collectionViewNames);

    collectionViewBrushes = new FlowGrid(this);
    collectionViewBrushes->setObjectName("collectionViewBrushes");
    collectionViewBrushes->setAccessibleName("Brushes");
    column->addWidget(collectionViewBrushes, 1);

    auto* line = new QFrame(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QString("background: %1;").arg(palette::systemGray6().name()));
    column->addSpacing(6);
    column->addWidget(line);

    takeSection(new SizeOpacitySection(this));
    column->addWidget(section);

    // Tabs: as wide as tabWidth says, half the row's height, in one line that scrolls sideways.
    collectionViewNames->setDataSource({
        [] { return int(kAllBrushCategories.size()); },
        [this](int row, QWidget* parent) { return makeTab(row, parent); },
        [this](QSizeF size) {
            // The width is worked out at the same point size that makeTab uses for the label, so
            // the two must keep calling tabPoints with the same row width. At a height of 64 the
            // tab is 32 high with 16 above and below, which leaves room for one line only.
            const double width = tabWidth(size.width(), widestTabName(tabPoints(size.width())));
            FlowLayoutParameters layout{FlowDirection::horizontal, {width, size.height() / 2}, 0, 0, {}};
            layout.insets = QMarginsF(0, size.height() / 4, 0, size.height() / 4);
            return layout;
        },
        [this](int row) { selectCategory(row); },
    });
    // Thumbnails: three whole columns in sight, two to a column, scrolling sideways.
    collectionViewBrushes->setDataSource({
        [this] { return int(shownEntries().size()); },
        [this](int row, QWidget* parent) { return makeThumbnail(row, parent); },
        [](QSizeF size) { return FlowLayoutParameters{FlowDirection::horizontal, thumbnailSize(size), kBrushSpacing, kBrushSpacing, {}}; },
        [this](int row) { selectBrush(row); },
    });
    // Both rows scroll sideways: their ends fade where more lies beyond, the brushes' with a
    // chevron.
    collectionViewNames->setEdgeFade(Qt::white);
    collectionViewBrushes->setEdgeFade(Qt::white, true);
    // The tabs depend on the viewport's width, and its resize events go to the viewport and not to
    // this view, hence the filter.
    collectionViewNames->viewport()->installEventFilter(this);
}

// The comparison with shownTabPoints_ skips the reload while the size of the names stays the same;
// makeTab then records the new size, so the next resize at that size does nothing. The reload is
// queued to run after the grid has finished handling the resize. The event itself is passed on.
bool BrushSelectionView::eventFilter(QObject* watched, QEvent* event) {
    // A new width may take the names to another size: the tabs are made again at it.
    if (watched == collectionViewNames->viewport() && event->type() == QEvent::Resize &&
        tabPoints(collectionViewNames->viewport()->width()) != shownTabPoints_)
        QMetaObject::invokeMethod(collectionViewNames, &inkvale::FlowGrid::reloadData, Qt::QueuedConnection);
    return View::eventFilter(watched, event);
}

// One object serves both: the view reports brushes to it, the section reports size and opacity.
void BrushSelectionView::setDelegate(BrushSelectionDelegate* delegate) {
    delegate_ = delegate;
    section->delegate = delegate;
}

const BrushDetailList& BrushSelectionView::shownEntries() const {
    // The empty list is static because a reference is returned; a category that the catalogue
    // lacks then shows no thumbnails.
    static const BrushDetailList none;
    const auto found = brushCatalog().find(currenSelCategory);
    return found == brushCatalog().end() ? none : found->second;
}

QAbstractButton* BrushSelectionView::makeTab(int row, QWidget* parent) {
    auto* cell = new NamesCollectionViewCell(parent);
    const BrushCategories category = kAllBrushCategories[size_t(row)];
    // The length is passed along, so the raw value need not end in a null character.
    const QString text = QString::fromUtf8(rawValue(category).data(), qsizetype(rawValue(category).size()));
    cell->lblBrushName->setText(text);
    cell->setObjectName(text);
    cell->setAccessibleName(text);
    cell->setToolTip(text + " brushes");
    const bool chosen = category == currenSelCategory;
    const double size = tabPoints(collectionViewNames->viewport()->width());  // the label's own point size
    shownTabPoints_ = size;
    if (auto font = fontNamed(chosen ? "SourceSansPro-Bold" : "SourceSansPro-Regular", size)) {
        setFontPoints(*font, size);
        cell->lblBrushName->setFont(*font);
    }
    QPalette colours = cell->lblBrushName->palette();
    colours.setColor(QPalette::WindowText, chosen ? palette::accent() : palette::mutedGrey());
    cell->lblBrushName->setPalette(colours);
    return cell;
}

QAbstractButton* BrushSelectionView::makeThumbnail(int row, QWidget* parent) {
    auto* cell = new BrushesCollectionViewCell(parent);
    const auto& entry = shownEntries()[size_t(row)];
    const QString name = QString::fromStdString(entry->name);
    cell->setObjectName(name);
    cell->setAccessibleName(name);
    cell->setToolTip(name);
    // Compared by name and not by pointer, so the outline also appears when the choice holds
    // another object for the same brush.
    const bool chosen = currenSelBrush && currenSelBrush->brushDetail && currenSelBrush->brushDetail->name == entry->name;
    cell->setTemplateImage(QString::fromStdString(entry->brushUrl.path), chosen ? palette::accent() : palette::mutedGrey());
    cell->viewBgSelection->borderWidth = chosen ? 1 : 0;
    cell->viewBgSelection->borderColor = chosen ? palette::accent() : QColor(Qt::transparent);
    return cell;
}

void BrushSelectionView::selectCategory(int row) {
    if (row < 0 || row >= int(kAllBrushCategories.size())) return;
    // The category has to change before the reloads, since the cells and the number of thumbnails
    // are read from it.
    currenSelCategory = kAllBrushCategories[size_t(row)];
    collectionViewNames->reloadData();
    collectionViewBrushes->reloadData();
    collectionViewBrushes->horizontalScrollBar()->setValue(0);  // a category starts at its first brush
    collectionViewNames->selectItem(row, true, FlowGrid::ScrollPosition::visible);  // a partly shown tab comes into view
}

void BrushSelectionView::selectBrush(int row) {
    const BrushDetailList& entries = shownEntries();
    if (row < 0 || row >= int(entries.size())) return;
    const auto& entry = entries[size_t(row)];
    // An existing choice is changed in place, so whoever shares the object sees the new brush at
    // once. A new object is made only when there was none, and the delegate call below is then
    // what hands it out.
    if (currenSelBrush) {
        currenSelBrush->category = currenSelCategory;
        currenSelBrush->brushDetail = entry;
    } else {
        currenSelBrush = std::make_shared<BrushSelectedModel>(currenSelCategory, entry);
    }
    collectionViewBrushes->reloadData();  // the outline follows the choice
    BrushSelectionDelegate* delegate = delegate_.get();
    if (!delegate) return;
    delegate->didSelectWithBrush(currenSelBrush);
    // delegate_ is tested again because the report above may run code that ends the delegate,
    // which the plain pointer would not show.
    if (delegate_ && delegate->respondsToDismisController()) delegate->dismisController();
}

void BrushSelectionView::showChosenBrushTab() {
    if (!currenSelBrush) return;
    const auto position = std::find(kAllBrushCategories.begin(), kAllBrushCategories.end(), currenSelBrush->category);
    if (position == kAllBrushCategories.end()) return;
    const int row = int(position - kAllBrushCategories.begin());
    selectCategory(row);
    // selectCategory has already scrolled just far enough to make the tab visible; this second
    // call moves it to the left edge.
    collectionViewNames->selectItem(row, true, FlowGrid::ScrollPosition::left);
}
