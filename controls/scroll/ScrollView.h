#pragma once
// A scrolling surface: a content offset over a content size with insets, driven by
// drags through Qt's kinetic scroller (QScroller) and by the mouse wheel. A press
// released before it turned into a drag is reported as a tap.
//
// The delegate hears of every offset change, of a drag that ends (and whether it
// goes on decelerating) and of a deceleration that ends. Scrolls started from code
// report offset changes only.

#include "base/LayoutView.h"

#include <QElapsedTimer>
#include <QMarginsF>
#include <QScroller>
#include <QTimer>

namespace inkvale {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
};

class ScrollView : public LayoutView {
    Q_OBJECT
public:
    explicit ScrollView(QWidget* parent = nullptr);
    ~ScrollView() override;

    // Deceleration of a fling: the platform's normal rate and the fast one.
    enum class DecelerationRate { normal, fast };
    static constexpr int kAnimationMilliseconds = 300;

    QPointF contentOffset() const { return contentOffset_; }
    // Moves the content; animated moves glide with the scroller. Offsets are not clamped.
    void setContentOffset(QPointF offset, bool animated = false);
    QSizeF contentSize() const { return contentSize_; }
    void setContentSize(QSizeF size);
    QMarginsF contentInset() const { return contentInset_; }
    void setContentInset(QMarginsF inset);
    // The visible area in content coordinates.
    QRectF bounds() const { return QRectF(contentOffset_, QSizeF(size())); }

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    void setDecelerationRate(DecelerationRate rate);

    // Non-owning; the owner clears it before it goes away.
    ScrollViewDelegate* delegate() const { return delegate_; }
    void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }

    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    QScroller* scroller() const { return scroller_; }

signals:
    // A tap, in content coordinates.
    void tapped(QPointF location);
    // A press (content coordinates) and its end, for highlighting.
    void pressed(QPointF location);
    void released();

protected:
    bool event(QEvent* event) override;
    // The offset changed (from any source); repaints and tells the delegate.
    virtual void didScroll();

private:
    void scrollerStateChanged(QScroller::State state);
    QRectF offsetRange() const;
    qint64 now() const { return clock_.elapsed(); }

    QPointF contentOffset_;
    QSizeF contentSize_;
    QMarginsF contentInset_;
    bool scrollEnabled_ = true;
    ScrollViewDelegate* delegate_ = nullptr;
    QScroller* scroller_ = nullptr;
    QScroller::State scrollerState_ = QScroller::Inactive;
    QElapsedTimer clock_;
    QTimer wheelIdle_;
    QPointF pressPosition_;
    bool pressing_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool userScroll_ = false;
};

} // namespace inkvale
