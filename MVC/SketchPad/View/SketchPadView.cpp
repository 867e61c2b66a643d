/*
 * Builds the drawing screen's root view and keeps three things in step: the kept settings of each
 * tool, the view's brush fields and the canvas's current brush. A key or button ends in selectTool
 * or one of the setters, which store the value, update the fields and the brush, then emit
 * brushSettingsChanged so that the swatch, the size dot and the pointer follow. The canvas does
 * not exist until the drawing area has its first size, so code that needs it asks canvas() each
 * time and accepts null, and canvasReady catches up on what had to wait. Undo, redo and save work
 * on the canvas, while panels are requested through the weakly held delegate.
 */
#include "SketchPadView.h"

#include "Canvas.h"
#include "DrawingFile.h"
#include "Eraser.h"
#include "Keeping/DrawingPicture.h"
#include "RecentColours.h"
#include "core/Log.h"
#include "core/Screen.h"
#include "services/PhotoLibrary.h"
#include "services/RatingPrompt.h"
#include "ui/Palette.h"
#include "ui/Shell.h"

#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSettings>
#include <QShortcut>

#include <algorithm>

// The root view's set-up, keys, button actions, brush and highlight, undo, redo and save. The
// bars are in SketchPadBars.cpp, the drawer in SketchPadDrawer.cpp, shapes in
// SketchPadShapes.cpp.

// ---------------------------------------------------------------- set-up and keys

namespace {

// Puts every finished stroke's colour first in the recent colours (the eraser paints none).
class RecentColourKeeper final : public ActionObserver {
public:
    // The alpha is read but left out, so a colour is remembered as opaque whatever the brush's
    // opacity was.
    void lineEnded(Canvas& canvas, const Pan&) override {
        const auto& brush = canvas.currentBrush();
        if (!brush || dynamic_cast<Eraser*>(brush.get())) return;
        double r = 0, g = 0, b = 0, a = 1;
        brush->color().getRed(r, g, b, a);
        recentcolours::remember(QColor::fromRgbF(float(r), float(g), float(b)));
    }
};

}  // namespace

SketchPadView::~SketchPadView() = default;

// Without a canvas both buttons are off, which is the state setup shows first. Later calls come
// from canvasReady and from historyWatcher_.
void SketchPadView::showHistoryState() {
    auto canvas = this->canvas();
    btnUndo->setEnabled(canvas && canvas->data().canUndo());
    btnRedo->setEnabled(canvas && canvas->data().canRedo());
}

// The order matters. The brush fields are filled before applyBrush reads them, and the bars are
// built before anything that dereferences their buttons, such as showHistoryState or the loop over
// stackViewBrushes.
void SketchPadView::setup() {
    View::setup();  // 1. white
    setObjectName("SketchPadView");

    drawingArea = new DrawingArea(this);
    drawingArea->setObjectName("drawingArea");
    drawingArea->setAccessibleName("Drawing");
    drawingArea->setToolTip("Drawing");
    openingProgress = new sketchpad::OpeningProgress(this);
    pictureProgress = new sketchpad::OpeningProgress(this);
    pictureProgress->setObjectName("pictureProgress");
    pictureProgress->setMessage("Opening the picture…", "Opening the picture", "Inkvale is reading the picture you chose");
    pictureProgress->setCoversScreen(false);
    pictureProgress->setBusy(true);
    // The clamp keeps a stored value outside 0…1 from reaching the brush; with nothing stored the
    // stabiliser is 0.
    brushStabiliser = std::clamp(QSettings().value(kStabiliserSetting, 0.0).toDouble(), 0.0, 1.0);
    {
        // Fills the fields directly instead of through selectTool, because the swatch and the size
        // dot are not built yet. The kept values replace the defaults in the header.
        const ToolSetting start = toolsettings::kept(brushSelectionType);
        brushSize = start.size;
        brushOpacity = start.opacity;
        brushColor = start.colour;
    }
    // The eyedropper: its button is lit while armed; a pick becomes the brushes' colour.
    connect(drawingArea, &DrawingArea::colourPicked, this, &SketchPadView::takePickedColour);
    // The button is looked up by name on each change, and a missing one is simply skipped. The
    // pointer must be remade too, since an armed eyedropper outranks the tool's own pointer.
    connect(drawingArea, &DrawingArea::eyedropperArmedChanged, this, [this](bool armed) {
        if (auto* button = findChild<Button*>("btnEyedropper")) button->setSelected(armed);
        updatePointer();
    });
    drawingArea->viewport()->installEventFilter(this);
    connect(this, &SketchPadView::brushSettingsChanged, this, &SketchPadView::showBrushState);
    recentColours_ = std::make_shared<RecentColourKeeper>();
    // One keeper serves each canvas the area announces, so the observer is attached here and not
    // once at setup.
    connect(drawingArea, &DrawingArea::canvasReady, this, [this] {
        if (auto canvas = this->canvas()) canvas->addActionObserver(recentColours_);
    });
    // Undo and redo look disabled while there is nothing to undo or redo (the record is the
    // GUI thread's, so its events come here).
    historyWatcher_ = std::make_shared<RecordChangeObserver>([self = QPointer<SketchPadView>(this)] {
        // The record may still call the observer when the view is gone; the QPointer is null by
        // then and the event is dropped.
        if (self) self->showHistoryState();
    });
    // A new canvas brings its own record, so the buttons are refreshed at once instead of waiting
    // for that record's first change.
    connect(drawingArea, &DrawingArea::canvasReady, this, [this] {
        if (auto canvas = this->canvas()) canvas->data().addDataObserver(historyWatcher_);
        showHistoryState();
    });
    viewDrawingHolder = drawingArea->holder();
    shapesDrawView = drawingArea->shapesDrawView();
    buildTopBar();
    buildDrawer();
    buildBrushBar();
    addKeys();
    showHistoryState();

    // 2. The brush buttons fit their images and report repeated presses.
    for (auto* button : stackViewBrushes->findChildren<Button*>(QString(), Qt::FindDirectChildrenOnly)) {
        platform::log("Setting Brush Image Content Mode");
        // The loop variable is captured by value, so each connection keeps its own button.
        // multipleTap decides which counts and which buttons matter.
        connect(button, &Button::touchDownRepeat, this, [this, button](int taps) { multipleTap(button, taps); });
    }
    // 3. After the current pass: bar heights, the drawer's drag, the pencil highlighted.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Heights come first because highlight places its line from each button's height.
            // Queued on this view, the call is dropped if the view is destroyed before the event
            // loop reaches it.
            applyBarHeights();
            optionsContainerView->installEventFilter(this);
            optionsContainerView->contentView()->installEventFilter(this);
            highlight(arrBrushTypesButtons->at(0));
        },
        Qt::QueuedConnection);
    // 4. The bar slides in, then the drawer settles closed.
    inkvale::runAfter(kShowBarDelay, [this] {
        // The second delay starts only when the first has run out: with 0.5 s and 0.2 s the drawer
        // closes about 0.7 s after setup.
        showBrushContainer();
        inkvale::runAfter(kCloseDrawerDelay, [this] { closeOptionsDrawer(false); }, this);
    }, this);
    // 5. The start brush: the canvas is made at the area's first layout, the brush then.
    connect(drawingArea, &DrawingArea::canvasReady, this, [this] { if (brushPending_) applyBrush(); });
    // With no canvas yet this only sets brushPending_, and the connection above applies the brush
    // later. If a canvas is already there, the brush is applied now.
    applyBrush();
    // 6. The shape overlay.
    setupOverlay();
    // applyBrush emits no brushSettingsChanged, so the first state of the swatch, dot and pointer
    // is drawn by a direct call.
    showBrushState();
}

// ---------------------------------------------------------------- what the bar and the pointer show

void SketchPadView::showBrushState() {
    double r = 0, g = 0, b = 0, a = 1;
    brushColor.getRed(r, g, b, a);
    // Components outside 0…1 are cut to the range, and alpha is left out because opacity is handed
    // to the size dot separately.
    const QColor colour = QColor::fromRgbF(float(std::clamp(r, 0.0, 1.0)), float(std::clamp(g, 0.0, 1.0)), float(std::clamp(b, 0.0, 1.0)));
    colourSwatch->setColour(colour);
    // Asks settingsTool_ and not brushSelectionType: after going from the eraser to a shape, the
    // fields still hold the eraser's size, and the dot goes on showing it as the eraser's.
    sizeDot->setState(brushSize, brushOpacity, colour, settingsTool_ == BrushSelectionType::eraser);
    updatePointer();
}

double SketchPadView::brushDiameterOnScreen() const {
    // A canvas point through the canvas item's place in the scene and the view's own transform.
    const QTransform toScreen = drawingArea->canvasItem()->deviceTransform(drawingArea->viewportTransform());
    // Maps a segment one canvas unit long and measures it, so moving or turning the paper does not
    // change the result. At a zoom of 2.5 the segment is 2.5 long, and a brush of size 10 gives
    // 25.
    const QLineF unit = toScreen.map(QLineF(0, 0, 1, 0));
    return brushSize * unit.length();
}

QCursor SketchPadView::paperPointer() const {
    if (drawingArea->isEyedropperArmed()) return sketchpad::eyedropperCursor(devicePixelRatioF());
    if (brushSelectionType == BrushSelectionType::shape) return QCursor(Qt::CrossCursor);
    return sketchpad::brushOutlineCursor(brushDiameterOnScreen(), devicePixelRatioF());
}

// Remakes the cursor only when its key changes, as this runs on every settings change. The
// outline's key is the diameter to one decimal, so 12.31 and 12.34 both read "12.3" and share a
// cursor. Diameters below kCrosshairBelow share one key, as do those above kLargestOutline. The
// eyedropper and shape tests must stay in the same order as in paperPointer, or the key would
// describe a different cursor.
void SketchPadView::updatePointer() {
    if (!drawingArea) return;
    const double diameter = brushDiameterOnScreen();
    const QString key = drawingArea->isEyedropperArmed()                  ? QStringLiteral("eyedropper")
                        : brushSelectionType == BrushSelectionType::shape ? QStringLiteral("shape")
                        : diameter < sketchpad::kCrosshairBelow           ? QStringLiteral("cross")
                                                                          : QString::number(std::min(diameter, sketchpad::kLargestOutline), 'f', 1);
    if (key == pointerKey_) return;
    pointerKey_ = key;
    drawingArea->setPaperPointer(paperPointer());
}

QShortcut* SketchPadView::addKey(const QList<QKeySequence>& sequences, const QString& what, std::function<void()> work,
                                 const QString& shown) {
    auto* shortcut = new QShortcut(this);
    shortcut->setKeys(sequences);
    // The key works wherever the focus is in this window, not just when the view itself has it.
    shortcut->setContext(Qt::WindowShortcut);
    // A key that reads two ways (Shift+"[" as "{" too) is one shortcut: taken either way.
    connect(shortcut, &QShortcut::activated, this, work);
    connect(shortcut, &QShortcut::activatedAmbiguously, this, work);
    // An empty sequence list is tolerated: value(0) then gives an empty sequence, and so an empty
    // text.
    noteGesture(shown.isEmpty() ? sequences.value(0).toString(QKeySequence::NativeText) : shown, what);
    return shortcut;
}

void SketchPadView::noteGesture(const QString& keys, const QString& what) { keyTable_.push_back({keys, what}); }

void SketchPadView::addKeys() {
    // The button is fetched when the key is pressed, not when it is registered. Index 3 is the
    // brush picker, which has no key here, so the eraser is at 4.
    auto brushButton = [this](int index) { return arrBrushTypesButtons->at(index); };
    // Keys call the same slots as the buttons, so counting, highlighting and redrawing stay in one
    // place.
    addKey({QKeySequence(Qt::CTRL | Qt::Key_Z)}, "Undo", [this] { btnUndoTapped(btnUndo); });
    addKey({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}, "Redo",
           [this] { btnRedoTapped(btnRedo); }, "Ctrl+Shift+Z, Ctrl+Y");
    addKey({QKeySequence(Qt::Key_P)}, "Pencil", [this, brushButton] { btnPencilTapped(brushButton(0)); });
    addKey({QKeySequence(Qt::Key_C)}, "Crayon", [this, brushButton] { btnCrayonTapped(brushButton(1)); });
    addKey({QKeySequence(Qt::Key_B)}, "Bristle pen", [this, brushButton] { btnBristleTapped(brushButton(2)); });
    addKey({QKeySequence(Qt::Key_E)}, "Eraser", [this, brushButton] { btnEraserTapped(brushButton(4)); });
    // Size and opacity in steps. Shift+"[" reads as "{" on most keyboards and as Shift+"["
    // where a keyboard or a test sends it so.
    addKey({QKeySequence(Qt::Key_BracketLeft)}, "Smaller brush", [this] { setBrushSize(toolsettings::smallerSize(brushSize)); });
    addKey({QKeySequence(Qt::Key_BracketRight)}, "Larger brush", [this] { setBrushSize(toolsettings::largerSize(brushSize)); });
    addKey({QKeySequence(Qt::Key_BraceLeft), QKeySequence(Qt::SHIFT | Qt::Key_BraceLeft), QKeySequence(Qt::SHIFT | Qt::Key_BracketLeft)},
           "Less opaque brush", [this] { setBrushOpacity(toolsettings::lessOpaque(brushOpacity)); }, "Shift+[");
    addKey({QKeySequence(Qt::Key_BraceRight), QKeySequence(Qt::SHIFT | Qt::Key_BraceRight), QKeySequence(Qt::SHIFT | Qt::Key_BracketRight)},
           "More opaque brush", [this] { setBrushOpacity(toolsettings::moreOpaque(brushOpacity)); }, "Shift+]");
    // The slot ignores its argument, so it does not matter if the button is not found.
    addKey({QKeySequence(Qt::Key_I)}, "Eyedropper: the next click picks a colour",
           [this] { btnEyedropperTapped(findChild<Button*>("btnEyedropper")); });
    noteGesture("Ctrl+click or Alt+click", "Pick the colour under the pointer");
    noteGesture("Finger held still", "Pick the colour under the finger");
    // Escape disarms the eyedropper; while it is not armed the key is left to the paper.
    QShortcut* disarm = addKey({QKeySequence(Qt::Key_Escape)}, "Put the eyedropper away", [this] { drawingArea->setEyedropperArmed(false); });
    disarm->setObjectName("keyDisarmEyedropper");
    // Starts disabled to match an eyedropper that is not armed; from then on the armed signal
    // switches it.
    disarm->setEnabled(false);
    connect(drawingArea, &DrawingArea::eyedropperArmedChanged, disarm, &QShortcut::setEnabled);
    noteGesture("Pen held still", "At a stroke's end: straighten it into a line");
    addKey({QKeySequence(Qt::CTRL | Qt::Key_S)}, "Save a picture of the drawing", [this] { saveCopy(); });
    addKey({QKeySequence(Qt::Key_F11)}, "Full screen", [this] {
        btnFullScreenTapped(btnFullScreenPreview);
        toggleWindowFullScreen();
    });
    // The paper's own keys and moves (PaperNavigation reads them from the window's events).
    noteGesture("Ctrl+wheel, pinch", "Zoom the paper about the pointer");
    noteGesture("Wheel, Shift+wheel", "Scroll the paper, sideways");
    noteGesture("Space+drag, middle drag", "Move the paper");
    noteGesture("R+drag", "Turn the paper (Shift+Space+drag too)");
    noteGesture("Ctrl++, Ctrl+-", "Zoom in and out");
    noteGesture("Ctrl+0", "Fit the paper to the window");
    noteGesture("Ctrl+1", "100%: one paper pixel on one screen pixel");
    noteGesture("Esc", "Turn the paper upright again (first puts the eyedropper away)");
    noteGesture("Double-click a tool", "Its size and opacity");
    noteGesture("Right-click", "On the drawing: Undo, Redo, Eyedropper, Layers, Keyboard shortcuts");
}

QMenu* SketchPadView::showPaperMenu(QPoint globalPos) {
    auto* menu = new QMenu(this);
    menu->setObjectName("paperMenu");
    menu->setAccessibleName("Drawing menu");
    // The menu deletes itself on closing, so the returned pointer must not be used after that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto canvas = this->canvas();
    QAction* undo = menu->addAction("Undo", this, [this] { btnUndoTapped(btnUndo); });
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Read once, as the menu opens; the entry does not follow later changes of the record.
    undo->setEnabled(canvas && canvas->data().canUndo());
    QAction* redo = menu->addAction("Redo", this, [this] { btnRedoTapped(btnRedo); });
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    redo->setEnabled(canvas && canvas->data().canRedo());
    menu->addSeparator();
    QAction* eyedropper = menu->addAction("Eyedropper", this, [this] { btnEyedropperTapped(findChild<Button*>("btnEyedropper")); });
    eyedropper->setShortcut(QKeySequence(Qt::Key_I));
    eyedropper->setCheckable(true);
    eyedropper->setChecked(drawingArea->isEyedropperArmed());
    QAction* layers = menu->addAction("Layers", this, [this] { btnLayersTapped(btnLayers); });
    layers->setShortcut(QKeySequence(Qt::Key_L));
    menu->addSeparator();
    QAction* help = menu->addAction("Keyboard shortcuts", this, [this] {
        if (auto d = delegate.lock()) d->showKeyboardShortcuts();
    });
    help->setShortcut(QKeySequence(Qt::Key_F1));
    // The menu's shortcuts are shown only: the keys are the window's.
    for (QAction* action : menu->actions()) action->setShortcutContext(Qt::WidgetShortcut);
    // popup returns at once, unlike exec, so the menu is still open when the caller gets it.
    menu->popup(globalPos);
    return menu;
}

// ---------------------------------------------------------------- actions

void SketchPadView::selectBrushType(BrushSelectionType type, QAbstractButton* sender) {
    inkvale::countActionForReviewPrompt();
    selectTool(type);
    highlight(sender);
}

void SketchPadView::selectTool(BrushSelectionType type) {
    brushSelectionType = type;
    // A shape has no settings of its own here. Going from the eraser at size 30 to a shape leaves
    // brushSize at 30 and settingsTool_ on the eraser, so the setters go on changing the eraser's
    // values.
    if (type != BrushSelectionType::shape) {
        const ToolSetting setting = toolsettings::kept(type);
        settingsTool_ = type;
        // The eraser leaves brushColor alone, so the swatch keeps showing the last painting
        // colour, and lastPaintingTool_ remembers which tool a new colour belongs to.
        if (type != BrushSelectionType::eraser) {
            lastPaintingTool_ = type;
            brushColor = setting.colour;
        }
        brushSize = setting.size;
        brushOpacity = setting.opacity;
    }
    applyBrush();
    emit brushSettingsChanged();
}

void SketchPadView::setBrushSize(double size, std::optional<BrushSelectionType> tool) {
    size = std::clamp(size, toolsettings::kMinSize, toolsettings::kMaxSize);
    const BrushSelectionType owner = tool.value_or(settingsTool_);
    // The whole setting is read, changed in one member and written back, so the tool's opacity and
    // colour survive a change of size.
    ToolSetting setting = toolsettings::kept(owner);
    setting.size = size;
    toolsettings::keep(owner, setting);
    // A value for another tool is only stored. Changing the crayon's size while the pencil is on
    // leaves the fields, the canvas's brush and the signal untouched; selectTool loads it when the
    // crayon is chosen.
    if (owner != settingsTool_) return;
    brushSize = size;
    if (auto canvas = this->canvas(); canvas && canvas->currentBrush()) canvas->currentBrush()->pointSize = size;
    emit brushSettingsChanged();
}

// Follows the same path as setBrushSize, with the limits 0…1: a request for 1.3 is kept as 1.
void SketchPadView::setBrushOpacity(double opacity, std::optional<BrushSelectionType> tool) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    const BrushSelectionType owner = tool.value_or(settingsTool_);
    ToolSetting setting = toolsettings::kept(owner);
    setting.opacity = opacity;
    toolsettings::keep(owner, setting);
    if (owner != settingsTool_) return;
    brushOpacity = opacity;
    if (auto canvas = this->canvas(); canvas && canvas->currentBrush()) canvas->currentBrush()->setOpacity(opacity);
    emit brushSettingsChanged();
}

void SketchPadView::setBrushColour(const platform::Color& colour) {
    // With the eraser on, the colour is stored for the last painting tool. After pencil, then
    // eraser, a chosen colour is therefore kept for the pencil.
    const BrushSelectionType owner = settingsTool_ == BrushSelectionType::eraser ? lastPaintingTool_ : settingsTool_;
    ToolSetting setting = toolsettings::kept(owner);
    setting.colour = colour;
    toolsettings::keep(owner, setting);
    brushColor = colour;
    if (auto canvas = this->canvas(); canvas && canvas->currentBrush()) canvas->currentBrush()->setColor(colour);
    emit brushSettingsChanged();
}

void SketchPadView::btnPencilTapped(QAbstractButton* sender) { selectBrushType(BrushSelectionType::pencil, sender); }
void SketchPadView::btnCrayonTapped(QAbstractButton* sender) { selectBrushType(BrushSelectionType::crayon, sender); }
void SketchPadView::btnBristleTapped(QAbstractButton* sender) { selectBrushType(BrushSelectionType::pen, sender); }
void SketchPadView::btnEraserTapped(QAbstractButton* sender) { selectBrushType(BrushSelectionType::eraser, sender); }

// Takes the delegate's method as a member pointer so that all the panel buttons share one path.
// The lock holds the delegate alive during the call; if it has gone, the press is still counted
// but nothing opens.
void SketchPadView::raise(void (SketchPadDelegate::*request)(QAbstractButton*), QAbstractButton* sender) {
    inkvale::countActionForReviewPrompt();
    if (auto d = delegate.lock()) (d.get()->*request)(sender);
}

// These six only pass the request on; they change neither the tool nor the highlight.
void SketchPadView::btnBrushesTapped(QAbstractButton* sender) { raise(&SketchPadDelegate::showBrushPanel, sender); }
void SketchPadView::btnFontsTapped(QAbstractButton* sender) { raise(&SketchPadDelegate::showTextPanel, sender); }
void SketchPadView::btnShapesTapped(QAbstractButton* sender) { raise(&SketchPadDelegate::showShapePanel, sender); }
void SketchPadView::btnGalleryTapped(QAbstractButton* sender) { raise(&SketchPadDelegate::showPictureMenu, sender); }
void SketchPadView::btnClearTapped(QAbstractButton* sender) { raise(&SketchPadDelegate::showClearMenu, sender); }
void SketchPadView::btnColorTapped(QAbstractButton* sender) { raise(&SketchPadDelegate::showColorPanel, sender); }

// Only flips the state. The lit button, the Escape key and the pointer react to
// eyedropperArmedChanged, so they also follow when something else disarms it.
void SketchPadView::btnEyedropperTapped(QAbstractButton*) {
    drawingArea->setEyedropperArmed(!drawingArea->isEyedropperArmed());
}

void SketchPadView::takePickedColour(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    // Alpha is fixed at 1, so picking a half-transparent red gives a solid red; the brush's
    // opacity stays a separate setting.
    const platform::Color picked{rgb.redF(), rgb.greenF(), rgb.blueF(), 1};
    auto canvas = this->canvas();
    // Handled apart from setBrushColour, which would also set the colour on the canvas's current
    // brush, here the eraser.
    if (canvas && canvas->currentBrush() && dynamic_cast<Eraser*>(canvas->currentBrush().get())) {
        // The eraser's own colour stays; the picked colour waits for the tool that painted last.
        ToolSetting setting = toolsettings::kept(lastPaintingTool_);
        setting.colour = picked;
        toolsettings::keep(lastPaintingTool_, setting);
        brushColor = picked;
        emit brushSettingsChanged();
        return;
    }
    setBrushColour(picked);
}

// One value for all tools, unlike size and opacity. The current brush gets it now, and applyBrush
// hands it to each later one.
void SketchPadView::setStabiliser(double stabiliser) {
    brushStabiliser = std::clamp(stabiliser, 0.0, 1.0);
    QSettings().setValue(kStabiliserSetting, brushStabiliser);
    if (auto canvas = this->canvas(); canvas && canvas->currentBrush()) canvas->currentBrush()->stabiliser = brushStabiliser;
}

void SketchPadView::multipleTap(QAbstractButton* sender, int tapCount) {
    auto* button = qobject_cast<Button*>(sender);
    // Exactly two presses count, so a third quick press does not ask for the panel again.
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

// ---------------------------------------------------------------- brush and highlight

void SketchPadView::applyBrush() {
    auto canvas = this->canvas();
    // Recorded before the early return, so canvasReady knows that a brush is still owed.
    brushPending_ = !canvas;
    if (!canvas) return;
    BrushChoice choice;
    choice.brushSelectionType = brushSelectionType;
    choice.brushSelectionModel = brushSelectionModel;
    choice.brushSize = brushSize;
    choice.brushOpacity = brushOpacity;
    choice.brushColor = brushColor;
    choice.stabiliser = brushStabiliser;
    canvas->straightensHeldStrokes = true;  // a pen held still at the end draws a straight line
    ::applyBrush(*canvas, choice);
}

void SketchPadView::highlight(QAbstractButton* button) {
    auto* chosen = qobject_cast<Button*>(button);
    // A null sender, or one that is not a bar button, leaves the present mark and the overlay as
    // they are.
    if (!chosen) return;
    // The shape overlay is visible only while the shapes button is the marked one; choosing a
    // brush hides it.
    shapesDrawView->setVisible(chosen->tag() == kTagShapes);
    const int inset = int(std::lround(inkvale::isPad() ? kHighlightInset * platform::Screen::main().nativeScale() : kHighlightInset));
    // The mark sits under the icon, inside the button: with the drawer open above the bar it
    // cannot be read as underlining a drawer button.
    auto mark = [&](Button* b) {
        auto* line = b->findChild<QWidget*>("layer_border", Qt::FindDirectChildrenOnly);
        // Compared by tag, which works across both rows because the brush and option tags do not
        // overlap.
        const bool chosenOne = b->tag() == chosen->tag();
        b->setMarked(chosenOne);
        if (!chosenOne) {
            // Deleting is fine when there is no line, and it guarantees that an unmarked button
            // carries none.
            delete line;
            return;
        }
        if (!line) {
            line = new QWidget(b);
            line->setObjectName("layer_border");
            // Presses on the line go through to the button beneath it.
            line->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->setAutoFillBackground(true);
            line->setBackgroundRole(QPalette::Window);  // not the button's role it would take
            QPalette colours = line->palette();
            colours.setColor(QPalette::Window, inkvale::palette::accent());
            line->setPalette(colours);
        }
        line->setProperty("inset", inset);
        line->setProperty("bottom", kHighlightBottom);
        // Measured up from the bottom edge: in a button 80 high the line starts at 80 − 8 − 2 =
        // 70. A button narrower than both insets gets width 0 instead of a negative one.
        line->setGeometry(inset, b->height() - kHighlightBottom - kHighlightHeight, std::max(0, b->width() - 2 * inset),
                          kHighlightHeight);
        line->show();
    };
    // Both rows are visited so that a mark can move from one to the other; a row that is not built
    // yet counts as empty.
    for (Button* b : arrBrushTypesButtons.value_or(std::vector<Button*>{})) mark(b);
    for (Button* b : arrOptionsButtons.value_or(std::vector<Button*>{})) mark(b);
    updatePointer();
}

// ---------------------------------------------------------------- undo, redo, save

void SketchPadView::btnUndoTapped(QAbstractButton*) {
    inkvale::countActionForReviewPrompt();
    // undo() answers whether anything was undone, and the canvas is redrawn only then. The
    // buttons' state is left to historyWatcher_.
    if (auto canvas = this->canvas(); canvas && canvas->data().undo()) canvas->redraw(nullptr);
}

void SketchPadView::btnRedoTapped(QAbstractButton*) {
    inkvale::countActionForReviewPrompt();
    if (auto canvas = this->canvas(); canvas && canvas->data().redo()) canvas->redraw(nullptr);
}

void SketchPadView::saveAndClear() { saveSnapshot(true); }

void SketchPadView::saveCopy() { saveSnapshot(false); }

QImage SketchPadView::pictureFromSnapshot(const Image& snapshot) {
    // This image wraps the snapshot's bytes without copying them, at 4 bytes a pixel, so a row 100
    // pixels wide takes 400 bytes. It is used only while the snapshot is alive; the returned
    // picture has its own memory.
    const QImage drawing(snapshot.rgba.data(), snapshot.width, snapshot.height, snapshot.width * 4, QImage::Format_RGBA8888);
    QImage picture(snapshot.width, snapshot.height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // Drawing over white turns transparent paper white, as RGB32 keeps no alpha. The temporary
    // painter ends with this statement, before the picture is returned.
    QPainter(&picture).drawImage(0, 0, drawing);
    return picture;
}

void SketchPadView::saveSnapshot(bool clearAfterwards) {
    // Without a delegate nobody could receive the result, so nothing is saved and nothing is
    // cleared.
    if (delegate.expired()) return;
    auto canvas = this->canvas();
    if (!canvas) return;
    // The whole paper from the record, whatever part of it the window shows.
    std::optional<QImage> rendered;
    // A DrawingFileError is logged and leaves rendered empty, so the check below returns before
    // the clear and the drawing stays on the canvas.
    try {
        rendered = renderPaper(recordDrawing(*canvas));
    } catch (const DrawingFileError& error) {
        platform::log(std::string("The picture could not be made: ") + error.what());
    }
    if (!rendered || rendered->isNull()) return;
    const QImage picture = *rendered;
    // The callback holds its own share of the picture and only a weak hold on the delegate, so it
    // can run after this method has returned and does nothing if the delegate has gone.
    inkvale::defaultPhotoLibrary()->saveImage(picture, [weak = delegate, picture](const inkvale::PhotoLibrarySaveResult& result) {
        if (auto d = weak.lock())
            d->imageDidFinishSaving(picture, result.ok ? std::nullopt : std::optional<QString>(result.error), result.path);
    });
    // The picture is separate from the canvas, so clearing here does not change what is being
    // saved.
    if (clearAfterwards) canvas->clear(true);
}
