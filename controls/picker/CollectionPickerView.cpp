/*
 * Runs a wheel picker by driving a collection view through its own flow layout and a forwarding
 * delegate. Each scroll step makes the layout stale, so cells turn as they move, and makes the
 * delegate carry the mask along. When a scroll comes to rest the delegate calls snap(); snaps,
 * taps, reloads and layout passes then end in the private selectItem(), which marks the cell,
 * scrolls and tells the caller. Frames are cached by the layout while centred offsets are worked
 * out from cellSize and cellSpacing on each call, so call reloadData() after changing either
 * field.
 */
#include "CollectionPickerView.h"

#include "picker/PickerGeometry.h"

#include <QApplication>
#include <QPainter>

#include <cmath>

namespace inkvale {

// Flow layout -------------------------------------------------------------------------

CollectionPickerViewFlowLayout::CollectionPickerViewFlowLayout()
{
    // Only a fallback: prepare() asks the delegate first, and the picker's delegate answers with
    // its own inset and spacing.
    sectionInset = QMarginsF();
    minimumLineSpacing = 0;
}

// The frame stays the flat one; the cylinder shows only in transform3D and alpha, so content size
// and centring offsets are the same in both modes. A layout without a view has no visible area to
// measure from and stays flat.
LayoutAttributes CollectionPickerViewFlowLayout::layoutAttributesForItem(int index)
{
    LayoutAttributes attributes = CollectionViewFlowLayout::layoutAttributesForItem(index);
    CollectionView* view = collectionView();
    if (isFlat || !view)
        return attributes;
    const bool horizontal = scrollDirection == ScrollDirection::horizontal;
    const QRectF visible = view->bounds();
    const double middle = horizontal ? visible.center().x() : visible.center().y();
    // Signed distance from the visible middle. With 25 to 325 visible, the middle is 175, so an
    // item centred at 285 has c = 110; the radius is 150 and the default maxAngle gives 110 / 150,
    // about 0.73 radians.
    const double c = (horizontal ? attributes.center().x() : attributes.center().y()) - middle;
    const double radius = (horizontal ? visible.width() : visible.height()) / 2;
    const double angle = cylinderAngle(c, radius, maxAngle);
    attributes.transform3D = cylinderTransform(c, radius, angle, horizontal);
    // paintedCells() skips cells with alpha 0, so a cell turned past maxAngle is neither drawn nor
    // hit by a tap.
    attributes.alpha = cylinderCellVisible(angle, maxAngle) ? 1 : 0;
    return attributes;
}

std::vector<LayoutAttributes> CollectionPickerViewFlowLayout::layoutAttributesForElementsInRect(const QRectF& rect)
{
    if (isFlat)
        return CollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
    // Flat frames can't tell which cells show on the cylinder. In a 300 wide view a 100 wide cell
    // centred 210 from the middle misses the visible rect, yet its angle is 1.4, below the default
    // limit, and it is drawn near the edge. So each item is returned and alpha decides.
    std::vector<LayoutAttributes> all;
    const int count = int(itemFrames().size());
    for (int i = 0; i < count; ++i)
        all.push_back(layoutAttributesForItem(i));
    return all;
}

// Angles depend on the scroll position, so didScroll() has to invalidate on each step, which also
// asks for the repaint.
bool CollectionPickerViewFlowLayout::shouldInvalidateLayoutForBoundsChange(const QRectF&) { return true; }

// The base returns the proposed offset unchanged, so a released scroll coasts freely; moving to an
// item waits for snap().
QPointF CollectionPickerViewFlowLayout::targetContentOffset(QPointF proposed, QPointF velocity)
{
    const QPointF target = CollectionViewFlowLayout::targetContentOffset(proposed, velocity);
    mostRecentOffset = target;
    return target;
}

// Cell -----------------------------------------------------------------------------------

CollectionPickerViewCell::CollectionPickerViewCell(QWidget* parent) : CollectionViewCell(parent) { setup(); }

CollectionPickerViewCell::CollectionPickerViewCell(const QRect& frame, QWidget* parent) : CollectionViewCell(parent)
{
    // setup() takes the label's frame from rect(), so the size has to be set first.
    setGeometry(frame);
    setup();
}

void CollectionPickerViewCell::setup()
{
    font_ = QApplication::font();
    highlightedFont_ = QApplication::font();
    label_ = new QLabel(this);
    label_->setGeometry(rect());
    // Remembers the frame the cell itself gave the label; resizeEvent() compares against it to
    // tell whether the caller has resized the label since.
    autoLabelFrame_ = label_->geometry();
    label_->setAlignment(Qt::AlignCenter);
    label_->setAttribute(Qt::WA_TranslucentBackground);
    label_->setFont(font_);
    label_->setWordWrap(false);
    label_->setTextFormat(Qt::PlainText);
    imageView_ = new QLabel(this);
    imageView_->setAlignment(Qt::AlignCenter);
    imageView_->setAttribute(Qt::WA_TranslucentBackground);
    fade_ = new QVariantAnimation(this);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->setDuration(kFadeMilliseconds);
    // Each fade step marks the cell dirty and signals the collection view, which repaints and
    // calls raster() for the next blend. The cell is hidden and can't repaint itself.
    connect(fade_, &QVariantAnimation::valueChanged, this, [this] { setNeedsDisplay(); });
    connect(fade_, &QVariantAnimation::finished, this, [this] {
        fadeFrom_ = QPixmap();
        setNeedsDisplay();
    });
    applyLabelState();
}

void CollectionPickerViewCell::resizeEvent(QResizeEvent* event)
{
    CollectionViewCell::resizeEvent(event);
    imageView_->setGeometry(rect());
    // The label fills the cell, or stays centred at its own size once the caller sized it.
    QRect labelFrame = label_->geometry();
    // A label still at its automatic frame grows with the cell, say from 100x40 to 120x40; one the
    // caller set to 60x20 keeps that size.
    if (labelFrame == autoLabelFrame_)
        labelFrame = rect();
    labelFrame.moveCenter(rect().center());
    label_->setGeometry(labelFrame);
    // A label as large as the cell counts as filling it, so it follows later resizes even if the
    // caller chose that size.
    if (labelFrame.size() == size())
        autoLabelFrame_ = labelFrame;
}

void CollectionPickerViewCell::setFont(const QFont& font)
{
    font_ = font;
    applyLabelState();
}

void CollectionPickerViewCell::setHighlightedFont(const QFont& font)
{
    highlightedFont_ = font;
    applyLabelState();
}

// Selection alone changes the font, while selection or highlight changes the colour. It reads the
// state from the base class, so setters call it after the base has stored the new value.
void CollectionPickerViewCell::applyLabelState()
{
    label_->setFont(isSelected() ? highlightedFont_ : font_);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, isSelected() || isHighlighted() ? QColor(Qt::black) : QColor(Qt::gray));
    label_->setPalette(palette);
    setNeedsDisplay();
}

void CollectionPickerViewCell::setSelected(bool selected)
{
    // Without this return, setting the same state again would restart the fade.
    if (selected == isSelected())
        return;
    // The old look must be rendered before the state and font change. renderNow() draws the label
    // directly, so a snapshot taken during a running fade holds the full old state and not a
    // blend. A cell without a size has nothing to render.
    if (!size().isEmpty())
        fadeFrom_ = renderNow(devicePixelRatioF());
    CollectionViewCell::setSelected(selected);
    applyLabelState();
    // Stopping a fade midway does not emit finished, so the snapshot just taken is kept for the
    // new run.
    fade_->stop();
    fade_->start();
}

void CollectionPickerViewCell::setHighlighted(bool highlighted)
{
    CollectionViewCell::setHighlighted(highlighted);
    applyLabelState();
}

// Blends on a fresh pixmap, leaving the base class's cached picture unmixed. At t = 0.25 the old
// look is drawn at 0.75 opacity and the new one over it at 0.25.
QPixmap CollectionPickerViewCell::raster(qreal devicePixelRatio)
{
    const QPixmap current = CollectionViewCell::raster(devicePixelRatio);
    if (fadeFrom_.isNull() || fade_->state() != QAbstractAnimation::Running)
        return current;
    const double t = fade_->currentValue().value<double>();
    QPixmap blended(current.size());
    blended.setDevicePixelRatio(devicePixelRatio);
    blended.fill(Qt::transparent);
    QPainter painter(&blended);
    painter.setOpacity(1 - t);
    painter.drawPixmap(QPointF(), fadeFrom_);
    painter.setOpacity(t);
    painter.drawPixmap(QPointF(), current);
    return blended;
}

// Forward delegate -----------------------------------------------------------------

void CollectionPickerViewForwardDelegate::scrollViewDidScroll(ScrollView& scrollView)
{
    // The caller is held weakly; one that no longer exists is passed over.
    if (auto caller = delegate.lock())
        caller->scrollViewDidScroll(scrollView);
    // Keep the mask over the visible area.
    if (_picker)
        if (GradientMaskLayer* mask = _picker->collectionView_->mask())
            mask->frame = _picker->collectionView_->bounds();
}

void CollectionPickerViewForwardDelegate::scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate)
{
    if (auto caller = delegate.lock())
        caller->scrollViewDidEndDragging(scrollView, willDecelerate);
    // Snaps here only if the scroll stops on release. A coasting scroll snaps in
    // scrollViewDidEndDecelerating(), so moving it here as well would interrupt the coasting.
    if (_picker && !willDecelerate)
        _picker->snap();
}

void CollectionPickerViewForwardDelegate::scrollViewDidEndDecelerating(ScrollView& scrollView)
{
    if (auto caller = delegate.lock())
        caller->scrollViewDidEndDecelerating(scrollView);
    if (_picker)
        _picker->snap();
}

// Not forwarded from here because selectItem() tells the caller itself; forwarding too would
// report each tap twice.
void CollectionPickerViewForwardDelegate::didSelectItem(CollectionView&, int index)
{
    if (_picker)
        _picker->selectItem(index, true);
}

void CollectionPickerViewForwardDelegate::didHighlightItem(CollectionView& collectionView, int index)
{
    if (auto caller = delegate.lock())
        caller->didHighlightItem(collectionView, index);
}

void CollectionPickerViewForwardDelegate::didUnhighlightItem(CollectionView& collectionView, int index)
{
    if (auto caller = delegate.lock())
        caller->didUnhighlightItem(collectionView, index);
}

std::optional<QSizeF> CollectionPickerViewForwardDelegate::sizeForItem(CollectionView&, CollectionViewFlowLayout&,
                                                                       int index)
{
    return _picker->sizeForItem(index);
}

std::optional<QMarginsF> CollectionPickerViewForwardDelegate::insetForSection(CollectionView& collectionView,
                                                                              CollectionViewFlowLayout&, int)
{
    const int count = collectionView.numberOfItems();
    if (count == 0)
        return QMarginsF();
    // These insets must match the start position assumed by pickerCenteredOffset(), or cylinder
    // mode would scroll items off centre.
    return pickerSectionInset(QSizeF(collectionView.size()), _picker->sizeForItem(0), _picker->sizeForItem(count - 1),
                              _picker->isHorizontal());
}

std::optional<double> CollectionPickerViewForwardDelegate::minimumLineSpacing(CollectionView&,
                                                                              CollectionViewFlowLayout&, int)
{
    // centeredOffset() adds up the same spacing, so frames and offsets agree.
    return _picker->cellSpacing;
}

std::optional<double> CollectionPickerViewForwardDelegate::minimumInteritemSpacing(CollectionView&,
                                                                                   CollectionViewFlowLayout&, int)
{
    return 0.0;
}

// Picker --------------------------------------------------------------------------------------

CollectionPickerView::CollectionPickerView(QWidget* parent) : LayoutView(parent) { setup(); }

CollectionPickerView::CollectionPickerView(const QRect& frame, QWidget* parent) : LayoutView(parent)
{
    setGeometry(frame);
    setup();
}

// The forwarding delegate is a member and dies before Qt deletes the child collection view, which
// holds only a raw pointer to it. The view must let go of it first.
CollectionPickerView::~CollectionPickerView()
{
    collectionView_->setCollectionDelegate(nullptr);
    _forwardDelegate->_picker = nullptr;
}

void CollectionPickerView::setup()
{
    auto layout = std::make_unique<CollectionPickerViewFlowLayout>();
    // Keep the pointer before ownership moves to the view; it is valid as long as the view lives.
    layout_ = layout.get();
    collectionView_ = new CollectionView(std::move(layout), this);
    _forwardDelegate.reset(new CollectionPickerViewForwardDelegate(this));
    collectionView_->setCollectionDelegate(_forwardDelegate.get());
    collectionView_->setScrollEnabled(true);
    collectionView_->setDecelerationRate(ScrollView::DecelerationRate::fast);
    collectionView_->setGeometry(rect());
    applyDirection();
    // The layout starts flat and the picker does not, so the flag has to be copied over.
    layout_->isFlat = isFlat_;
    if (!maskDisabled_)
        rebuildMask();
    collectionView_->setSublayerTransform(perspectiveTransform(viewDepth_));
}

void CollectionPickerView::applyDirection()
{
    layout_->scrollDirection = isHorizontal_ ? ScrollDirection::horizontal : ScrollDirection::vertical;
    layout_->invalidateLayout();
}

void CollectionPickerView::rebuildMask()
{
    auto mask = std::make_unique<GradientMaskLayer>();
    // The frame is in content coordinates, which is why scrolling has to move it.
    mask->frame = collectionView_->bounds();
    mask->colors = {QColor(0, 0, 0, 0), QColor(Qt::black), QColor(Qt::black), QColor(0, 0, 0, 0)};
    // Only the alpha counts. In a 300 wide view cells are fully visible from 99 to 198 and fade
    // out towards both edges.
    mask->locations = {0, 0.33, 0.66, 1};
    mask->startPoint = QPointF(0, 0);
    mask->endPoint = isHorizontal_ ? QPointF(1, 0) : QPointF(0, 1);
    collectionView_->setMask(std::move(mask));
}

// The picker's flag chooses how to scroll and snap, the layout's flag how to draw; the two must
// stay equal.
void CollectionPickerView::setIsFlat(bool flat)
{
    isFlat_ = flat;
    layout_->isFlat = flat;
    layout_->invalidateLayout();
}

void CollectionPickerView::setIsHorizontal(bool horizontal)
{
    isHorizontal_ = horizontal;
    applyDirection();
    // The gradient runs along the scroll axis, so a new direction needs a new mask.
    if (!maskDisabled_)
        rebuildMask();
}

void CollectionPickerView::setViewDepth(double depth)
{
    viewDepth_ = depth;
    collectionView_->setSublayerTransform(perspectiveTransform(depth));
}

void CollectionPickerView::setMaskDisabled(bool disabled)
{
    maskDisabled_ = disabled;
    if (disabled)
        collectionView_->setMask(nullptr);
    else
        rebuildMask();
}

// Loads nothing by itself: the old item count and cached cells stay until reloadData().
void CollectionPickerView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource)
{
    dataSource_ = dataSource;
    collectionView_->setDataSource(std::move(dataSource));
}

void CollectionPickerView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate)
{
    _forwardDelegate->delegate = std::move(delegate);
}

QSizeF CollectionPickerView::sizeForItem(int) const
{
    return isHorizontal_ ? QSizeF(cellSize, collectionView_->height()) : QSizeF(collectionView_->width(), cellSize);
}

// Walks over the items on each call, and snap() calls it once per item on the cylinder, so the
// cost of a snap grows with the square of the item count.
double CollectionPickerView::centeredOffset(int index) const
{
    const int count = collectionView_->numberOfItems();
    std::vector<double> lengths;
    lengths.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        lengths.push_back(alongAxis(QPointF(sizeForItem(i).width(), sizeForItem(i).height())));
    const double length = isHorizontal_ ? collectionView_->width() : collectionView_->height();
    return pickerCenteredOffset(length, lengths, cellSpacing, index);
}

void CollectionPickerView::selectItem(int index, bool animated) { selectItem(index, animated, true); }

// Tells the caller on each call, even when the item was already selected, so a didSelectItem
// handler that selects again would loop.
void CollectionPickerView::selectItem(int index, bool animated, bool scroll)
{
    collectionView_->selectItem(index);
    if (scroll) {
        // Both ways reach the same offset, flat mode from laid-out frames and the cylinder from
        // sizes: item 1 of 100 wide items spaced 10 in a 300 wide view gives 135. Only the scroll
        // axis changes.
        if (isFlat_) {
            collectionView_->scrollToItemCentered(index, animated);
        } else {
            QPointF offset = collectionView_->contentOffset();
            if (isHorizontal_)
                offset.setX(centeredOffset(index));
            else
                offset.setY(centeredOffset(index));
            collectionView_->setContentOffset(offset, animated);
        }
    }
    selectedIndex_ = index;
    if (auto caller = _forwardDelegate->delegate.lock())
        caller->didSelectItem(*collectionView_, index);
}

void CollectionPickerView::snap()
{
    const int count = collectionView_->numberOfItems();
    if (isFlat_) {
        // Hit-tests the middle of the visible area. If a gap between items lies there, nothing is
        // selected and the scroll stays where it stopped.
        const QPointF middle = collectionView_->bounds().center();
        if (const auto index = collectionView_->indexForItemAt(middle))
            selectItem(*index, true, true);
        return;
    }
    std::vector<double> offsets;
    std::vector<double> lengths;
    for (int i = 0; i < count; ++i) {
        offsets.push_back(centeredOffset(i));
        lengths.push_back(alongAxis(QPointF(sizeForItem(i).width(), sizeForItem(i).height())));
    }
    // With centred offsets 25, 135 and 245 and 100 long items, stopping at 80 picks item 1 and
    // scrolls on to 135.
    if (const auto index = pickerSnapIndex(alongAxis(collectionView_->contentOffset()), offsets, lengths))
        selectItem(*index, true, true);
}

void CollectionPickerView::reloadData()
{
    // cellSize feeds sizeHint(), so the surrounding layout is told that the hint may have changed.
    updateGeometry();
    layout_->invalidateLayout();
    collectionView_->reloadData();
    const int count = collectionView_->numberOfItems();
    // Keeps the selection within a shorter list: index 8 with 4 items left becomes 3. An empty
    // list selects nothing and leaves selectedIndex_ as it was.
    if (count > 0)
        selectItem(std::min(selectedIndex_, count - 1), false, true);
}

QSize CollectionPickerView::sizeHint() const
{
    // Rounds up so a fractional cellSize still fits; -1 in the other direction states no
    // preference.
    const int extent = int(std::ceil(cellSize));
    return isHorizontal_ ? QSize(-1, extent) : QSize(extent, -1);
}

void CollectionPickerView::layoutSubviews()
{
    // Refreshes the item count, but selects against the old size, so with items present the caller
    // hears of the selection here and again at the end.
    reloadData();
    collectionView_->setGeometry(rect());
    // Insets and item sizes depend on the view's size, so frames laid out before the resize are
    // stale.
    layout_->invalidateLayout();
    if (GradientMaskLayer* mask = collectionView_->mask())
        mask->frame = collectionView_->bounds();
    // Select again now that the view has its final size, so the offsets are centred.
    if (const int count = collectionView_->numberOfItems(); count > 0)
        selectItem(std::min(selectedIndex_, count - 1), false, true);
}

} // namespace inkvale
