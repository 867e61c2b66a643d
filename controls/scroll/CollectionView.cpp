/*
 * Keeps cells as hidden child widgets and paints them itself as transformed pictures. The layout
 * supplies attributes, paintedCells() projects them, and painting and hit testing share that list,
 * so a tap lands on what is seen. Taps and presses arrive as scroll view signals and end in a
 * selection or highlight and a delegate call. Cells are made on first need and cached until
 * reloadData(), which also reads the item count. An invalidated layout is rebuilt only when its
 * frames are next asked for.
 */
#include "CollectionView.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace inkvale {

// Cells -------------------------------------------------------------------------

CollectionViewCell::CollectionViewCell(QWidget* parent) : QWidget(parent) {}

void CollectionViewCell::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    setNeedsDisplay();
}

void CollectionViewCell::setHighlighted(bool highlighted)
{
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void CollectionViewCell::setNeedsDisplay()
{
    // Set before the signal, so a listener that calls raster() at once gets a fresh picture.
    dirty_ = true;
    emit needsDisplay();
}

QPixmap CollectionViewCell::renderNow(qreal devicePixelRatio)
{
    QPixmap pixmap((QSizeF(size()) * devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    // Draws only the children, without the window background, so the pixmap stays transparent
    // around them. A 100x40 cell at ratio 2 gives 200x80 pixels.
    render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    return pixmap;
}

QPixmap CollectionViewCell::raster(qreal devicePixelRatio)
{
    // The cached picture serves only the size and pixel ratio it was made for.
    if (dirty_ || cache_.devicePixelRatio() != devicePixelRatio || cache_.deviceIndependentSize() != QSizeF(size())) {
        cache_ = renderNow(devicePixelRatio);
        dirty_ = false;
    }
    return cache_;
}

// Flow layout ----------------------------------------------------------------------

void CollectionViewFlowLayout::invalidateLayout()
{
    // Only marks the frames stale, so several invalidations in a row cost one prepare().
    valid_ = false;
    if (collectionView_)
        collectionView_->update();
}

void CollectionViewFlowLayout::prepare()
{
    frames_.clear();
    contentSize_ = QSizeF();
    // Set before the delegate is asked, so a delegate that reads the frames during this call does
    // not start prepare() again.
    valid_ = true;
    CollectionView* view = collectionView_;
    if (!view)
        return;
    CollectionViewDelegate* delegate = view->collectionDelegate();
    const int count = view->numberOfItems();
    // A missing delegate and an empty answer both fall back to the layout's own value; spacing and
    // item size work the same way.
    const QMarginsF inset =
        (delegate ? delegate->insetForSection(*view, *this, 0) : std::nullopt).value_or(sectionInset);
    const double spacing =
        (delegate ? delegate->minimumLineSpacing(*view, *this, 0) : std::nullopt).value_or(minimumLineSpacing);
    const bool horizontal = scrollDirection == ScrollDirection::horizontal;
    // With a leading inset of 125 and 100 wide items spaced 10, the frames start at 125, 235 and
    // 345.
    double along = horizontal ? inset.left() : inset.top();
    double cross = 0;
    for (int i = 0; i < count; ++i) {
        const QSizeF size = (delegate ? delegate->sizeForItem(*view, *this, i) : std::nullopt).value_or(itemSize);
        if (horizontal) {
            frames_.emplace_back(QPointF(along, inset.top()), size);
            along += size.width() + spacing;
            cross = std::max(cross, size.height());
        } else {
            frames_.emplace_back(QPointF(inset.left(), along), size);
            along += size.height() + spacing;
            cross = std::max(cross, size.width());
        }
    }
    // The loop adds spacing after the last item too. For those three items 455 becomes 445, and a
    // trailing inset of 125 makes the content 570 wide.
    if (count > 0)
        along -= spacing;
    contentSize_ = horizontal ? QSizeF(along + inset.right(), cross + inset.top() + inset.bottom())
                              : QSizeF(cross + inset.left() + inset.right(), along + inset.bottom());
    view->setContentSize(contentSize_);
}

// Returns the live list, which the next prepare() clears and refills, so don't keep references
// into it across an invalidation.
const std::vector<QRectF>& CollectionViewFlowLayout::itemFrames()
{
    if (!valid_)
        prepare();
    return frames_;
}

QSizeF CollectionViewFlowLayout::collectionViewContentSize()
{
    itemFrames();
    return contentSize_;
}

LayoutAttributes CollectionViewFlowLayout::layoutAttributesForItem(int index)
{
    LayoutAttributes attributes;
    attributes.index = index;
    const auto& frames = itemFrames();
    // An index out of range is not an error; it keeps the default frame.
    if (index >= 0 && index < int(frames.size()))
        attributes.frame = frames[size_t(index)];
    return attributes;
}

std::vector<LayoutAttributes> CollectionViewFlowLayout::layoutAttributesForElementsInRect(const QRectF& rect)
{
    std::vector<LayoutAttributes> result;
    const auto& frames = itemFrames();
    for (int i = 0; i < int(frames.size()); ++i) {
        // Tests the flat frame, but fetches attributes through the virtual call, so a subclass's
        // changes are included.
        if (frames[size_t(i)].intersects(rect))
            result.push_back(layoutAttributesForItem(i));
    }
    return result;
}

// Flat frames don't depend on the scroll position, so scrolling leaves them valid.
bool CollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(const QRectF&) { return false; }

QPointF CollectionViewFlowLayout::targetContentOffset(QPointF proposed, QPointF) { return proposed; }

// The view -----------------------------------------------------------------------------

CollectionView::CollectionView(std::unique_ptr<CollectionViewFlowLayout> layout, QWidget* parent)
    : ScrollView(parent), layout_(std::move(layout))
{
    layout_->collectionView_ = this;
    connect(this, &ScrollView::tapped, this, [this](QPointF location) {
        const auto index = indexForItemAt(location);
        if (!index)
            return;
        // Selected before the delegate is told, so the delegate sees the new state. A tap that
        // hits no cell keeps the old selection.
        selectItem(*index);
        if (collectionDelegate_)
            collectionDelegate_->didSelectItem(*this, *index);
    });
    connect(this, &ScrollView::pressed, this, [this](QPointF location) {
        // Remembered so that the release clears the same cell, wherever the pointer is by then.
        highlighted_ = indexForItemAt(location);
        if (!highlighted_)
            return;
        if (auto* cell = cellForItem(*highlighted_))
            cell->setHighlighted(true);
        if (collectionDelegate_)
            collectionDelegate_->didHighlightItem(*this, *highlighted_);
    });
    connect(this, &ScrollView::released, this, [this] {
        if (!highlighted_)
            return;
        const int index = *highlighted_;
        highlighted_.reset();
        if (auto* cell = cellForItem(index))
            cell->setHighlighted(false);
        if (collectionDelegate_)
            collectionDelegate_->didUnhighlightItem(*this, index);
    });
}

CollectionView::~CollectionView()
{
    collectionDelegate_ = nullptr;
    // The base destructor runs after this one, so it must not find a delegate to call.
    setDelegate(nullptr);
    layout_->collectionView_ = nullptr;
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource)
{
    dataSource_ = std::move(dataSource);
}

// The scroll view base keeps its own pointer for scroll messages, so both are set together.
// Neither owns the delegate, which must be detached before it is destroyed.
void CollectionView::setCollectionDelegate(CollectionViewDelegate* delegate)
{
    collectionDelegate_ = delegate;
    setDelegate(delegate);
}

void CollectionView::reloadData()
{
    // Destroys the cells, so pointers from cellForItem() are no longer valid.
    cells_.clear();
    highlighted_.reset();
    const auto source = dataSource_.lock();
    // A source that is gone or reports a negative count gives an empty view.
    itemCount_ = source ? std::max(0, source->numberOfItemsInSection(*this, 0)) : 0;
    // A selection that still fits is kept, and its new cell takes it on when created; one past the
    // end is dropped.
    if (selected_ && *selected_ >= itemCount_)
        selected_.reset();
    layout_->invalidateLayout();
    update();
}

CollectionViewCell* CollectionView::cellForItem(int index)
{
    if (index < 0 || index >= itemCount_)
        return nullptr;
    auto found = cells_.find(index);
    if (found != cells_.end())
        return found->second.get();
    const auto source = dataSource_.lock();
    if (!source)
        return nullptr;
    std::unique_ptr<CollectionViewCell> cell = source->cellForItem(*this, index);
    if (!cell)
        return nullptr;
    // The map owns the cell although the view is its Qt parent. The map is destroyed before Qt
    // deletes remaining children, and a deleted cell leaves its parent's list, so it is freed
    // once.
    cell->setParent(this);
    cell->hide();
    // Done before the signal is connected, so setting the first state does not itself request a
    // repaint while the view is painting.
    cell->setSelected(selected_ == index);
    connect(cell.get(), &CollectionViewCell::needsDisplay, this, qOverload<>(&QWidget::update));
    return cells_.emplace(index, std::move(cell)).first->second.get();
}

// An index out of range counts as no selection and clears the current one. The delegate is not
// told here; the tap handler does that.
void CollectionView::selectItem(std::optional<int> index)
{
    if (index && (*index < 0 || *index >= itemCount_))
        index.reset();
    if (selected_ == index)
        return;
    if (selected_) {
        // Looks only among existing cells: one not made yet reads selected_ when created, so there
        // is nothing to undo.
        if (auto found = cells_.find(*selected_); found != cells_.end())
            found->second->setSelected(false);
    }
    selected_ = index;
    if (selected_) {
        if (auto* cell = cellForItem(*selected_))
            cell->setSelected(true);
    }
}

// Asking for the frames lays them out if stale, so this works straight after a reload. A bad index
// leaves the scroll where it is.
void CollectionView::scrollToItemCentered(int index, bool animated)
{
    const auto& frames = layout_->itemFrames();
    if (index < 0 || index >= int(frames.size()))
        return;
    const QPointF center = frames[size_t(index)].center();
    QPointF offset = contentOffset();
    if (layout_->scrollDirection == ScrollDirection::horizontal)
        offset.setX(center.x() - width() / 2.0);
    else
        offset.setY(center.y() - height() / 2.0);
    setContentOffset(offset, animated);
}

void CollectionView::setSublayerTransform(const QMatrix4x4& transform)
{
    sublayerTransform_ = transform;
    update();
}

void CollectionView::setMask(std::unique_ptr<GradientMaskLayer> mask)
{
    mask_ = std::move(mask);
    update();
}

void CollectionView::didScroll()
{
    // Invalidates before the base class handles the scroll, so code it calls gets fresh frames.
    if (layout_->shouldInvalidateLayoutForBoundsChange(bounds()))
        layout_->invalidateLayout();
    ScrollView::didScroll();
}

// Delegates may derive sizes and insets from the view's size, so a resize makes the frames stale.
void CollectionView::layoutSubviews() { layout_->invalidateLayout(); }

// Maps points measured from the cell's centre to view coordinates. Read from the last step back:
// the cell's own transform, its place relative to the view's middle, the shared perspective, then
// the shift to the middle. Perspective therefore converges on the view's middle and not on each
// cell. A cell centred at 285 with offset 25 in a 300 wide view sits at 110.
QTransform CollectionView::cellTransform(const LayoutAttributes& attributes) const
{
    const QPointF middle(width() / 2.0, height() / 2.0);
    const QPointF cellCenter = attributes.center() - contentOffset() - middle;
    QMatrix4x4 m;
    m.translate(float(middle.x()), float(middle.y()));
    m *= sublayerTransform_;
    m.translate(float(cellCenter.x()), float(cellCenter.y()));
    m *= attributes.transform3D;
    // Cells are flat (z = 0): keep the x, y and w rows against the u, v and 1 columns.
    return QTransform(m(0, 0), m(1, 0), m(3, 0), m(0, 1), m(1, 1), m(3, 1), m(0, 3), m(1, 3), m(3, 3));
}

std::vector<CollectionView::PaintedCell> CollectionView::paintedCells()
{
    std::vector<LayoutAttributes> attributes = layout_->layoutAttributesForElementsInRect(bounds());
    // Stable, so cells with equal zIndex keep the layout's order and overlaps don't flicker.
    std::stable_sort(attributes.begin(), attributes.end(),
                     [](const LayoutAttributes& a, const LayoutAttributes& b) { return a.zIndex < b.zIndex; });
    std::vector<PaintedCell> result;
    for (const LayoutAttributes& a : attributes) {
        if (a.alpha <= 0 || a.frame.isEmpty())
            continue;
        const QTransform transform = cellTransform(a);
        // Cells are single-sided: one turned to show its back is not drawn.
        const QSizeF size = a.frame.size();
        const QPolygonF quad = transform.map(QPolygonF(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size)));
        // Sums to twice the signed area: 8000 for an unturned 100x40 cell, the negative of that if
        // mirrored and 0 if edge-on. The polygon repeats its first corner, which adds nothing.
        double area = 0;
        for (int i = 0; i < quad.size(); ++i) {
            const QPointF& p = quad[i];
            const QPointF& q = quad[(i + 1) % quad.size()];
            area += p.x() * q.y() - q.x() * p.y();
        }
        if (area <= 0)
            continue;
        result.push_back({a.index, transform, size});
    }
    return result;
}

std::optional<int> CollectionView::indexForItemAt(QPointF contentPoint)
{
    const QPointF viewPoint = contentPoint - contentOffset();
    const auto cells = paintedCells();
    // Goes backwards because later cells are painted on top, so the topmost one gets the hit.
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        bool invertible = false;
        const QTransform inverse = it->transform.inverted(&invertible);
        if (!invertible)
            continue;
        // Undoing the projection lets a plain rectangle test work for turned cells too.
        const QPointF local = inverse.map(viewPoint);
        if (QRectF(QPointF(-it->size.width() / 2, -it->size.height() / 2), it->size).contains(local))
            return it->index;
    }
    return std::nullopt;
}

void CollectionView::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    // Cells are collected on a separate image so that the mask can erase them without touching
    // what lies behind on the widget.
    QImage layer((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        for (const PaintedCell& painted : paintedCells()) {
            CollectionViewCell* cell = cellForItem(painted.index);
            if (!cell)
                continue;
            const QSize cellSize = painted.size.toSize();
            // The cell takes its size from the layout, rounded to whole units; the picture is then
            // drawn into the unrounded size.
            if (cell->size() != cellSize) {
                cell->resize(cellSize);
                cell->setNeedsDisplay();
            }
            const LayoutAttributes attributes = layout_->layoutAttributesForItem(painted.index);
            painter.setTransform(painted.transform);
            painter.setOpacity(attributes.alpha);
            painter.drawPixmap(QRectF(QPointF(-painted.size.width() / 2, -painted.size.height() / 2), painted.size),
                               cell->raster(dpr), QRectF());
        }
        if (mask_ && !mask_->frame.isEmpty()) {
            // Moves the mask from content to view coordinates. A mask whose frame is not moved
            // along would scroll away with the items.
            const QRectF frame = mask_->frame.translated(-contentOffset());
            const QPointF start(frame.left() + mask_->startPoint.x() * frame.width(),
                                frame.top() + mask_->startPoint.y() * frame.height());
            const QPointF end(frame.left() + mask_->endPoint.x() * frame.width(),
                              frame.top() + mask_->endPoint.y() * frame.height());
            QLinearGradient gradient(start, end);
            // Colours and locations are paired up to the shorter list. The clamp is needed because
            // Qt ignores gradient stops outside 0 to 1.
            for (size_t i = 0; i < mask_->colors.size() && i < mask_->locations.size(); ++i)
                gradient.setColorAt(std::clamp(mask_->locations[i], 0.0, 1.0), mask_->colors[i]);
            painter.resetTransform();
            painter.setOpacity(1);
            // Keeps what is already drawn in proportion to the new alpha: an opaque gradient
            // colour leaves a cell as it is, a transparent one removes it.
            painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            // Outside its frame a mask hides everything.
            painter.setClipRegion(QRegion(rect()) - QRegion(frame.toAlignedRect()));
            painter.fillRect(QRectF(rect()), QColor(0, 0, 0, 0));
            painter.setClipping(false);
            painter.fillRect(frame, gradient);
        }
    }
    // The block above ends the layer's painter first, so the image is finished before it is copied
    // to the widget.
    QPainter(this).drawImage(0, 0, layer);
}

} // namespace inkvale
