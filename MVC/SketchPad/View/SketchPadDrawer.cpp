// The option drawer: its handle ("Options") and option row, its place behind the brush bar,
// opening and closing, and dragging it by hand.
#include "SketchPadView.h"
#include "SketchPadParts.h"

#include "core/Log.h"
#include "services/RatingPrompt.h"
#include "ui/Shell.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>

using namespace sketchpad::parts;
using sketchpad::BarPanel;

namespace {

// The drag band: from kLowBand × bar height up to bar height × kPadHighBand on a tablet,
// bar height + bar height ÷ kPhoneHighDivisor on a phone.
constexpr double kLowBand = 0.75, kPadHighBand = 1.5, kPhoneHighDivisor = 1.6;

}  // namespace

// ---------------------------------------------------------------- the drawer and its layout

void SketchPadView::buildDrawer() {
    optionsContainerView = new BarPanel("optionsContainerView", this);
    // Of these two constraints one is active at rest, and it decides where layoutDrawer() puts the
    // drawer. The drawer starts on the second, lowered by a full bar height. Both are off only
    // during a drag.
    constOptionsOpenedConstraint = new Constraint("constOptionsOpenedConstraint", kBarHeight / kOpenedDivisor, this, false);
    constOptionsVisibleConstraint = new Constraint("constOptionsVisibleConstraint", -kBarHeight, this, true);
    QWidget* content = optionsContainerView->contentView();

    btnOptionsDrawer = new Button("btnOptionsDrawer", 0, "chevron_up", Button::Style::handle, content, "chevron_down");
    btnOptionsDrawer->setAccessibleName("Options");
    btnOptionsDrawer->setToolTip("Options");
    connect(btnOptionsDrawer, &QAbstractButton::clicked, this, [this] { btnOptionsDrawerTapped(btnOptionsDrawer); });

    stackViewOptions = new QWidget(content);
    stackViewOptions->setObjectName("stackViewOptions");
    rowLayout(stackViewOptions, 0);
    // Shapes has to stay second, because selectShapeMode() highlights the button at index 1.
    arrOptionsButtons = addBarButtons(stackViewOptions, {
        {"btnText", kTagText, "text", "Text", "Text", &SketchPadView::btnFontsTapped},
        {"btnShapes", kTagShapes, "shapes", "Shapes", "Shapes", &SketchPadView::btnShapesTapped},
        {"btnPictures", kTagPictures, "pictures", "Pictures", "Pictures", &SketchPadView::btnGalleryTapped},
        {"btnClear", kTagClear, "clear", "Clear", "Clear", &SketchPadView::btnClearTapped},
        {"btnColor", kTagColor, "colour", "Colour", "Colour", &SketchPadView::btnColorTapped},
        {"btnEyedropper", kTagEyedropper, "eyedropper", "Eyedropper", "Eyedropper (I, Ctrl+click or Alt+click)",
         &SketchPadView::btnEyedropperTapped},
    });
    // Unseen until showBrushContainer() fades it in.
    sketchpad::setAlpha(*optionsContainerView, 0);
}

void SketchPadView::layoutDrawer(int barTop, int bar) {
    const int w = width();
    // The drawer: its handle, then the option row, then the part that tucks under the bar.
    const int drawerHeight = kDrawerHandleHeight + int(std::lround(bar / -kVisibleDivisor));
    // A window narrower than the two insets gives a width of 0 instead of a negative one.
    const int drawerWidth = std::max(0, w - 2 * kDrawerSideInset);
    int drawerTop;
    // Both divisors are negative, so a constant lowers the drawer behind the bar. For a bar of 90
    // the drawer is 28 + 60 = 88 high. Open, the constant is -18 and the top lies 70 above the
    // bar; closed, it is -60 and the top lies 28 above, which is just the handle. With neither
    // active, the position of the drag holds.
    if (constOptionsOpenedConstraint->isActive) drawerTop = barTop - int(std::lround(constOptionsOpenedConstraint->constant)) - drawerHeight;
    else if (constOptionsVisibleConstraint->isActive) drawerTop = barTop - int(std::lround(constOptionsVisibleConstraint->constant)) - drawerHeight;
    else drawerTop = draggedDrawerTop_.value_or(optionsContainerView->frame().top());
    optionsContainerView->setFrame(QRect(kDrawerSideInset, drawerTop, drawerWidth, drawerHeight));
    btnOptionsDrawer->setGeometry((drawerWidth - 64) / 2, 0, 64, kDrawerHandleHeight);
    // The row gets only the part that shows when open: 60 - 18 = 42 for a bar of 90, so it ends
    // exactly at the bar's top edge.
    const int optionsHeight = int(std::lround(bar / -kVisibleDivisor - bar / -kOpenedDivisor));
    // Six buttons of 72 make 432, or less when the drawer is narrower.
    const int optionsWidth = std::min(drawerWidth, int(arrOptionsButtons->size()) * kButtonSlot);
    stackViewOptions->setGeometry((drawerWidth - optionsWidth) / 2, kDrawerHandleHeight, optionsWidth, optionsHeight);
}

// ---------------------------------------------------------------- opening, closing, the drag

void SketchPadView::btnOptionsDrawerTapped(QAbstractButton*) {
    inkvale::countActionForReviewPrompt();
    // The selected state changes when an animation completes, not at the tap, so it tells where
    // the drawer last came to rest.
    if (btnOptionsDrawer->isSelected()) closeOptionsDrawer(false);
    else openOptionsDrawer();
}

// Switches the constraints at once and animates only the constant and the layout. The completion
// holds the button by a QPointer, since the button may be gone by the time it runs.
void SketchPadView::openOptionsDrawer() {
    constOptionsOpenedConstraint->isActive = true;
    constOptionsVisibleConstraint->isActive = false;
    draggedDrawerTop_.reset();
    springAnimation(
        true,
        [this] {
            constOptionsOpenedConstraint->constant = constBrushContainerViewHeight->constant / kOpenedDivisor;
            layoutIfNeeded();
        },
        [drawer = QPointer<Button>(btnOptionsDrawer)](bool) { if (drawer) drawer->setSelected(true); });
}

// With hidingOptions the drawer also fades out as it closes; without it the handle stays in sight.
// The alpha is set either way, so closing can also reveal a hidden drawer.
void SketchPadView::closeOptionsDrawer(bool hidingOptions) {
    constOptionsOpenedConstraint->isActive = false;
    constOptionsVisibleConstraint->isActive = true;
    draggedDrawerTop_.reset();
    springAnimation(
        true,
        [this, hidingOptions] {
            constOptionsVisibleConstraint->constant = constBrushContainerViewHeight->constant / kVisibleDivisor;
            sketchpad::setAlpha(*optionsContainerView, hidingOptions ? 0 : 1);
            layoutIfNeeded();
        },
        [drawer = QPointer<Button>(btnOptionsDrawer)](bool) { if (drawer) drawer->setSelected(false); });
}

void SketchPadView::handleDrawerDrag(PanState state, QPointF translation) {
    const double H = brushContainerView->frame().height();
    const double low = kLowBand * H;
    const double high = inkvale::isPad() ? H * kPadHighBand : H + H / kPhoneHighDivisor;
    // The height of the drawer's centre above the view's bottom edge, so a greater d means a
    // drawer further open. A downward step t lowers it, hence d - t below.
    const double d = height() - optionsContainerView->center().y();
    switch (state) {
        case PanState::began: optionViewOriginalCenter = optionsContainerView->center(); break;
        case PanState::changed: {
            // With both constraints off, a layout during the drag keeps the drawer at
            // draggedDrawerTop_ instead of pulling it back.
            constOptionsOpenedConstraint->isActive = false;
            constOptionsVisibleConstraint->isActive = false;
            // Ended before the frame is read, so the step starts from a settled position.
            sketchpad::finishAnimations({optionsContainerView});
            const double t = translation.y();
            QRect frame = optionsContainerView->frame();
            // A step that would leave the band is dropped whole, not shortened to the limit, and
            // the drawer stays where it is.
            if (low <= d - t && d - t <= high) {
                frame.translate(0, int(std::lround(t)));
            } else {
                platform::log("Incoming here...");
            }
            draggedDrawerTop_ = frame.top();
            optionsContainerView->setFrame(frame);
            break;
        }
        case PanState::ended:
            // The middle of the band decides. For a bar of 90 on a tablet that is 101.25: a closed
            // drawer's centre is at 74 and an open one's at 116, so it must be pulled well past
            // halfway to open.
            if (d >= (low + high) / 2) openOptionsDrawer();
            else closeOptionsDrawer(false);
            break;
    }
}

bool SketchPadView::eventFilter(QObject* watched, QEvent* event) {
    if (drawingArea && watched == drawingArea->viewport()) {
        // The paper's zoom may have changed since the pointer was made (a zoom repaints).
        switch (event->type()) {
            case QEvent::Enter:
            case QEvent::MouseMove:
            case QEvent::Paint:
            case QEvent::Wheel: updatePointer(); break;
            // Returning true consumes the event, so the paper's own menu is the only one shown.
            case QEvent::ContextMenu:
                showPaperMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            default: break;
        }
        return View::eventFilter(watched, event);
    }
    // From here on only the drawer's panel and its content count. A press on one of its buttons
    // goes to that button and starts no drag.
    if (watched != optionsContainerView && watched != optionsContainerView->contentView())
        return View::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() != Qt::LeftButton) return false;
            dragPress_ = mouse->globalPosition().toPoint();
            dragLast_ = *dragPress_;
            dragging_ = false;
            return true;
        case QEvent::MouseMove: {
            // No press was taken here, so the move belongs to someone else.
            if (!dragPress_) return false;
            const QPoint at = mouse->globalPosition().toPoint();
            if (!dragging_) {
                // A small tremble is swallowed without moving the drawer. Once the threshold is
                // passed, dragLast_ still holds the press point, so the first step covers the
                // whole distance and the drawer catches up with the pointer.
                if ((at - *dragPress_).manhattanLength() < QApplication::startDragDistance()) return true;
                dragging_ = true;
                handleDrawerDrag(PanState::began, {});
            }
            handleDrawerDrag(PanState::changed, QPointF(at - dragLast_));
            dragLast_ = at;  // the translation starts again at zero
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (!dragPress_) return false;
            // A press and release without a drag settles nothing and only clears the state.
            if (dragging_) handleDrawerDrag(PanState::ended, {});
            dragPress_.reset();
            dragging_ = false;
            return true;
        default: return false;
    }
}
