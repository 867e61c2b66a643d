#pragma once
// Modal presentation of one controller over another: the styles, the popover's anchor and
// delegate, and the geometry that places popovers and sheets inside a window.
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace inkvale {

enum class UIModalPresentationStyle { fullScreen, pageSheet, popover, overCurrentContext };
// The direction the popover's arrow points: `down` puts the panel above its anchor.
enum class UIPopoverArrowDirection { any, up, down, left, right };

// Asked before a click outside a popover closes it. Held weakly: the delegate must outlive
// the popover or be cleared.
class UIPopoverPresentationControllerDelegate {
public:
    virtual ~UIPopoverPresentationControllerDelegate() = default;
    virtual bool popoverPresentationControllerShouldDismissPopover() { return true; }
};

// Where a popover points. With no source view the presenting controller's view is used;
// an empty source rectangle is the source view's centre.
struct UIPopoverPresentationController {
    QPointer<QWidget> sourceView;
    QRect sourceRect;  // in sourceView's coordinates
    UIPopoverArrowDirection permittedArrowDirections = UIPopoverArrowDirection::down;
    UIPopoverPresentationControllerDelegate* delegate = nullptr;
};

// The popover's look, shared by the placement and the painting.
struct PopoverMetrics {
    static constexpr int kArrowHeight = 13;
    static constexpr int kArrowWidth = 28;
    static constexpr int kCornerRadius = 13;
    static constexpr int kWindowMargin = 10;  // kept free between the panel and the window's edges
};

// A popover's frame in its window: `frame` holds the panel and its arrow, `content` the
// presented view; `arrow` is the direction actually used and `arrowTip` touches the anchor.
struct PopoverPlacement {
    QRect frame;
    QRect content;
    UIPopoverArrowDirection arrow = UIPopoverArrowDirection::down;
    QPoint arrowTip;
};

// Places a panel of `contentSize` beside `anchor` (both in the window's coordinates) inside
// `bounds`, with the arrow in one of the permitted directions. The content shrinks when the
// window has too little room; it never leaves `bounds`. `any` takes the first arrow direction of
// down, up, left, right where the content fits whole, otherwise the one with the most room.
PopoverPlacement placePopover(QRect bounds, QRect anchor, QSize contentSize, UIPopoverArrowDirection permitted);

// A page sheet's frame: `preferred` (or kDefaultSheetSize when empty), centred in
// `bounds` and shrunk to keep kSheetMargin free at every edge.
constexpr QSize kDefaultSheetSize{540, 620};
constexpr int kSheetMargin = 20;
QRect centredSheetFrame(QRect bounds, QSize preferred);

}  // namespace inkvale
