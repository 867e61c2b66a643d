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
    static constexpr double kBrushSpacing = 10;

    using View::View;
    void setup() override;

    // The width of one category tab in a row `rowWidth` wide when the widest name needs
    // `widestName`: all tabs share the row when they fit, else as many as fit and a part of
    // the next, so the row plainly goes on.
    static double tabWidth(double rowWidth, double widestName);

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

private:
    QAbstractButton* makeTab(int row, QWidget* parent);
    QAbstractButton* makeThumbnail(int row, QWidget* parent);
    const BrushDetailList& shownEntries() const;
    double widestTabName() const;

    inkvale::WeakDelegate<BrushSelectionDelegate> delegate_;
};
