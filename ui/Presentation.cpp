// Modal presentation. A presented controller's view lives in a PresentationHost: a layer
// that covers the presenting view's window (or, over the current context, the presenting
// view), swallows clicks meant for what lies below, dims it for sheets and carries the
// popover or sheet chrome around the view.
#include "Presentation.h"

#include "Shell.h"
#include "ViewController.h"
#include "Window.h"
#include "core/Log.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVariantAnimation>

#include <algorithm>
#include <array>
#include <optional>

namespace inkvale {

// ----------------------------------------------------------------------------------------
// Geometry
// ----------------------------------------------------------------------------------------

namespace {

using Arrow = UIPopoverArrowDirection;

// The room beside the anchor for a panel whose arrow points `arrow`, and the arrow's tip.
struct Side {
    Arrow arrow;
    QPoint tip;
    QSize room;  // the largest content that fits on this side
};

// Clamping the anchor's edges and centre to `inner` keeps the tip in the usable area even if the
// anchor lies partly outside. QRect's right() and bottom() are inclusive, hence the + 1 for an
// outer edge. With `inner` (10,10 380x780) and an anchor at (100,200) of 50x40, `down` has 200 -
// 10 - 13 = 177 of height and `up` has 790 - 240 - 13 = 537. Room can be negative when the anchor
// is close to an edge; placePopover handles that.
Side sideFor(Arrow arrow, QRect inner, QRect anchor) {
    const int h = PopoverMetrics::kArrowHeight;
    const QPoint centre = anchor.center();
    const int x = std::clamp(centre.x(), inner.left(), inner.right());
    const int y = std::clamp(centre.y(), inner.top(), inner.bottom());
    switch (arrow) {
    case Arrow::down: {  // panel above the anchor
        const int top = std::clamp(anchor.top(), inner.top(), inner.bottom() + 1);
        return {arrow, {x, top}, {inner.width(), top - inner.top() - h}};
    }
    case Arrow::up: {  // panel below
        const int bottom = std::clamp(anchor.bottom() + 1, inner.top(), inner.bottom() + 1);
        return {arrow, {x, bottom}, {inner.width(), inner.bottom() + 1 - bottom - h}};
    }
    case Arrow::left: {  // panel to the right
        const int right = std::clamp(anchor.right() + 1, inner.left(), inner.right() + 1);
        return {arrow, {right, y}, {inner.right() + 1 - right - h, inner.height()}};
    }
    case Arrow::right:
    case Arrow::any: {  // panel to the left
        const int left = std::clamp(anchor.left(), inner.left(), inner.right() + 1);
        // `any` shares this case but comes back as `right`, so a placement never carries `any` as
        // its direction.
        return {Arrow::right, {left, y}, {left - inner.left() - h, inner.height()}};
    }
    }
    return {};
}

}  // namespace

PopoverPlacement placePopover(QRect bounds, QRect anchor, QSize contentSize, UIPopoverArrowDirection permitted) {
    const int m = PopoverMetrics::kWindowMargin;
    const int h = PopoverMetrics::kArrowHeight;
    const QRect inner = bounds.adjusted(m, m, -m, -m);

    // With `any` this is only the starting value for the search; a specific direction is final,
    // however little room it has.
    Side side = sideFor(permitted == Arrow::any ? Arrow::down : permitted, inner, anchor);
    if (permitted == Arrow::any) {
        const std::array<Arrow, 4> order{Arrow::down, Arrow::up, Arrow::left, Arrow::right};
        // Counts only the room the content could use, so a long thin strip doesn't win on size
        // alone. The 64-bit product avoids integer overflow.
        auto area = [&](const Side& s) {
            return qint64(std::min(s.room.width(), contentSize.width())) * std::min(s.room.height(), contentSize.height());
        };
        bool fits = false;
        for (Arrow arrow : order) {
            const Side candidate = sideFor(arrow, inner, anchor);
            if (candidate.room.width() >= contentSize.width() && candidate.room.height() >= contentSize.height()) {
                side = candidate;
                fits = true;
                break;
            }
        }
        // Content of 300x600 with the anchor and window of sideFor's example fits nowhere whole.
        // Usable areas are 300x177 for down, 300x537 for up, 227x600 for left and 77x600 for
        // right, so up wins. The strict comparison keeps the earlier direction on a tie.
        if (!fits)
            for (Arrow arrow : order)
                if (const Side candidate = sideFor(arrow, inner, anchor); area(candidate) > area(side)) side = candidate;
    }

    // Shrinks the content to the room of the chosen side, but never below 1x1, even when that room
    // is zero or negative.
    const QSize content(std::clamp(contentSize.width(), 1, std::max(1, side.room.width())),
                        std::clamp(contentSize.height(), 1, std::max(1, side.room.height())));
    PopoverPlacement placement;
    placement.arrow = side.arrow;
    placement.arrowTip = side.tip;
    const bool vertical = side.arrow == Arrow::down || side.arrow == Arrow::up;
    if (vertical) {
        // Centred on the tip, then pushed back inside `inner`. In the example 124 - 150 = -26
        // becomes 10, and the top is 240 + 13 = 253, giving content (10,253 300x537). The inner
        // max keeps the clamp's bounds in order when the content is as wide as the room or wider.
        const int x = std::clamp(side.tip.x() - content.width() / 2, inner.left(),
                                 std::max(inner.left(), inner.right() + 1 - content.width()));
        const int top = side.arrow == Arrow::down ? side.tip.y() - h - content.height() : side.tip.y() + h;
        placement.content = QRect(x, top, content.width(), content.height());
        // The frame grows only towards the anchor, by the arrow's height, so its edge lies at the
        // tip: (10,240 300x550) in the example.
        placement.frame = side.arrow == Arrow::down ? placement.content.adjusted(0, 0, 0, h)
                                                    : placement.content.adjusted(0, -h, 0, 0);
    } else {
        const int y = std::clamp(side.tip.y() - content.height() / 2, inner.top(),
                                 std::max(inner.top(), inner.bottom() + 1 - content.height()));
        const int left = side.arrow == Arrow::left ? side.tip.x() + h : side.tip.x() - h - content.width();
        placement.content = QRect(left, y, content.width(), content.height());
        placement.frame = side.arrow == Arrow::left ? placement.content.adjusted(-h, 0, 0, 0)
                                                    : placement.content.adjusted(0, 0, h, 0);
    }
    return placement;
}

// A preferred size with either side zero or negative counts as empty and gives the default. In a
// 500x800 window the default 540x620 becomes 460x620, because only the width exceeds the room of
// 460x760. Each side stays at least 1 in tiny windows.
QRect centredSheetFrame(QRect bounds, QSize preferred) {
    const QSize wanted = preferred.isEmpty() ? kDefaultSheetSize : preferred;
    const QSize room = bounds.adjusted(kSheetMargin, kSheetMargin, -kSheetMargin, -kSheetMargin).size();
    const QSize size(std::max(1, std::min(wanted.width(), room.width())), std::max(1, std::min(wanted.height(), room.height())));
    QRect frame(QPoint(), size);
    frame.moveCenter(bounds.center());
    return frame;
}

// ----------------------------------------------------------------------------------------
// Chrome: the rounded panel with or without an arrow
// ----------------------------------------------------------------------------------------

namespace {

// Paints the white panel and its shadow behind the presented view, which is its child. The widget
// must be larger than the content it is given, because the arrow and the shadow are drawn outside
// that rectangle but clipped to the widget.
class PanelFrame : public QWidget {
public:
    // Without a system background, the area around the rounded panel stays see-through.
    explicit PanelFrame(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoSystemBackground); }

    // Frame-local placement: where the content sits and where the arrow (if any) points.
    void setShape(QRect content, std::optional<Arrow> arrow, QPoint tip) {
        content_ = content;
        arrow_ = arrow;
        tip_ = tip;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath path = outline();
        // Strokes 7.5, 5 and 2.5 wide overlap, so the shadow is darkest at the outline. Half of
        // each stroke lies outside it, at most 3.75, which fits in the 8 that layoutPanel leaves
        // around the frame.
        for (int i = 3; i >= 1; --i) {  // a soft shadow around the panel
            painter.setPen(QPen(QColor(0, 0, 0, 14), i * 2.5));
            painter.drawPath(path);
        }
        painter.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
        painter.setBrush(Qt::white);
        painter.drawPath(path);
    }

private:
    QPainterPath outline() const {
        const int r = PopoverMetrics::kCornerRadius;
        QPainterPath path;
        path.addRoundedRect(QRectF(content_), r, r);
        if (!arrow_) return path;
        // The arrow's base stays 13 + 14 = 27 away from the panel's corners so it doesn't cut into
        // the rounding, while the tip still points at the anchor. With the box starting at x 10
        // and the tip at 20, the base is centred on 37 and runs from 23 to 51, so the arrow leans.
        // The base also sits 1 inside the box, which makes the two shapes overlap.
        const double half = PopoverMetrics::kArrowWidth / 2.0;
        const QRectF box(content_);
        QPolygonF arrow;
        switch (*arrow_) {
        case Arrow::down: {
            const double x = std::clamp<double>(tip_.x(), box.left() + r + half, box.right() - r - half);
            arrow << QPointF(x - half, box.bottom() - 1) << QPointF(tip_.x(), tip_.y()) << QPointF(x + half, box.bottom() - 1);
            break;
        }
        case Arrow::up: {
            const double x = std::clamp<double>(tip_.x(), box.left() + r + half, box.right() - r - half);
            arrow << QPointF(x - half, box.top() + 1) << QPointF(tip_.x(), tip_.y()) << QPointF(x + half, box.top() + 1);
            break;
        }
        case Arrow::left: {
            const double y = std::clamp<double>(tip_.y(), box.top() + r + half, box.bottom() - r - half);
            arrow << QPointF(box.left() + 1, y - half) << QPointF(tip_.x(), tip_.y()) << QPointF(box.left() + 1, y + half);
            break;
        }
        case Arrow::right:
        case Arrow::any: {
            const double y = std::clamp<double>(tip_.y(), box.top() + r + half, box.bottom() - r - half);
            arrow << QPointF(box.right() - 1, y - half) << QPointF(tip_.x(), tip_.y()) << QPointF(box.right() - 1, y + half);
            break;
        }
        }
        QPainterPath tip;
        tip.addPolygon(arrow);
        tip.closeSubpath();
        // Uniting the shapes removes the line between arrow and panel, so shadow and border follow
        // one outline.
        return path.united(tip);
    }

    QRect content_;
    std::optional<Arrow> arrow_;
    QPoint tip_;
};

constexpr double kSheetDim = 0.4;     // black alpha over the window behind a sheet or alert
constexpr int kDimDurationMs = 200;

}  // namespace

// ----------------------------------------------------------------------------------------
// The host layer
// ----------------------------------------------------------------------------------------

class PresentationHost : public QWidget {
public:
    // Being a child of the presenting view's window lets the layer cover more than that view. The
    // style is copied here, so changing it on the controller later doesn't affect a layer already
    // shown.
    PresentationHost(ViewControllerBase* presented, QWidget* presentingView, bool animated)
        : QWidget(presentingView->window()), presented_(presented), presentingView_(presentingView),
          style_(presented->modalPresentationStyle) {
        setObjectName("presentationHost");
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_NoSystemBackground);
        QWidget* content = presented->view();
        if (style_ == UIModalPresentationStyle::popover || style_ == UIModalPresentationStyle::pageSheet) {
            frame_ = new PanelFrame(this);
            content->setParent(frame_);
            content->setAutoFillBackground(false);  // the panel's white shows, with its round corners
        } else {
            content->setParent(this);
        }
        // Changing a widget's parent hides it, so it has to be shown again.
        content->show();
        if (style_ == UIModalPresentationStyle::pageSheet) {
            if (animated) {
                auto* fade = new QVariantAnimation(this);
                fade->setStartValue(0.0);
                fade->setEndValue(kSheetDim);
                fade->setDuration(kDimDurationMs);
                connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
                    dim_ = value.toDouble();
                    update();
                });
                fade->start(QAbstractAnimation::DeleteWhenStopped);
            } else {
                dim_ = kSheetDim;
            }
        }
        // The layer isn't in a layout, so it follows size and position changes by watching the
        // window and, if different, the presenting view.
        parentWidget()->installEventFilter(this);
        if (presentingView_ != parentWidget()) presentingView_->installEventFilter(this);
        // Must come last: it uses the frame and the parents set up above.
        layoutPanel();
    }

    // Recomputes the geometry of the layer, the panel and the content from the current sizes. It
    // runs at construction, when a watched widget moves or resizes, and when the preferred size
    // changes, so it must stay repeatable.
    void layoutPanel() {
        QWidget* window = parentWidget();
        // Reads the stored view directly, since view() would load a new one if the old one had
        // been destroyed.
        QWidget* content = presented_ ? presented_->view_.data() : nullptr;
        if (!window || !content) return;
        if (style_ == UIModalPresentationStyle::overCurrentContext && presentingView_) {
            setGeometry(QRect(presentingView_->mapTo(window, QPoint()), presentingView_->size()));
            content->setGeometry(rect());
            return;
        }
        setGeometry(window->rect());
        if (style_ == UIModalPresentationStyle::fullScreen) {
            content->setGeometry(rect());
            return;
        }
        const QSize wanted = presented_->preferredContentSize.isEmpty() ? content->sizeHint() : presented_->preferredContentSize;
        if (style_ == UIModalPresentationStyle::pageSheet) {
            // Passing an empty size on selects the default sheet size; the content's size hint is
            // used only for popovers.
            const QRect sheet = centredSheetFrame(rect(), presented_->preferredContentSize.isEmpty() ? QSize() : wanted);
            frame_->setGeometry(sheet.adjusted(-8, -8, 8, 8));  // room for the shadow
            frame_->setShape(QRect(QPoint(8, 8), sheet.size()), std::nullopt, {});
            content->setGeometry(QRect(QPoint(8, 8), sheet.size()));
            return;
        }
        UIPopoverPresentationController* popover = presented_->popoverPresentationController();
        QWidget* source = popover->sourceView ? popover->sourceView.data() : presentingView_.data();
        // A null source rectangle becomes a single point at the source's centre. With no source
        // left, the anchor is the centre of this layer, which is already in window coordinates and
        // needs no translation.
        QRect anchor = source ? (popover->sourceRect.isNull() ? QRect(source->rect().center(), QSize(1, 1)) : popover->sourceRect)
                              : QRect(rect().center(), QSize(1, 1));
        if (source && source != window) anchor.translate(source->mapTo(window, QPoint()));
        const PopoverPlacement placement = placePopover(rect(), anchor, wanted, popover->permittedArrowDirections);
        // The frame and its children use different coordinates, so the outer corner is subtracted.
        // A placement frame (10,240 300x550) gives outer (2,232 316x566), content at (8,21) inside
        // it and the tip (124,240) at (122,8).
        const QRect outer = placement.frame.adjusted(-8, -8, 8, 8);
        frame_->setGeometry(outer);
        frame_->setShape(placement.content.translated(-outer.topLeft()), placement.arrow, placement.arrowTip - outer.topLeft());
        content->setGeometry(placement.content.translated(-outer.topLeft()));
    }

    // The panel's content area in this layer's coordinates (for outside-click tests).
    QRect panelRect() const {
        QWidget* content = presented_ ? presented_->view_.data() : nullptr;
        if (!content) return {};
        return QRect(content->mapTo(this, QPoint()), content->size());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only reacts and passes the event on, so the watched widgets still handle their own
        // resizing.
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
            (watched == parentWidget() || watched == presentingView_))
            layoutPanel();
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        if (dim_ <= 0) return;
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, int(dim_ * 255)));
    }

    void mousePressEvent(QMouseEvent* event) override {
        event->accept();  // what lies below never sees a click while something is presented
        if (style_ != UIModalPresentationStyle::popover || !presented_) return;
        // Presses that the content leaves unhandled travel up to this layer too, so the position
        // must be checked before treating one as outside.
        if (panelRect().contains(event->position().toPoint())) return;
        if (presented_->presentedViewController()) return;
        // Asked last, so the delegate hears only of clicks that would really close the popover.
        // Without a delegate the popover closes.
        UIPopoverPresentationControllerDelegate* delegate = presented_->popoverPresentationController()->delegate;
        if (delegate && !delegate->popoverPresentationControllerShouldDismissPopover()) return;
        presented_->dismissByUser();
    }
    // Accepting these stops Qt from passing them on to the parent window.
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }

    // Escape arrives here when the layer has the focus or a child ignores the key. It closes every
    // style and doesn't ask the popover's delegate. While the controller presents another one, the
    // key is left to the default handling.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && presented_ && !presented_->presentedViewController()) {
            event->accept();
            presented_->dismissByUser();
            return;
        }
        QWidget::keyPressEvent(event);
    }

public:
    QPointer<QWidget> restoreFocus;  // where the keyboard focus was before presenting

private:
    // Weak pointers, because the controller or the presenting view can be destroyed while the
    // layer still exists.
    QPointer<ViewControllerBase> presented_;
    QPointer<QWidget> presentingView_;
    UIModalPresentationStyle style_;
    // Null for full screen and over the current context, where the content is a direct child of
    // this layer.
    PanelFrame* frame_ = nullptr;
    // Black alpha from 0 to kSheetDim, raised only for page sheets; 0.4 paints with alpha 102 of
    // 255.
    double dim_ = 0;
};

// ----------------------------------------------------------------------------------------
// ViewControllerBase: presenting and dismissing
// ----------------------------------------------------------------------------------------

ViewControllerBase::~ViewControllerBase() {
    // The layer goes first because a hosted view is its child; the weak view pointer is then null.
    // A view that was never hosted is deleted below only if it has no parent, as a parent would
    // own it.
    delete host_.data();  // takes this controller's view with it
    if (view_ && !view_->parent()) delete view_;
}

// A freshly loaded root view takes the size of the screen it will be shown on: the key
// window, else the active window, else the primary screen.
static QSize screenSizeForNewViews() {
    for (Window* window : Window::windows())
        if (window->isKeyWindow()) return window->size();
    if (QWidget* active = QApplication::activeWindow()) return active->size();
    if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableSize();
    return {};
}

// Loads the view on first use. It is stored and sized before viewDidLoad runs, so that hook can
// call view() without loading again and already sees the size. A view that loadView gave a parent
// keeps its own size.
QWidget* ViewControllerBase::view() {
    if (!view_) {
        view_ = loadView();
        if (const QSize size = screenSizeForNewViews(); !size.isEmpty() && !view_->parent()) view_->resize(size);
        viewDidLoad();
    }
    return view_;
}

// Created on first request, and only for the popover style, so callers must set the style before
// configuring the anchor or the delegate.
UIPopoverPresentationController* ViewControllerBase::popoverPresentationController() {
    if (modalPresentationStyle != UIModalPresentationStyle::popover) return nullptr;
    if (!popover_) popover_ = std::make_unique<UIPopoverPresentationController>();
    return popover_.get();
}

// Empty defaults for the hooks that present and dismiss call; the argument is their `animated`
// flag.
void ViewControllerBase::viewWillAppear(bool) {}
void ViewControllerBase::viewDidAppear(bool) {}
void ViewControllerBase::viewWillDisappear(bool) {}
void ViewControllerBase::viewDidDisappear(bool) {}

void ViewControllerBase::dismissByUser() { dismiss(true); }

void ViewControllerBase::preferredContentSizeDidChange() {
    // Does nothing before the layer exists, as when viewDidLoad sets the size; the layer's
    // constructor reads the size then.
    if (host_) host_->layoutPanel();
}

void ViewControllerBase::present(ViewControllerBase* controller, bool animated, std::function<void()> completion) {
    // These calls are ignored: the controller is left untouched and the completion doesn't run.
    if (!controller || controller == this || controller->presenting_) return;
    if (presented_) {
        platform::log("Attempt to present a controller on one that is already presenting");
        // The controller is taken over even when it can't be shown, so the caller must not use it
        // afterwards. The completion doesn't run here either.
        delete controller;
        return;
    }
    // From here this controller owns the presented one.
    controller->setParent(this);
    presented_ = controller;
    controller->presenting_ = this;
    QWidget* presentingView = view();
    controller->view();  // loads it; viewDidLoad may set the preferred size
    // Only full screen hides the presenter, so only then does it get the disappear and appear
    // hooks. The style is read after loading, so viewDidLoad may still change it.
    const bool coversPresenter = controller->modalPresentationStyle == UIModalPresentationStyle::fullScreen;
    if (coversPresenter) viewWillDisappear(animated);
    controller->viewWillAppear(animated);
    // Created after viewWillAppear, so sizes set there already count in the first layout.
    auto* host = new PresentationHost(controller, presentingView, animated);
    controller->host_ = host;
    // The window's focus, also while another window (a file dialog) is the active one.
    host->restoreFocus = host->window()->focusWidget();
    host->show();
    // Puts the layer above its siblings in the window, including layers shown earlier.
    host->raise();
    // The keyboard goes to what was presented: a view that took it as it showed keeps it
    // (the placement screen, for Return and Escape), a view that takes focus or hands it on
    // (the text panel, to its text view) gets it, else the layer (Escape closes a panel).
    QWidget* content = controller->view();
    QWidget* focus = host->window()->focusWidget();
    if (!focus || (focus != content && !content->isAncestorOf(focus))) {
        if (content->focusProxy() || content->focusPolicy() != Qt::NoFocus) content->setFocus(Qt::OtherFocusReason);
        else host->setFocus(Qt::OtherFocusReason);
    }
    // Queued, so the appeared hooks and the completion run after the current event. Either
    // controller may be gone by then, hence the weak pointers; the completion runs regardless.
    runOnMain([controller = QPointer<ViewControllerBase>(controller), presenter = QPointer<ViewControllerBase>(this),
               coversPresenter, animated, completion = std::move(completion)] {
        if (controller) controller->viewDidAppear(animated);
        if (coversPresenter && presenter) presenter->viewDidDisappear(animated);
        if (completion) completion();
    });
}

void ViewControllerBase::dismiss(bool animated, std::function<void()> completion) {
    // Closes what this controller presents, else this controller itself. If A shows B, both
    // A.dismiss() and B.dismiss() close B. The `animated` flag only reaches the hooks: the layer
    // disappears at once.
    ViewControllerBase* target = presented_ ? presented_.data() : this;
    ViewControllerBase* presenter = target->presenting_;
    if (!presenter) {
        // Nothing is presented, so nothing closes, but the completion still runs.
        if (completion) runOnMain(std::move(completion));
        return;
    }
    // If A shows B and B shows C, A.dismiss() closes C first, without animation, and then B.
    if (target->presented_) target->presented_->dismiss(false);
    const bool coversPresenter = target->modalPresentationStyle == UIModalPresentationStyle::fullScreen;
    if (coversPresenter) presenter->viewWillAppear(animated);
    target->viewWillDisappear(animated);
    QPointer<QWidget> restoreFocus;
    if (PresentationHost* host = target->host_) {
        // Copied out before the layer goes, since it is needed after the hooks below.
        restoreFocus = host->restoreFocus;
        host->hide();
        // Deletion is deferred because this call may come from the layer's own mouse or key
        // handler.
        host->deleteLater();
    }
    target->viewDidDisappear(animated);
    // Both links are cut now, not when the controller is destroyed, so the presenter can present
    // again immediately.
    presenter->presented_ = nullptr;
    target->presenting_ = nullptr;
    // The controller is destroyed once control returns to the event loop; pointers to it must not
    // be kept beyond that.
    target->deleteLater();
    // The keyboard goes back where it was, else to the screen below.
    if (restoreFocus && restoreFocus->isVisible()) restoreFocus->setFocus(Qt::OtherFocusReason);
    else if (presenter->view_) presenter->view_->setFocus(Qt::OtherFocusReason);
    // Captures the presenter but not the closed controller, which may already be destroyed when
    // this runs.
    runOnMain([presenter = QPointer<ViewControllerBase>(presenter), coversPresenter, animated,
               completion = std::move(completion)] {
        if (coversPresenter && presenter) presenter->viewDidAppear(animated);
        if (completion) completion();
    });
}

}  // namespace inkvale
