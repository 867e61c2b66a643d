#pragma once
// The brush picker's root view: the category tabs, the selected category's brush
// thumbnails and the size and opacity section.
#include "BrushSelectionDelegate.h"
#include "BrushesCollectionViewCell.h"
#include "NamesCollectionViewCell.h"
#include "SizeOpacitySection.h"
#include "ui/FlowGrid.h"
#include "ui/View.h"

class BrushSelectionView : public inkvale::View, public SizeOpacityOutlets {
    Q_OBJECT
public:
    static constexpr int kTabRowHeight = 64;
    static constexpr double kTabFontSize = 17;  // points
    static constexpr double kSmallestTabFontSize = 14;  // a narrow row takes the names down to this first
    static constexpr double kBrushSpacing = 10;

    using View::View;
    void setup() override;

    // The width of one category tab in a row `rowWidth` wide when the widest name needs
    // `widestName`: all tabs share the row when they fit, else as many as fit and a part of
    // the next, so the row plainly goes on.
    static double tabWidth(double rowWidth, double widestName);

    // The thumbnails' size in a grid of `viewport` size: three whole columns side by side
    // and two rows, kBrushSpacing apart.
    static QSizeF thumbnailSize(QSizeF viewport);

    // Outlets (besides the size and opacity section's).
    inkvale::FlowGrid* collectionViewBrushes = nullptr;
    inkvale::FlowGrid* collectionViewNames = nullptr;

    BrushCategories currenSelCategory = BrushCategories::chalk;
    std::shared_ptr<BrushSelectedModel> currenSelBrush;
    void setDelegate(BrushSelectionDelegate* delegate);
    BrushSelectionDelegate* delegate() const { return delegate_.get(); }

    // Tab selection: shows the category's brushes (the chosen brush stays as it is).
    void selectCategory(int row);
    // Brush selection: the shared choice becomes this entry of the shown category, the
    // delegate is told and, when it answers to it, asked to close the picker.
    void selectBrush(int row);
    // Selects the chosen brush's tab (scrolled to the left) and shows its brushes; with
    // no chosen brush the tab shown stays.
    void showChosenBrushTab();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractButton* makeTab(int row, QWidget* parent);
    QAbstractButton* makeThumbnail(int row, QWidget* parent);
    const BrushDetailList& shownEntries() const;
    // The widest category name at `points` in the tabs' bold face.
    double widestTabName(double points) const;
    // The tabs' point size in a row `rowWidth` wide: the largest from kTabFontSize down to
    // kSmallestTabFontSize at which every tab fits, else kTabFontSize (and the row scrolls).
    double tabPoints(double rowWidth) const;

    inkvale::WeakDelegate<BrushSelectionDelegate> delegate_;
    double shownTabPoints_ = 0;  // the point size the tabs were made at
};
