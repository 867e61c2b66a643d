// The drawing screen's bars: the top bar (undo, redo, drawings, layers, full screen) and the brush bar, the
// layout of the screen from its constraints, the bar heights and shadows, and the bars'
// animations in and out of full screen.
#include "SketchPadView.h"
#include "SketchPadParts.h"

#include "core/Log.h"
#include "services/RatingPrompt.h"
#include "ui/Shell.h"

using namespace sketchpad::parts;
using sketchpad::BarPanel;

// ---------------------------------------------------------------- the top bar and the brush bar

void SketchPadView::buildTopBar() {
    // The bar spans the full width, but its buttons sit in two groups: stackUndoRedoOptions on the
    // left, which fades as one widget, and the fit and full screen buttons on the right, which
    // belong to the bar itself and so stay visible in full screen.
    topOptionsView = new QWidget(this);
    topOptionsView->setObjectName("topOptionsView");
    // Holds the bar's distance from the top of the view. Changing the constant moves nothing until
    // layoutIfNeeded() reads it.
    constTopOptionsViewTop = new Constraint("constTopOptionsViewTop", 0, this);
    auto* bar = rowLayout(topOptionsView, 0);
    bar->setContentsMargins(kTopBarMargin, 0, kTopBarMargin, 0);

    stackUndoRedoOptions = new QWidget(topOptionsView);
    stackUndoRedoOptions->setObjectName("stackUndoRedoOptions");
    auto* undoRedo = rowLayout(stackUndoRedoOptions, 4);
    btnUndo = new Button("btnUndo", 0, "undo", Button::Style::round, stackUndoRedoOptions);
    btnRedo = new Button("btnRedo", 0, "redo", Button::Style::round, stackUndoRedoOptions);
    undoRedo->addWidget(btnUndo);
    undoRedo->addWidget(btnRedo);
    btnDrawings = new Button("btnDrawings", 0, "drawings", Button::Style::round, stackUndoRedoOptions);
    undoRedo->addWidget(btnDrawings);
    btnLayers = new Button("btnLayers", 0, "layers", Button::Style::round, stackUndoRedoOptions);
    undoRedo->addWidget(btnLayers);
    btnFit = new Button("btnFit", 0, "fit", Button::Style::round, topOptionsView);
    btnFullScreenPreview = new Button("btnFullScreenPreview", 0, "fullscreen", Button::Style::round, topOptionsView,
                                      "fullscreen_exit");
    bar->addWidget(stackUndoRedoOptions);
    bar->addStretch();
    bar->addWidget(btnFit);
    bar->addSpacing(4);
    bar->addWidget(btnFullScreenPreview);

    // One table row wires one button: spoken name, tooltip and the member function its click
    // calls. A button added to the bar needs a row here too, or its click does nothing.
    struct Named { Button* button; const char* name; const char* tip; void (SketchPadView::*action)(QAbstractButton*); };
    for (const Named& n : {Named{btnUndo, "Undo", "Undo (Ctrl+Z)", &SketchPadView::btnUndoTapped},
                           Named{btnRedo, "Redo", "Redo (Ctrl+Shift+Z)", &SketchPadView::btnRedoTapped},
                           Named{btnDrawings, "Drawings", "Drawings (Ctrl+Shift+O)", &SketchPadView::btnDrawingsTapped},
                           Named{btnLayers, "Layers", "Layers (L)", &SketchPadView::btnLayersTapped},
                           Named{btnFit, "Fit", "Fit the paper to the window (Ctrl+0)", &SketchPadView::btnFitTapped},
                           Named{btnFullScreenPreview, "Full screen", "Full screen (F11)", &SketchPadView::btnFullScreenTapped}}) {
        n.button->setAccessibleName(n.name);
        n.button->setToolTip(n.tip);
        // The row is captured by value because the list it comes from is gone once the loop ends,
        // long before a click. A reference would dangle.
        connect(n.button, &QAbstractButton::clicked, this, [this, n] { (this->*n.action)(n.button); });
    }
}

void SketchPadView::buildBrushBar() {
    // The bar is built out of sight: its bottom offset is minus its own height and its alpha is 0.
    // showBrushContainer() later brings both to their visible values.
    brushContainerView = new BarPanel("brushContainerView", this);
    constBrushContainerViewHeight = new Constraint("constBrushContainerViewHeight", kBarHeight, this);
    constBrushContainerViewBottom = new Constraint("constBrushContainerViewBottom", -kBarHeight, this);
    constBrushesStackViewHeight = new Constraint("constBrushesStackViewHeight", kBarHeight, this);
    stackViewBrushes = new QWidget(brushContainerView->contentView());
    stackViewBrushes->setObjectName("stackViewBrushes");
    // The layout has to exist before addBarButtons() runs, since that adds each button through
    // row->layout().
    rowLayout(stackViewBrushes, 0);
    arrBrushTypesButtons = addBarButtons(stackViewBrushes, {
        {"btnPencil", kTagPencil, "pencil", "Pencil", "Pencil (P) — double-click for size and opacity", &SketchPadView::btnPencilTapped},
        {"btnCrayon", kTagCrayon, "crayon", "Crayon", "Crayon (C) — double-click for size and opacity", &SketchPadView::btnCrayonTapped},
        {"btnBristle", kTagBristle, "bristle", "Bristle pen", "Bristle pen (B) — double-click for size and opacity", &SketchPadView::btnBristleTapped},
        {"btnBrushes", kTagBrushes, "brushes", "Brushes", "Brushes", &SketchPadView::btnBrushesTapped},
        {"btnEraser", kTagEraser, "eraser", "Eraser", "Eraser (E) — double-click for size and opacity", &SketchPadView::btnEraserTapped},
    });
    // The swatch and the dot join the same row after the five tools, so the row holds seven items.
    // layoutIfNeeded() takes its width from that count, and an item added here widens the row
    // without further changes.
    colourSwatch = new sketchpad::ColourSwatch(stackViewBrushes);
    sizeDot = new sketchpad::SizeDot(stackViewBrushes);
    for (QAbstractButton* state : {static_cast<QAbstractButton*>(colourSwatch), static_cast<QAbstractButton*>(sizeDot)}) {
        state->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        state->setMaximumWidth(kButtonSlot);
        stackViewBrushes->layout()->addWidget(state);
    }
    // These two open panels through the delegate and pass themselves as the sender, unlike the
    // tools, which go through a tapped method of the view.
    connect(colourSwatch, &QAbstractButton::clicked, this, [this] { raise(&SketchPadDelegate::showColorPanel, colourSwatch); });
    connect(sizeDot, &QAbstractButton::clicked, this, [this] { raise(&SketchPadDelegate::showSizeOpacityPanel, sizeDot); });
    sketchpad::setAlpha(*brushContainerView, 0);
}

// Makes the buttons of either bar and returns them in the order of the list. That order is a
// contract: selectShapeMode() finds the shapes button by its index, so reordering a list can
// highlight the wrong one. The row widget owns the buttons; the vector only points at them.
std::vector<SketchPadView::Button*> SketchPadView::addBarButtons(QWidget* row, std::initializer_list<BarButton> buttons) {
    std::vector<Button*> made;
    for (const BarButton& b : buttons) {
        auto* button = new Button(b.outlet, b.tag, b.icon, Button::Style::bar, row);
        button->setAccessibleName(b.name);
        button->setToolTip(b.tip);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setMaximumWidth(kButtonSlot);
        // The action is copied out of b, which refers to a list that lives only as long as this
        // call.
        connect(button, &QAbstractButton::clicked, this, [this, button, action = b.action] { (this->*action)(button); });
        row->layout()->addWidget(button);
        made.push_back(button);
    }
    return made;
}

// ---------------------------------------------------------------- layout, bar heights and shadows

void SketchPadView::resizeEvent(QResizeEvent* event) {
    View::resizeEvent(event);
    // Running animations are ended first, so that the layout below works out every frame for the
    // new size with none still under way.
    sketchpad::finishAnimations(animatedViews());
    // The dragged position was measured in the old height. Once it is dropped, one of the two
    // drawer constraints must be active, or layoutDrawer() would fall back on the drawer's old
    // top.
    draggedDrawerTop_.reset();
    if (!constOptionsOpenedConstraint->isActive && !constOptionsVisibleConstraint->isActive)
        constOptionsVisibleConstraint->isActive = true;  // a drag cut short by a resize settles closed
    layoutIfNeeded();
    applyShadows();
}

// Despite its name this lays everything out on each call. It reads the constraints' constants and
// sets plain geometry, so callers change a constant first and then call it, often inside an
// animation block.
void SketchPadView::layoutIfNeeded() {
    const int w = width(), h = height();
    const int bar = int(std::lround(barHeight()));
    // "Fit" keeps the paper clear of the bars (set before the area's size, which may fit a
    // paper); the zoom shows between the top buttons.
    drawingArea->navigation()->setBarMargins(
        QMarginsF(kTopBarMargin, kTopBarHeight + kFitGap, kTopBarMargin, bar + kDrawerHandleHeight + kFitGap));
    drawingArea->setGeometry(rect());

    topOptionsView->setGeometry(0, int(std::lround(constTopOptionsViewTop->constant)), w, kTopBarHeight);
    // Forces the row to place its children now. The mask and the zoom label's room below are both
    // taken from the children's geometry, which would otherwise still be that of the previous
    // size.
    topOptionsView->layout()->activate();
    // Only the buttons take presses; the rest of the bar lets them through to the drawing.
    QRegion buttons;
    for (QWidget* child : {stackUndoRedoOptions, static_cast<QWidget*>(btnFit), static_cast<QWidget*>(btnFullScreenPreview)})
        buttons += child->geometry();
    // A mask limits painting as well as presses, so a new widget in the top bar stays invisible
    // until its geometry is added to the region.
    topOptionsView->setMask(buttons);
    // The zoom shows between the top buttons, or under them when the window is too narrow.
    const int topBarTop = int(std::lround(constTopOptionsViewTop->constant));
    // QRect::right() is the last pixel inside, hence the + 1 and - 1 to get the free pixels
    // between the groups. With the bar at 0 the rectangle covers rows 0 to 63. In a narrow window
    // the left group can reach the fit button, and the rectangle is then empty.
    const QRect between(QPoint(stackUndoRedoOptions->geometry().right() + 1, topBarTop),
                        QPoint(btnFit->geometry().left() - 1, topBarTop + kTopBarHeight - 1));
    drawingArea->navigation()->setLabelRoom(between, topBarTop + kTopBarHeight);

    // The constant is the gap under the bar, negative when it is pushed out. In a view 800 high
    // with a bar of 90, a constant of 0 gives a top of 710, and -90 gives 800, just below the
    // edge.
    const int barTop = h - int(std::lround(constBrushContainerViewBottom->constant)) - bar;
    brushContainerView->setFrame(QRect(0, barTop, w, bar));
    const int rowHeight = int(std::lround(constBrushesStackViewHeight->constant));
    // Seven items of 72 and two margins of 12 make 528. A narrower window caps the row at its own
    // width and the buttons shrink to share it.
    const int rowWidth = std::min(w, stackViewBrushes->layout()->count() * kButtonSlot + 2 * kTopBarMargin);
    stackViewBrushes->setGeometry((w - rowWidth) / 2, (bar - rowHeight) / 2, rowWidth, rowHeight);

    // The drawer hangs from the bar's top, so it is placed after the bar and follows it in and out
    // of full screen.
    layoutDrawer(barTop, bar);

    // Drawn back to front: the drawing, the drawer, the bar, the top buttons.
    optionsContainerView->raise();
    brushContainerView->raise();
    topOptionsView->raise();
}

// Sets the height for the kind of device in each constraint that depends on it, then lays out
// again. The drawer's offset of -h is deeper than the -h / 1.5 of a closed drawer: for h = 90 it
// sits 30 points lower, with its handle behind the bar.
void SketchPadView::applyBarHeights() {
    const double h = inkvale::isPad() ? kPadBarHeight : kBarHeight;
    constBrushContainerViewHeight->constant = h;
    constBrushesStackViewHeight->constant = h;
    constOptionsVisibleConstraint->constant = -h;
    if (constBrushContainerViewBottom->constant < 0)
        constBrushContainerViewBottom->constant = -h;  // still out of sight: as far down as it is high
    // Has to run before fit() below, because it hands the navigation the margins and the area that
    // a fitted paper is measured against.
    layoutIfNeeded();
    applyShadows();
    drawingArea->navigation()->fit();  // the screen's own paper: centred in the area, as large as it
}

// Runs after layoutIfNeeded() in both resizeEvent() and applyBarHeights(), when the frames are
// already in place.
void SketchPadView::applyShadows() {
    using sketchpad::PanelShadow;
    optionsContainerView->setShadow(PanelShadow{24, QPointF(0, -8), 16, 0.6, 12});
    brushContainerView->setShadow(PanelShadow{24, QPointF(0, -8), 10, 0.6, 12});
    viewDrawingHolder->setShadow(PanRotateZoomImageView::Shadow{2, QPointF(0, 0), 8, 0.25, 1});
}

// ---------------------------------------------------------------- bar animations, full screen

std::vector<QPointer<QWidget>> SketchPadView::animatedViews() const {
    // The shared list for starting the bar animations and for ending them on a resize. The
    // pointers become null if a widget is destroyed in the meantime.
    return {brushContainerView, optionsContainerView, stackUndoRedoOptions};
}

// The first argument is ignored, so true and false at the call sites give the same motion.
void SketchPadView::springAnimation(bool, const std::function<void()>& animations, std::function<void(bool)> completion) {
    // The spring sets the pace; an ease-in or ease-out curve adds nothing to it.
    sketchpad::animate(animatedViews(), kSpringDuration, 0, sketchpad::SpringTiming{kSpringDamping, kSpringVelocity},
                       animations, std::move(completion));
}

// A plain timed animation without a spring, and with no completion to wait on.
void SketchPadView::fade(const std::function<void()>& animations) {
    sketchpad::animate(animatedViews(), kFadeDuration, 0, std::nullopt, animations);
}

// Brings back the bar and the drawer but not the undo group, which btnFullScreenTapped() fades in
// itself.
void SketchPadView::showBrushContainer() {
    springAnimation(
        true,
        [this] {
            constBrushContainerViewBottom->constant = 0;
            sketchpad::setAlpha(*brushContainerView, 1);
            layoutIfNeeded();
        },
        [](bool) { platform::log("Animation In Complete"); });
    fade([this] { sketchpad::setAlpha(*optionsContainerView, 1); });
}

// Pushes the bar down by its laid-out height, which puts its top exactly at the view's bottom
// edge. The drawer goes along because its place is worked out from the bar's top.
void SketchPadView::hideBrushContainer() {
    springAnimation(
        false,
        [this] {
            constBrushContainerViewBottom->constant = -brushContainerView->frame().height();
            sketchpad::setAlpha(*brushContainerView, 0);
            sketchpad::setAlpha(*optionsContainerView, 0);
            layoutIfNeeded();
        },
        [](bool) { platform::log("Animation out Complete"); });
    fade([this] {
        sketchpad::setAlpha(*stackUndoRedoOptions, 0);
        layoutIfNeeded();
    });
}

void SketchPadView::btnDrawingsTapped(QAbstractButton* sender) {
    // The delegate is held weakly. Locking it keeps it alive for the call, and with no delegate
    // the tap does nothing.
    if (auto delegate = this->delegate.lock()) delegate->showDrawings(sender);
}

void SketchPadView::btnLayersTapped(QAbstractButton* sender) {
    if (auto delegate = this->delegate.lock()) delegate->showLayers(sender);
}

void SketchPadView::btnFitTapped(QAbstractButton*) { drawingArea->navigation()->fit(); }

void SketchPadView::btnFullScreenTapped(QAbstractButton*) {
    inkvale::countActionForReviewPrompt();
    // Selected means the bars are hidden now, so this tap brings them back.
    if (btnFullScreenPreview->isSelected()) {
        showBrushContainer();
        fade([this] {
            sketchpad::setAlpha(*stackUndoRedoOptions, 1);
            layoutIfNeeded();
        });
    } else {
        hideBrushContainer();
    }
    // Flipped last, since the branch above depends on the old state.
    btnFullScreenPreview->setSelected(!btnFullScreenPreview->isSelected());
}

// Only makes the window match the button and never changes the button, so it has to follow the tap
// that flipped it.
void SketchPadView::toggleWindowFullScreen() {
    QWidget* top = window();
    if (btnFullScreenPreview->isSelected()) top->showFullScreen();
    else top->showNormal();
}
