/*
 * Places equal-sized cells in lines and keeps them, the scroll position and the edge fades in
 * step. The data source supplies the cells and, through its layout callback, the direction and
 * sizes. reloadData builds the cells, then layoutCells asks for the layout at the current viewport
 * size, stores the frames from flowLayout, sizes the content widget and moves the cells; a resize
 * repeats only the layout. Scrolling goes through the hidden scroll bars, whose signals also
 * refresh the fades once setEdgeFade has made them.
 */
#include "FlowGrid.h"

#include "Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QScroller>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace inkvale {

FlowFrames flowLayout(const FlowLayoutParameters& layout, QSizeF viewport, int count) {
    FlowFrames result;
    const bool vertical = layout.direction == FlowDirection::vertical;
    // "across" runs along a line, "along" from line to line.
    const double across = vertical ? viewport.width() - layout.insets.left() - layout.insets.right()
                                   : viewport.height() - layout.insets.top() - layout.insets.bottom();
    const double itemAcross = vertical ? layout.itemSize.width() : layout.itemSize.height();
    const double itemAlong = vertical ? layout.itemSize.height() : layout.itemSize.width();
    // Each item but the last needs a spacing after it, so one spacing is added to the room before
    // dividing: 320 across with items of 100 and spacing 5 gives 325 / 105, so 3 per line. The
    // tiny addition keeps items that fit exactly from losing a place to floating-point error. An
    // item wider than the room still gets a line.
    const int perLine = std::max(1, int(std::floor((across + layout.interitemSpacing + 1e-6) / (itemAcross + layout.interitemSpacing))));
    // The spare room goes between the items: 320 - 300 leaves 20 for two gaps, so each is 10
    // rather than 5 and the last item ends at the far edge. A lone item per line has no gap, which
    // also avoids dividing by zero.
    const double gap = perLine > 1 ? std::max(layout.interitemSpacing, (across - perLine * itemAcross) / (perLine - 1)) : 0;
    const QPointF origin(layout.insets.left(), layout.insets.top());
    for (int i = 0; i < count; ++i) {
        const int line = i / perLine, slot = i % perLine;
        const double a = slot * (itemAcross + gap), b = line * (itemAlong + layout.lineSpacing);
        result.frames.emplace_back(origin + (vertical ? QPointF(a, b) : QPointF(b, a)), layout.itemSize);
    }
    // Rounded up, so a part-filled last line counts: 7 items at 3 per line make 3 lines. Without
    // items the length is 0, not minus one line spacing.
    const int lines = (count + perLine - 1) / perLine;
    const double along = lines > 0 ? lines * itemAlong + (lines - 1) * layout.lineSpacing : 0;
    result.contentSize = vertical ? QSizeF(viewport.width(), along + layout.insets.top() + layout.insets.bottom())
                                  : QSizeF(along + layout.insets.left() + layout.insets.right(), viewport.height());
    return result;
}

namespace {

constexpr int kFadeLength = 28;

// A strip that fades from the background colour at one end to clear at the other.
class EdgeFade : public QWidget {
public:
    EdgeFade(QColor background, Qt::Edge edge, bool chevron, QWidget* parent)
        : QWidget(parent), background_(background), edge_(edge), chevron_(chevron) {
        // The strip lies over the cells, so clicks must pass through it to the cell beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRectF r = rect();
        QPointF from, to;
        // The gradient runs inwards from the named edge, opaque at `from` and clear at `to`.
        switch (edge_) {
        case Qt::LeftEdge: from = r.topLeft(); to = r.topRight(); break;
        case Qt::RightEdge: from = r.topRight(); to = r.topLeft(); break;
        case Qt::TopEdge: from = r.topLeft(); to = r.bottomLeft(); break;
        case Qt::BottomEdge: from = r.bottomLeft(); to = r.topLeft(); break;
        }
        QLinearGradient gradient(from, to);
        QColor clear = background_;
        clear.setAlpha(0);
        gradient.setColorAt(0, background_);
        gradient.setColorAt(1, clear);
        painter.fillRect(rect(), gradient);
        if (!chevron_) return;
        // A chevron pointing out of the grid, near the edge, where the fade is most opaque.
        const double half = 5, depth = 3;
        QPointF tip;
        QPointF a, b;
        // The tip is 5 from the edge and the arms reach back into the grid: at the top, the tip is
        // at y 5 and both arms end at y 8, 5 to either side.
        switch (edge_) {
        case Qt::TopEdge: tip = QPointF(r.center().x(), 5); a = tip + QPointF(-half, depth); b = tip + QPointF(half, depth); break;
        case Qt::BottomEdge: tip = QPointF(r.center().x(), r.bottom() - 5); a = tip + QPointF(-half, -depth); b = tip + QPointF(half, -depth); break;
        case Qt::LeftEdge: tip = QPointF(5, r.center().y()); a = tip + QPointF(depth, -half); b = tip + QPointF(depth, half); break;
        case Qt::RightEdge: tip = QPointF(r.right() - 5, r.center().y()); a = tip + QPointF(-depth, -half); b = tip + QPointF(-depth, half); break;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette::accent(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({a, tip, b}));
    }

private:
    QColor background_;
    Qt::Edge edge_;
    bool chevron_;
};

}  // namespace

FlowGrid::FlowGrid(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // Hidden bars still hold the range and value that selectItem and the fades work with.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layoutCells sets the content's size itself; a resizable widget would have its size managed
    // by the scroll area instead.
    setWidgetResizable(false);
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    setWidget(content_);
    viewport()->setAutoFillBackground(false);
    // Only touch drags scroll by gesture, so a mouse press on a cell stays a plain click.
    QScroller::grabGesture(viewport(), QScroller::TouchGesture);
}

void FlowGrid::setDataSource(DataSource source) {
    source_ = std::move(source);
    reloadData();
}

void FlowGrid::reloadData() {
    // The old cells are set aside but stay alive until the new ones are built and focus has moved.
    const std::vector<QAbstractButton*> old = std::exchange(cells_, {});
    int focused = -1;
    for (size_t i = 0; i < old.size(); ++i)
        if (old[i]->hasFocus()) focused = int(i);
    const int count = source_.numberOfItems ? std::max(0, source_.numberOfItems()) : 0;
    for (int i = 0; i < count; ++i) {
        // Called without a check: a source that reports items must have cellForItem set, and it
        // must return a button parented to the given widget.
        QAbstractButton* cell = source_.cellForItem(i, content_);
        connect(cell, &QAbstractButton::clicked, this, [this, i] {
            // Set before the callback, so that selectedItem() already gives the new item there.
            selected_ = i;
            if (source_.didSelectItem) source_.didSelectItem(i);
        });
        // A child added to a parent that is already visible stays hidden until it is shown.
        cell->show();
        cells_.push_back(cell);
    }
    layoutCells();
    // The keyboard stays on the same item. Were it left on a cell that goes, Qt would pass it
    // along the focus chain, and each cell it passed would scroll the grid to itself.
    if (focused >= 0) {
        // With fewer items than before, the last one takes the focus: from item 5 to item 3 when 4
        // remain. With none, the index is -1, no cell is found and the grid itself takes it.
        if (QAbstractButton* same = cellForItem(std::min(focused, count - 1))) same->setFocus(Qt::OtherFocusReason);
        else setFocus(Qt::OtherFocusReason);
    }
    // A reload may come from a cell's own click: the old cells leave the grid now and are
    // deleted once that event is done.
    for (QAbstractButton* cell : old) {
        cell->hide();
        cell->setParent(nullptr);
        cell->deleteLater();
    }
}

QAbstractButton* FlowGrid::cellForItem(int index) const {
    return index >= 0 && index < int(cells_.size()) ? cells_[size_t(index)] : nullptr;
}

// Checked against the frames rather than the cells: without a layout callback there may be cells
// but no frames. An index out of range gives an empty rectangle.
QRectF FlowGrid::frameForItem(int index) const {
    return index >= 0 && index < int(frames_.frames.size()) ? frames_.frames[size_t(index)] : QRectF();
}

// An index out of range changes nothing, and `none` marks the item without scrolling. `top` moves
// the vertical bar, `left` and `centred` the horizontal one, and `visible` follows the layout's
// direction.
void FlowGrid::selectItem(int index, bool animated, ScrollPosition position) {
    if (index < 0 || index >= int(cells_.size())) return;
    selected_ = index;
    if (position == ScrollPosition::none) return;
    const QRectF frame = frameForItem(index);
    QScrollBar* bar = position == ScrollPosition::top ? verticalScrollBar() : horizontalScrollBar();
    double target = position == ScrollPosition::top ? frame.top() : frame.left();
    if (position == ScrollPosition::centred) target = frame.center().x() - viewport()->width() / 2.0;
    if (position == ScrollPosition::visible) {
        const bool sideways = source_.layout && source_.layout(viewport()->size()).direction == FlowDirection::horizontal;
        if (!sideways) bar = verticalScrollBar();
        const double start = sideways ? frame.left() : frame.top(), end = sideways ? frame.right() : frame.bottom();
        const double shown = sideways ? viewport()->width() : viewport()->height();
        // Clear of the fade where more lies beyond the item.
        const double fade = fadeStart_ ? kFadeLength : 0;
        // Starts from the present position, so an item already in clear sight causes no scroll.
        // With 300 shown from 0 and a fade of 28, an item from 290 to 390 ends past 272, so the
        // target is 390 - 300 + 28 = 118 and the item ends just before the fade.
        target = bar->value();
        if (start < target + fade) target = start - fade;
        else if (end > target + shown - fade) target = end - shown + fade;
    }
    // The fade allowance can push the target past either end, as for the first item, where start -
    // fade is negative; the clamp brings it back into the bar's range.
    const int value = std::clamp(int(std::lround(target)), bar->minimum(), bar->maximum());
    if (!animated) {
        bar->setValue(value);
        return;
    }
    // One animation, kept for the grid's life: a newer scroll takes over from a running one.
    if (!scroll_) {
        scroll_ = new QVariantAnimation(this);
        scroll_->setDuration(250);
        scroll_->setEasingCurve(QEasingCurve::OutCubic);
    }
    scroll_->stop();
    // The earlier connection may drive the other bar, and connections left in place would add up
    // with every scroll.
    disconnect(scroll_, &QVariantAnimation::valueChanged, nullptr, nullptr);
    // Starting from the bar's present value lets a scroll that interrupts another go on without a
    // jump.
    scroll_->setStartValue(bar->value());
    scroll_->setEndValue(value);
    connect(scroll_, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
    scroll_->start();
}

void FlowGrid::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    layoutCells();
}

// isVisibleTo asks about the fade relative to the grid, so the answer holds even while the grid
// itself is not on screen.
bool FlowGrid::showsMoreBefore() const { return fadeStart_ && fadeStart_->isVisibleTo(this); }
bool FlowGrid::showsMoreAfter() const { return fadeEnd_ && fadeEnd_->isVisibleTo(this); }

void FlowGrid::setEdgeFade(QColor background, bool chevrons) {
    // Each fade's edge is fixed when it is made, so the data source should be set first; without a
    // layout the grid counts as vertical. A later change of direction needs another call.
    const bool sideways = source_.layout && source_.layout(viewport()->size()).direction == FlowDirection::horizontal;
    delete fadeStart_;
    delete fadeEnd_;
    fadeStart_ = new EdgeFade(background, sideways ? Qt::LeftEdge : Qt::TopEdge, chevrons, this);
    fadeEnd_ = new EdgeFade(background, sideways ? Qt::RightEdge : Qt::BottomEdge, chevrons, this);
    fadeStart_->setObjectName("moreBefore");
    fadeEnd_->setObjectName("moreAfter");
    // Both bars are connected, since updateEdgeFades picks the one to read each time.
    // UniqueConnection keeps repeated calls from connecting twice.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, this, &FlowGrid::updateEdgeFades, Qt::UniqueConnection);
        connect(bar, &QScrollBar::rangeChanged, this, &FlowGrid::updateEdgeFades, Qt::UniqueConnection);
    }
    updateEdgeFades();
}

void FlowGrid::updateEdgeFades() {
    if (!fadeStart_) return;
    const bool sideways = source_.layout && source_.layout(viewport()->size()).direction == FlowDirection::horizontal;
    QScrollBar* bar = sideways ? horizontalScrollBar() : verticalScrollBar();
    const QRect area = viewport()->geometry();
    if (sideways) {
        fadeStart_->setGeometry(area.left(), area.top(), kFadeLength, area.height());
        // QRect::right() is the last pixel inside, hence the + 1: a viewport 300 wide at 0 has
        // right() 299, and the fade covers 272 to 299.
        fadeEnd_->setGeometry(area.right() + 1 - kFadeLength, area.top(), kFadeLength, area.height());
    } else {
        fadeStart_->setGeometry(area.left(), area.top(), area.width(), kFadeLength);
        fadeEnd_->setGeometry(area.left(), area.bottom() + 1 - kFadeLength, area.width(), kFadeLength);
    }
    fadeStart_->setVisible(bar->value() > bar->minimum());
    fadeEnd_->setVisible(bar->value() < bar->maximum());
    fadeStart_->raise();
    fadeEnd_->raise();
}

void FlowGrid::layoutCells() {
    const QSizeF viewportSize = viewport()->size();
    if (!source_.layout) return;
    frames_ = flowLayout(source_.layout(viewportSize), viewportSize, int(cells_.size()));
    // The scroll area derives the bars' ranges from this size, which is kept at least 1 by 1.
    content_->resize(frames_.contentSize.toSize().expandedTo(QSize(1, 1)));
    // Called directly because a new viewport size moves the fades even when no bar changes its
    // value or range.
    updateEdgeFades();
    for (size_t i = 0; i < cells_.size(); ++i) {  // rounded edges: neighbours neither gap nor overlap
        const QRectF& f = frames_.frames[i];
        // Both edges are rounded, not the width: cells meeting at 33.4 share the edge 33, so one
        // ends at pixel 32 and the next starts at 33. The - 1 is there because QRect's corner
        // points are inclusive.
        cells_[i]->setGeometry(QRect(QPoint(int(std::lround(f.left())), int(std::lround(f.top()))),
                                     QPoint(int(std::lround(f.right())) - 1, int(std::lround(f.bottom())) - 1)));
    }
}

}  // namespace inkvale
