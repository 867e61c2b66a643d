#pragma once
// A one-section collection view: items laid out in a row or column by a flow layout,
// drawn from rasterised cells with each cell's 3D transform and alpha, under an
// optional perspective and an optional gradient mask. A tap selects the item under
// the finger and tells the delegate.
//
// Index of this file: cells, data source and delegate, layout attributes, flow layout,
// the view.

#include "scroll/ScrollView.h"

#include <QColor>
#include <QMatrix4x4>
#include <QPixmap>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace inkvale {

class CollectionView;
class CollectionViewFlowLayout;

// -- Cells ------------------------------------------------------------------------

// A cell is a widget that is never shown itself: the collection view paints a
// raster of it, made again only after setNeedsDisplay().
class CollectionViewCell : public QWidget {
    Q_OBJECT
public:
    explicit CollectionViewCell(QWidget* parent = nullptr);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);

    // The cell's picture at the given pixel ratio (cached until setNeedsDisplay()).
    virtual QPixmap raster(qreal devicePixelRatio);
    void setNeedsDisplay();

signals:
    void needsDisplay();

protected:
    QPixmap renderNow(qreal devicePixelRatio);

private:
    bool selected_ = false;
    bool highlighted_ = false;
    QPixmap cache_;
    bool dirty_ = true;
};

// -- Data source and delegate -----------------------------------------------------

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfItemsInSection(CollectionView& collectionView, int section) = 0;
    // A new cell for the item; the collection view owns it and keeps it until a reload.
    virtual std::unique_ptr<CollectionViewCell> cellForItem(CollectionView& collectionView, int index) = 0;
};

// Every message has a default that does nothing; the optional answers return nothing
// unless a delegate overrides them, and the layout then uses its own values.
class CollectionViewDelegate : public ScrollViewDelegate {
public:
    virtual void didSelectItem(CollectionView&, int /*index*/) {}
    virtual void didHighlightItem(CollectionView&, int /*index*/) {}
    virtual void didUnhighlightItem(CollectionView&, int /*index*/) {}
    virtual std::optional<QSizeF> sizeForItem(CollectionView&, CollectionViewFlowLayout&, int /*index*/)
    {
        return std::nullopt;
    }
    virtual std::optional<QMarginsF> insetForSection(CollectionView&, CollectionViewFlowLayout&, int /*section*/)
    {
        return std::nullopt;
    }
    virtual std::optional<double> minimumLineSpacing(CollectionView&, CollectionViewFlowLayout&, int /*section*/)
    {
        return std::nullopt;
    }
    virtual std::optional<double> minimumInteritemSpacing(CollectionView&, CollectionViewFlowLayout&,
                                                          int /*section*/)
    {
        return std::nullopt;
    }
};

// -- Layout attributes and flow layout ----------------------------------------------

struct LayoutAttributes {
    int index = 0;
    QRectF frame;          // content coordinates, before the transform
    QMatrix4x4 transform3D; // about the cell's centre
    double alpha = 1;
    int zIndex = 0;
    QPointF center() const { return frame.center(); }
};

enum class ScrollDirection { vertical = 0, horizontal = 1 };

class CollectionViewFlowLayout {
public:
    virtual ~CollectionViewFlowLayout() = default;

    ScrollDirection scrollDirection = ScrollDirection::vertical;
    QMarginsF sectionInset;
    double minimumLineSpacing = 10;
    double minimumInteritemSpacing = 10;
    QSizeF itemSize{50, 50};

    CollectionView* collectionView() const { return collectionView_; }
    // Item frames are recomputed on the next query.
    void invalidateLayout();
    // Frames of the items of section 0, laid out along the scroll direction.
    const std::vector<QRectF>& itemFrames();
    QSizeF collectionViewContentSize();

    virtual LayoutAttributes layoutAttributesForItem(int index);
    virtual std::vector<LayoutAttributes> layoutAttributesForElementsInRect(const QRectF& rect);
    virtual bool shouldInvalidateLayoutForBoundsChange(const QRectF& newBounds);
    virtual QPointF targetContentOffset(QPointF proposed, QPointF velocity);

private:
    friend class CollectionView;
    void prepare();
    CollectionView* collectionView_ = nullptr;
    bool valid_ = false;
    std::vector<QRectF> frames_;
    QSizeF contentSize_;
};

// A gradient mask over the visible area: where it is clear the content fades out.
struct GradientMaskLayer {
    QRectF frame;
    std::vector<QColor> colors;
    std::vector<double> locations;
    QPointF startPoint{0.5, 0};
    QPointF endPoint{0.5, 1};
};

// -- The view -------------------------------------------------------------------------

class CollectionView : public ScrollView {
    Q_OBJECT
public:
    explicit CollectionView(std::unique_ptr<CollectionViewFlowLayout> layout, QWidget* parent = nullptr);
    ~CollectionView() override;

    CollectionViewFlowLayout& collectionViewLayout() const { return *layout_; }

    std::weak_ptr<CollectionViewDataSource> dataSource() const { return dataSource_; }
    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
    // Non-owning; cleared by the owner before it goes away.
    CollectionViewDelegate* collectionDelegate() const { return collectionDelegate_; }
    void setCollectionDelegate(CollectionViewDelegate* delegate);

    int numberOfItems() const { return itemCount_; }
    void reloadData();
    // The cell of an item (made through the data source on first use).
    CollectionViewCell* cellForItem(int index);

    std::optional<int> selectedItem() const { return selected_; }
    // Selects without scrolling and without telling the delegate.
    void selectItem(std::optional<int> index);
    // Scrolls so the item's centre is in the middle along the scroll direction.
    void scrollToItemCentered(int index, bool animated);
    // The item drawn at a point in content coordinates (transforms and alpha respected).
    std::optional<int> indexForItemAt(QPointF contentPoint);

    // Perspective and mask, applied when painting.
    QMatrix4x4 sublayerTransform() const { return sublayerTransform_; }
    void setSublayerTransform(const QMatrix4x4& transform);
    GradientMaskLayer* mask() const { return mask_.get(); }
    void setMask(std::unique_ptr<GradientMaskLayer> mask);

    // The 2D projective map from a cell's own coordinates (origin at its centre) to
    // this view's coordinates, for the given attributes.
    QTransform cellTransform(const LayoutAttributes& attributes) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void didScroll() override;
    void layoutSubviews() override;

private:
    struct PaintedCell {
        int index;
        QTransform transform;
        QSizeF size;
    };
    std::vector<PaintedCell> paintedCells();

    std::unique_ptr<CollectionViewFlowLayout> layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    CollectionViewDelegate* collectionDelegate_ = nullptr;
    int itemCount_ = 0;
    std::map<int, std::unique_ptr<CollectionViewCell>> cells_;
    std::optional<int> selected_;
    std::optional<int> highlighted_;
    QMatrix4x4 sublayerTransform_;
    std::unique_ptr<GradientMaskLayer> mask_;
};

} // namespace inkvale
