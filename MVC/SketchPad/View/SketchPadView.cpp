#include "SketchPadView.h"

#include "Canvas.h"
#include "LineStrip.h"
#include "Records.h"
#include "core/Log.h"
#include "core/Screen.h"
#include "services/PhotoLibrary.h"
#include "services/RatingPrompt.h"
#include "ui/Shell.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

// Contents:
//   set-up and the view tree
//   layout, bar heights and shadows
//   bar and drawer animations, the drawer drag
//   actions
//   brush, highlight, shapes
//   undo, redo, save

namespace {

using sketchpad::BarPanel;
using sketchpad::SketchPadButton;

constexpr int kTopBarHeight = 64;
constexpr int kTopBarMargin = 12;
constexpr int kDrawerHandleHeight = 28;
constexpr int kDrawerSideInset = 12;
constexpr int kButtonSlot = 72;  // the widest a bar button grows
// The drawer's shown part when open tucks this far under the brush bar: bar height ÷ 5;
// closed, bar height ÷ 1.5 (so the handle stays in sight).
constexpr double kOpenedDivisor = -5, kVisibleDivisor = -1.5;
// The drag band: from kLowBand × bar height up to bar height × kPadHighBand on a tablet,
// bar height + bar height ÷ kPhoneHighDivisor on a phone.
constexpr double kLowBand = 0.75, kPadHighBand = 1.5, kPhoneHighDivisor = 1.6;

// Forwards the overlay's delegate calls to the view, which outlives it.
class OverlayDelegate final : public VectorDrawViewDelegate {
public:
    explicit OverlayDelegate(SketchPadView* view) : view_(view) {}
    void vectorDrawDidFinishDrawing(VectorDrawView&, const VectorTouch&) override {
        if (view_) view_->transferShapeToCanvas();
    }

private:
    QPointer<SketchPadView> view_;
};

QHBoxLayout* rowLayout(QWidget* row, int spacing) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

// ---------------------------------------------------------------- set-up and the view tree

SketchPadView::~SketchPadView() = default;

void SketchPadView::setup() {
    View::setup();  // 1. white
    setObjectName("SketchPadView");

    drawingArea = new DrawingArea(this);
    drawingArea->setObjectName("drawingArea");
    drawingArea->setAccessibleName("Drawing");
    drawingArea->setToolTip("Drawing");
    viewDrawingHolder = drawingArea->holder();
    shapesDrawView = drawingArea->shapesDrawView();
    buildTopBar();
    buildDrawer();
    buildBrushBar();
    addKeys();

    // 2. The brush buttons fit their images and report repeated presses.
    for (auto* button : stackViewBrushes->findChildren<Button*>(QString(), Qt::FindDirectChildrenOnly)) {
        platform::log("Setting Brush Image Content Mode");
        connect(button, &Button::touchDownRepeat, this, [this, button](int taps) { multipleTap(button, taps); });
    }
    // 3. After the current pass: bar heights, the drawer's drag, the pencil highlighted.
    QMetaObject::invokeMethod(
        this,
        [this] {
            applyBarHeights();
            optionsContainerView->installEventFilter(this);
            optionsContainerView->contentView()->installEventFilter(this);
            highlight(arrBrushTypesButtons->at(0));
        },
        Qt::QueuedConnection);
    // 4. The bar slides in, then the drawer settles closed.
    inkvale::runAfter(kShowBarDelay, [this] {
        showBrushContainer();
        inkvale::runAfter(kCloseDrawerDelay, [this] { closeOptionsDrawer(false); }, this);
    }, this);
    // 5. The start brush: the canvas is made at the area's first layout, the brush then.
    connect(drawingArea, &DrawingArea::canvasReady, this, [this] { if (brushPending_) applyBrush(); });
    applyBrush();
    // 6. The shape overlay.
    setupOverlay();
}

void SketchPadView::setupOverlay() {
    overlayDelegate_ = std::make_shared<OverlayDelegate>(this);
    shapesDrawView->setDelegate(overlayDelegate_);
    shapesDrawView->setBrush(std::make_shared<VectorBrush>(platform::Color::black(), 2, 1, 1, VectorColorBlendMode::normal));
    shapesDrawView->drawMode = VectorDrawView::DrawMode::line;
    shapesDrawView->allowedTouchTypes = {VectorDrawView::TouchType::finger, VectorDrawView::TouchType::pencil};
    shapesDrawView->setVisible(false);
}

void SketchPadView::buildTopBar() {
    topOptionsView = new QWidget(this);
    topOptionsView->setObjectName("topOptionsView");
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
    btnFullScreenPreview = new Button("btnFullScreenPreview", 0, "fullscreen", Button::Style::round, topOptionsView,
                                      "fullscreen_exit");
    bar->addWidget(stackUndoRedoOptions);
    bar->addStretch();
    bar->addWidget(btnFullScreenPreview);

    struct Named { Button* button; const char* name; const char* tip; void (SketchPadView::*action)(QAbstractButton*); };
    for (const Named& n : {Named{btnUndo, "Undo", "Undo (Ctrl+Z)", &SketchPadView::btnUndoTapped},
                           Named{btnRedo, "Redo", "Redo (Ctrl+Shift+Z)", &SketchPadView::btnRedoTapped},
                           Named{btnFullScreenPreview, "Full screen", "Full screen (F11)", &SketchPadView::btnFullScreenTapped}}) {
        n.button->setAccessibleName(n.name);
        n.button->setToolTip(n.tip);
        connect(n.button, &QAbstractButton::clicked, this, [this, n] { (this->*n.action)(n.button); });
    }
}

void SketchPadView::buildBrushBar() {
    brushContainerView = new BarPanel("brushContainerView", this);
    constBrushContainerViewHeight = new Constraint("constBrushContainerViewHeight", kBarHeight, this);
    constBrushContainerViewBottom = new Constraint("constBrushContainerViewBottom", -kBarHeight, this);
    constBrushesStackViewHeight = new Constraint("constBrushesStackViewHeight", kBarHeight, this);
    stackViewBrushes = new QWidget(brushContainerView->contentView());
    stackViewBrushes->setObjectName("stackViewBrushes");
    auto* row = rowLayout(stackViewBrushes, 0);

    struct Entry { const char* outlet; int tag; const char* icon; const char* name; const char* tip;
                   void (SketchPadView::*action)(QAbstractButton*); };
    const Entry entries[] = {
        {"btnPencil", kTagPencil, "pencil", "Pencil", "Pencil (P) — double-click for size and opacity", &SketchPadView::btnPencilTapped},
        {"btnCrayon", kTagCrayon, "crayon", "Crayon", "Crayon (C) — double-click for size and opacity", &SketchPadView::btnCrayonTapped},
        {"btnBristle", kTagBristle, "bristle", "Bristle pen", "Bristle pen (B) — double-click for size and opacity", &SketchPadView::btnBristleTapped},
        {"btnBrushes", kTagBrushes, "brushes", "Brushes", "Brushes", &SketchPadView::btnBrushesTapped},
        {"btnEraser", kTagEraser, "eraser", "Eraser", "Eraser (E) — double-click for size and opacity", &SketchPadView::btnEraserTapped},
    };
    arrBrushTypesButtons.emplace();
    for (const Entry& e : entries) {
        auto* button = new Button(e.outlet, e.tag, e.icon, Button::Style::bar, stackViewBrushes);
        button->setAccessibleName(e.name);
        button->setToolTip(e.tip);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setMaximumWidth(kButtonSlot);
        connect(button, &QAbstractButton::clicked, this, [this, button, action = e.action] { (this->*action)(button); });
        row->addWidget(button);
        arrBrushTypesButtons->push_back(button);
    }
    sketchpad::setAlpha(*brushContainerView, 0);
}

void SketchPadView::buildDrawer() {
    optionsContainerView = new BarPanel("optionsContainerView", this);
    constOptionsOpenedConstraint = new Constraint("constOptionsOpenedConstraint", kBarHeight / kOpenedDivisor, this, false);
    constOptionsVisibleConstraint = new Constraint("constOptionsVisibleConstraint", -kBarHeight, this, true);
    QWidget* content = optionsContainerView->contentView();

    btnOptionsDrawer = new Button("btnOptionsDrawer", 0, "chevron_up", Button::Style::handle, content, "chevron_down");
    btnOptionsDrawer->setAccessibleName("Options");
    btnOptionsDrawer->setToolTip("Options");
    connect(btnOptionsDrawer, &QAbstractButton::clicked, this, [this] { btnOptionsDrawerTapped(btnOptionsDrawer); });

    stackViewOptions = new QWidget(content);
    stackViewOptions->setObjectName("stackViewOptions");
    auto* row = rowLayout(stackViewOptions, 0);
    struct Entry { const char* outlet; int tag; const char* icon; const char* name; void (SketchPadView::*action)(QAbstractButton*); };
    const Entry entries[] = {
        {"btnText", kTagText, "text", "Text", &SketchPadView::btnFontsTapped},
        {"btnShapes", kTagShapes, "shapes", "Shapes", &SketchPadView::btnShapesTapped},
        {"btnPictures", kTagPictures, "pictures", "Pictures", &SketchPadView::btnGalleryTapped},
        {"btnClear", kTagClear, "clear", "Clear", &SketchPadView::btnClearTapped},
        {"btnColor", kTagColor, "colour", "Colour", &SketchPadView::btnColorTapped},
    };
    arrOptionsButtons.emplace();
    for (const Entry& e : entries) {
        auto* button = new Button(e.outlet, e.tag, e.icon, Button::Style::bar, stackViewOptions);
        button->setAccessibleName(e.name);
        button->setToolTip(e.name);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setMaximumWidth(kButtonSlot);
        connect(button, &QAbstractButton::clicked, this, [this, button, action = e.action] { (this->*action)(button); });
        row->addWidget(button);
        arrOptionsButtons->push_back(button);
    }
    sketchpad::setAlpha(*optionsContainerView, 0);
}

void SketchPadView::addKeys() {
    auto key = [this](const QKeySequence& sequence, std::function<void()> work) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(work));
    };
    auto brushButton = [this](int index) { return arrBrushTypesButtons->at(index); };
    key(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { btnUndoTapped(btnUndo); });
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { btnRedoTapped(btnRedo); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { btnRedoTapped(btnRedo); });
    key(QKeySequence(Qt::Key_F11), [this] {
        btnFullScreenTapped(btnFullScreenPreview);
        toggleWindowFullScreen();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { saveCopy(); });
    key(QKeySequence(Qt::Key_P), [this, brushButton] { btnPencilTapped(brushButton(0)); });
    key(QKeySequence(Qt::Key_C), [this, brushButton] { btnCrayonTapped(brushButton(1)); });
    key(QKeySequence(Qt::Key_B), [this, brushButton] { btnBristleTapped(brushButton(2)); });
    key(QKeySequence(Qt::Key_E), [this, brushButton] { btnEraserTapped(brushButton(4)); });
}

void SketchPadView::toggleWindowFullScreen() {
    QWidget* top = window();
    if (btnFullScreenPreview->isSelected()) top->showFullScreen();
    else top->showNormal();
}

// ---------------------------------------------------------------- layout, bar heights and shadows

void SketchPadView::resizeEvent(QResizeEvent* event) {
    View::resizeEvent(event);
    sketchpad::finishAnimations(animatedViews());
    draggedDrawerTop_.reset();
    if (!constOptionsOpenedConstraint->isActive && !constOptionsVisibleConstraint->isActive)
        constOptionsVisibleConstraint->isActive = true;  // a drag cut short by a resize settles closed
    layoutIfNeeded();
    applyShadows();
}

void SketchPadView::layoutIfNeeded() {
    const int w = width(), h = height();
    const int bar = int(std::lround(barHeight()));
    drawingArea->setGeometry(rect());

    topOptionsView->setGeometry(0, int(std::lround(constTopOptionsViewTop->constant)), w, kTopBarHeight);
    topOptionsView->layout()->activate();
    // Only the buttons take presses; the rest of the bar lets them through to the drawing.
    QRegion buttons;
    for (QWidget* child : {stackUndoRedoOptions, static_cast<QWidget*>(btnFullScreenPreview)}) buttons += child->geometry();
    topOptionsView->setMask(buttons);

    const int barTop = h - int(std::lround(constBrushContainerViewBottom->constant)) - bar;
    brushContainerView->setFrame(QRect(0, barTop, w, bar));
    const int rowHeight = int(std::lround(constBrushesStackViewHeight->constant));
    const int rowWidth = std::min(w, 5 * kButtonSlot + 2 * kTopBarMargin);
    stackViewBrushes->setGeometry((w - rowWidth) / 2, (bar - rowHeight) / 2, rowWidth, rowHeight);

    // The drawer: its handle, then the option row, then the part that tucks under the bar.
    const int drawerHeight = kDrawerHandleHeight + int(std::lround(bar / -kVisibleDivisor));
    const int drawerWidth = std::max(0, w - 2 * kDrawerSideInset);
    int drawerTop;
    if (constOptionsOpenedConstraint->isActive) drawerTop = barTop - int(std::lround(constOptionsOpenedConstraint->constant)) - drawerHeight;
    else if (constOptionsVisibleConstraint->isActive) drawerTop = barTop - int(std::lround(constOptionsVisibleConstraint->constant)) - drawerHeight;
    else drawerTop = draggedDrawerTop_.value_or(optionsContainerView->frame().top());
    optionsContainerView->setFrame(QRect(kDrawerSideInset, drawerTop, drawerWidth, drawerHeight));
    btnOptionsDrawer->setGeometry((drawerWidth - 64) / 2, 0, 64, kDrawerHandleHeight);
    const int optionsHeight = int(std::lround(bar / -kVisibleDivisor - bar / -kOpenedDivisor));
    const int optionsWidth = std::min(drawerWidth, 5 * kButtonSlot);
    stackViewOptions->setGeometry((drawerWidth - optionsWidth) / 2, kDrawerHandleHeight, optionsWidth, optionsHeight);

    // Drawn back to front: the drawing, the drawer, the bar, the top buttons.
    optionsContainerView->raise();
    brushContainerView->raise();
    topOptionsView->raise();
}

void SketchPadView::applyBarHeights() {
    const double h = inkvale::isPad() ? kPadBarHeight : kBarHeight;
    constBrushContainerViewHeight->constant = h;
    constBrushesStackViewHeight->constant = h;
    constOptionsVisibleConstraint->constant = -h;
    if (constBrushContainerViewBottom->constant < 0)
        constBrushContainerViewBottom->constant = -h;  // still out of sight: as far down as it is high
    layoutIfNeeded();
    applyShadows();
    viewDrawingHolder->setCenter(QRectF(drawingArea->viewport()->rect()).center());  // the scene is the area's own space
}

void SketchPadView::applyShadows() {
    using sketchpad::PanelShadow;
    optionsContainerView->setShadow(PanelShadow{24, QPointF(0, -8), 16, 0.6, 12});
    brushContainerView->setShadow(PanelShadow{24, QPointF(0, -8), 10, 0.6, 12});
    viewDrawingHolder->setShadow(PanRotateZoomImageView::Shadow{2, QPointF(0, 0), 8, 0.25, 1});
}

// ---------------------------------------------------------------- bar and drawer animations

std::vector<QPointer<QWidget>> SketchPadView::animatedViews() const {
    return {brushContainerView, optionsContainerView, stackUndoRedoOptions};
}

void SketchPadView::springAnimation(bool, const std::function<void()>& animations, std::function<void(bool)> completion) {
    // The spring sets the pace; an ease-in or ease-out curve adds nothing to it.
    sketchpad::animate(animatedViews(), kSpringDuration, 0, sketchpad::SpringTiming{kSpringDamping, kSpringVelocity},
                       animations, std::move(completion));
}

void SketchPadView::fade(const std::function<void()>& animations) {
    sketchpad::animate(animatedViews(), kFadeDuration, 0, std::nullopt, animations);
}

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
    const double d = height() - optionsContainerView->center().y();
    switch (state) {
        case PanState::began: optionViewOriginalCenter = optionsContainerView->center(); break;
        case PanState::changed: {
            constOptionsOpenedConstraint->isActive = false;
            constOptionsVisibleConstraint->isActive = false;
            sketchpad::finishAnimations({optionsContainerView});
            const double t = translation.y();
            QRect frame = optionsContainerView->frame();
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
            if (d >= (low + high) / 2) openOptionsDrawer();
            else closeOptionsDrawer(false);
            break;
    }
}

bool SketchPadView::eventFilter(QObject* watched, QEvent* event) {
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
            if (!dragPress_) return false;
            const QPoint at = mouse->globalPosition().toPoint();
            if (!dragging_) {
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
            if (dragging_) handleDrawerDrag(PanState::ended, {});
            dragPress_.reset();
            dragging_ = false;
            return true;
        default: return false;
    }
}

// ---------------------------------------------------------------- actions

void SketchPadView::selectBrushType(BrushSelectionType type, QAbstractButton* sender) {
    inkvale::countActionForReviewPrompt();
    brushSelectionType = type;
    applyBrush();
    highlight(sender);
}

void SketchPadView::btnPencilTapped(QAbstractButton* sender) { selectBrushType(BrushSelectionType::pencil, sender); }
void SketchPadView::btnCrayonTapped(QAbstractButton* sender) { selectBrushType(BrushSelectionType::crayon, sender); }
void SketchPadView::btnBristleTapped(QAbstractButton* sender) { selectBrushType(BrushSelectionType::pen, sender); }
void SketchPadView::btnEraserTapped(QAbstractButton* sender) { selectBrushType(BrushSelectionType::eraser, sender); }

void SketchPadView::raise(void (SketchPadDelegate::*request)(QAbstractButton*), QAbstractButton* sender) {
    inkvale::countActionForReviewPrompt();
    if (auto d = delegate.lock()) (d.get()->*request)(sender);
}

void SketchPadView::btnBrushesTapped(QAbstractButton* sender) { raise(&SketchPadDelegate::showBrushPanel, sender); }
void SketchPadView::btnFontsTapped(QAbstractButton* sender) { raise(&SketchPadDelegate::showTextPanel, sender); }
void SketchPadView::btnShapesTapped(QAbstractButton* sender) { raise(&SketchPadDelegate::showShapePanel, sender); }
void SketchPadView::btnGalleryTapped(QAbstractButton* sender) { raise(&SketchPadDelegate::showPictureMenu, sender); }
void SketchPadView::btnClearTapped(QAbstractButton* sender) { raise(&SketchPadDelegate::showClearMenu, sender); }
void SketchPadView::btnColorTapped(QAbstractButton* sender) { raise(&SketchPadDelegate::showColorPanel, sender); }

void SketchPadView::btnOptionsDrawerTapped(QAbstractButton*) {
    inkvale::countActionForReviewPrompt();
    if (btnOptionsDrawer->isSelected()) closeOptionsDrawer(false);
    else openOptionsDrawer();
}

void SketchPadView::btnFullScreenTapped(QAbstractButton*) {
    inkvale::countActionForReviewPrompt();
    if (btnFullScreenPreview->isSelected()) {
        showBrushContainer();
        fade([this] {
            sketchpad::setAlpha(*stackUndoRedoOptions, 1);
            layoutIfNeeded();
        });
    } else {
        hideBrushContainer();
    }
    btnFullScreenPreview->setSelected(!btnFullScreenPreview->isSelected());
}

void SketchPadView::multipleTap(QAbstractButton* sender, int tapCount) {
    auto* button = qobject_cast<Button*>(sender);
    if (!button || tapCount != 2) return;
    switch (button->tag()) {
        case kTagPencil:
        case kTagCrayon:
        case kTagBristle:
        case kTagEraser:
            if (auto d = delegate.lock()) d->showSizeOpacityPanel(sender);
            break;
        default: break;
    }
}

// ---------------------------------------------------------------- brush, highlight, shapes

void SketchPadView::applyBrush() {
    auto canvas = this->canvas();
    brushPending_ = !canvas;
    if (!canvas) return;
    BrushChoice choice;
    choice.brushSelectionType = brushSelectionType;
    choice.brushSelectionModel = brushSelectionModel;
    choice.brushSize = brushSize;
    choice.brushOpacity = brushOpacity;
    choice.brushColor = brushColor;
    ::applyBrush(*canvas, choice);
}

void SketchPadView::highlight(QAbstractButton* button) {
    auto* chosen = qobject_cast<Button*>(button);
    if (!chosen) return;
    shapesDrawView->setVisible(chosen->tag() == kTagShapes);
    const int inset = int(std::lround(inkvale::isPad() ? kHighlightInset * platform::Screen::main().nativeScale() : kHighlightInset));
    auto mark = [&](Button* b) {
        auto* line = b->findChild<QWidget*>("layer_border", Qt::FindDirectChildrenOnly);
        if (b->tag() != chosen->tag()) {
            delete line;
            return;
        }
        if (!line) {
            line = new QWidget(b);
            line->setObjectName("layer_border");
            line->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->setAutoFillBackground(true);
            QPalette colours = line->palette();
            colours.setColor(QPalette::Window, Qt::black);
            line->setPalette(colours);
        }
        line->setProperty("inset", inset);
        line->setGeometry(inset, 0, std::max(0, b->width() - 2 * inset), kHighlightHeight);
        line->show();
    };
    for (Button* b : arrBrushTypesButtons.value_or(std::vector<Button*>{})) mark(b);
    for (Button* b : arrOptionsButtons.value_or(std::vector<Button*>{})) mark(b);
}

void SketchPadView::selectShapeMode(VectorDrawView::DrawMode mode) {
    brushSelectionType = BrushSelectionType::shape;
    applyBrush();
    highlight(arrOptionsButtons->at(1));
    shapesDrawView->drawMode = mode;
}

void SketchPadView::transferShapeToCanvas() {
    auto canvas = this->canvas();
    std::vector<CGPoint> points;
    if (!shapesDrawView->drawItems.empty() && shapesDrawView->drawItems.front().path) {
        for (const auto& element : shapesDrawView->drawItems.front().path->elements())
            for (int i = 0; i < element.pointCount(); ++i) points.push_back(element.points[i]);
    }
    if (canvas && canvas->currentBrush()) {
        const auto& brush = *canvas->currentBrush();
        auto line = [&](CGPoint from, CGPoint to) {
            return MLLine{from, to, brush.pointSize, brush.pointStep, mlColor(brush.color(), 1)};
        };
        std::vector<MLLine> lines;
        switch (shapesDrawView->drawMode) {
            case VectorDrawView::DrawMode::line:
                if (!points.empty()) lines = {line(points.front(), points.back())};
                break;
            case VectorDrawView::DrawMode::rect:
                if (points.size() >= 4)
                    lines = {line(points[0], points[1]), line(points[1], points[2]), line(points[2], points[3]),
                             line(points[3], points[0])};
                break;
            default: break;
        }
        if (!lines.empty()) {
            canvas->drawLines(lines);
            // Each shape is one element of the drawing: one undo takes it away.
            canvas->data().closeCurrentElement();
            canvas->setNeedsDisplay();
        }
    }
    shapesDrawView->drawItems.clear();
    shapesDrawView->setNeedsDisplay();
}

// ---------------------------------------------------------------- undo, redo, save

void SketchPadView::btnUndoTapped(QAbstractButton*) {
    inkvale::countActionForReviewPrompt();
    if (auto canvas = this->canvas(); canvas && canvas->data().undo()) canvas->redraw(nullptr);
}

void SketchPadView::btnRedoTapped(QAbstractButton*) {
    inkvale::countActionForReviewPrompt();
    if (auto canvas = this->canvas(); canvas && canvas->data().redo()) canvas->redraw(nullptr);
}

void SketchPadView::saveAndClear() { saveSnapshot(true); }

void SketchPadView::saveCopy() { saveSnapshot(false); }

QImage SketchPadView::pictureFromSnapshot(const Image& snapshot) {
    const QImage drawing(snapshot.rgba.data(), snapshot.width, snapshot.height, snapshot.width * 4, QImage::Format_RGBA8888);
    QImage picture(snapshot.width, snapshot.height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter(&picture).drawImage(0, 0, drawing);
    return picture;
}

void SketchPadView::saveSnapshot(bool clearAfterwards) {
    if (delegate.expired()) return;
    auto canvas = this->canvas();
    if (!canvas) return;
    const auto snapshot = canvas->snapshot();
    if (!snapshot || snapshot->width <= 0 || snapshot->height <= 0) return;
    const QImage picture = pictureFromSnapshot(*snapshot);
    inkvale::defaultPhotoLibrary()->saveImage(picture, [weak = delegate, picture](const inkvale::PhotoLibrarySaveResult& result) {
        if (auto d = weak.lock()) d->imageDidFinishSaving(picture, result.ok ? std::nullopt : std::optional<QString>(result.error));
    });
    if (clearAfterwards) canvas->clear(true);
}
