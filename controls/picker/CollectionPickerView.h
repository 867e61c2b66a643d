#pragma once
// A wheel-style picker over a collection view: the items sit in one row (or column),
// the selected one in the middle; a released scroll snaps the nearest item to the
// middle and selects it. Unless flat, the items are drawn on a cylinder seen in
// perspective, fading out towards the edges through a gradient mask.
//
// The caller supplies items through `dataSource` and hears of every selection (tap,
// snap, reload, layout) through `delegate`'s didSelectItem.

#include "base/LayoutView.h"
#include "scroll/CollectionView.h"

#include <QFont>
#include <QLabel>
#include <QVariantAnimation>

#include <memory>
#include <numbers>

namespace inkvale {

class CollectionPickerView;

class CollectionPickerViewFlowLayout : public CollectionViewFlowLayout {
public:
    CollectionPickerViewFlowLayout();

    double maxAngle = std::numbers::pi / 2;
    bool isFlat = true;
    bool snapToCenter = true;
    QPointF mostRecentOffset;

    LayoutAttributes layoutAttributesForItem(int index) override;
    std::vector<LayoutAttributes> layoutAttributesForElementsInRect(const QRectF& rect) override;
    bool shouldInvalidateLayoutForBoundsChange(const QRectF& newBounds) override;
    QPointF targetContentOffset(QPointF proposed, QPointF velocity) override;
};

class CollectionPickerViewCell : public CollectionViewCell {
    Q_OBJECT
public:
    explicit CollectionPickerViewCell(QWidget* parent = nullptr);
    explicit CollectionPickerViewCell(const QRect& frame, QWidget* parent = nullptr);

    static constexpr int kFadeMilliseconds = 150;

    QLabel* label() const { return label_; }
    QLabel* imageView() const { return imageView_; }
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QFont highlightedFont() const { return highlightedFont_; }
    void setHighlightedFont(const QFont& font);

    // Switches the label's font with a short cross-fade.
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    QPixmap raster(qreal devicePixelRatio) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setup();
    void applyLabelState();

    QLabel* label_ = nullptr;
    QLabel* imageView_ = nullptr;
    QFont font_;
    QFont highlightedFont_;
    QRect autoLabelFrame_;
    QPixmap fadeFrom_;
    QVariantAnimation* fade_ = nullptr;
};

// The collection view's delegate: answers the picker's own messages and passes the
// rest on to the caller's delegate. Only the picker makes one.
class CollectionPickerViewForwardDelegate final : public CollectionViewDelegate {
public:
    std::weak_ptr<CollectionViewDelegate> delegate;

    void scrollViewDidScroll(ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ScrollView& scrollView) override;
    void didSelectItem(CollectionView& collectionView, int index) override;
    void didHighlightItem(CollectionView& collectionView, int index) override;
    void didUnhighlightItem(CollectionView& collectionView, int index) override;
    std::optional<QSizeF> sizeForItem(CollectionView&, CollectionViewFlowLayout&, int index) override;
    std::optional<QMarginsF> insetForSection(CollectionView&, CollectionViewFlowLayout&, int section) override;
    std::optional<double> minimumLineSpacing(CollectionView&, CollectionViewFlowLayout&, int section) override;
    std::optional<double> minimumInteritemSpacing(CollectionView&, CollectionViewFlowLayout&, int section) override;

private:
    friend class CollectionPickerView;
    explicit CollectionPickerViewForwardDelegate(CollectionPickerView* picker) : _picker(picker) {}
    CollectionPickerView* _picker;
};

class CollectionPickerView : public LayoutView {
    Q_OBJECT
public:
    explicit CollectionPickerView(QWidget* parent = nullptr);
    explicit CollectionPickerView(const QRect& frame, QWidget* parent = nullptr);
    ~CollectionPickerView() override;

    static constexpr double kDefaultCellSpacing = 10;
    static constexpr double kDefaultCellSize = 100;
    static constexpr double kDefaultViewDepth = 2000;

    CollectionView* collectionView() const { return collectionView_; }
    CollectionPickerViewFlowLayout& collectionViewLayout() const { return *layout_; }

    double cellSpacing = kDefaultCellSpacing;
    double cellSize = kDefaultCellSize;
    bool selectCenter = true;

    bool isFlat() const { return isFlat_; }
    void setIsFlat(bool flat);
    bool isHorizontal() const { return isHorizontal_; }
    void setIsHorizontal(bool horizontal);
    double viewDepth() const { return viewDepth_; }
    void setViewDepth(double depth);
    bool maskDisabled() const { return maskDisabled_; }
    void setMaskDisabled(bool disabled);
    int selectedIndex() const { return selectedIndex_; }

    std::weak_ptr<CollectionViewDataSource> dataSource() const { return dataSource_; }
    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
    std::weak_ptr<CollectionViewDelegate> delegate() const { return _forwardDelegate->delegate; }
    void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);

    // Selects the item, scrolls it to the middle and tells the caller's delegate.
    void selectItem(int index, bool animated);
    void reloadData();
    // Length (along the axis) of an item and the offset that centres it.
    QSizeF sizeForItem(int index) const;
    double centeredOffset(int index) const;
    // Selects the item nearest the middle (used when a scroll comes to rest).
    void snap();

    QSize sizeHint() const override;

protected:
    void layoutSubviews() override;

private:
    friend class CollectionPickerViewForwardDelegate;
    void setup();
    void selectItem(int index, bool animated, bool scroll);
    void applyDirection();
    void rebuildMask();
    double alongAxis(QPointF point) const { return isHorizontal_ ? point.x() : point.y(); }

    CollectionPickerViewFlowLayout* layout_ = nullptr; // owned by the collection view
    CollectionView* collectionView_ = nullptr;
    bool isFlat_ = false;
    bool isHorizontal_ = true;
    double viewDepth_ = kDefaultViewDepth;
    bool maskDisabled_ = false;
    int selectedIndex_ = 0;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::unique_ptr<CollectionPickerViewForwardDelegate> _forwardDelegate;
};

} // namespace inkvale
