/*
 * Runs the drawing screen: requests from the root view, the keys and the image picker become
 * panels, menus, alerts or changes on the canvas. viewDidLoad() does the wiring, partly through
 * small forwarders that hold a guarded pointer to the controller. Panels made by name go through
 * presentPanel(), which hands them the current settings before they are shown, and their choices
 * come back through the didSelect methods to the root view. Pictures and text both lead to
 * openImageEditor(), whose result is stamped on the canvas before the bars return. Many entry
 * points first check presentedViewController(), so that screens do not pile up over the drawing.
 */
#include "SketchPadVC.h"

#include "permissions/Permissions.h"

#include "Drawings/DrawingsVC.h"
#include "Drawings/NewDrawingSheet.h"
#include "Keeping/DrawingKeeper.h"
#include "Keeping/DrawingLibrary.h"
#include "Keeping/DrawingSwitch.h"

#include "BrushSelectionVC.h"
#include "Canvas.h"
#include "ColorSelectionVC.h"
#include "ImageEditor/ImageEditorVC.h"
#include "LayersVC.h"
#include "ShapeSelectorController.h"
#include "SizeOpactiySelectorVC.h"
#include "TextSelection/TextSelectionController.h"
#include "View/KeyboardShortcutsVC.h"
#include "View/ViewAnimation.h"
#include "core/Log.h"
#include "ui/Shell.h"
#include "ui/Window.h"

#include <cstring>
#include <QBuffer>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

using inkvale::UIAlertAction;
using inkvale::UIAlertActionStyle;
using inkvale::UIAlertController;
using inkvale::UIAlertControllerStyle;
using inkvale::UIModalPresentationStyle;
using inkvale::ViewControllerBase;

namespace {

// Has to match the storyboard name used in definePanelStoryboards(), or the panels are not found.
const QString kStoryboard = QStringLiteral("Main");

// Passes orientation changes to the controller. The QPointer turns null when the controller is
// destroyed, so a late report does nothing.
class OrientationForwarder final : public inkvale::APOrientationManagerDelegate {
public:
    explicit OrientationForwarder(SketchPadVC* controller) : controller_(controller) {}
    void orientationChanged(int orientation) override {
        if (controller_) controller_->orientationChanged(orientation);
    }

private:
    QPointer<SketchPadVC> controller_;
};

// The view's requests, passed to the controller while it lives.
class ViewRequests final : public SketchPadDelegate {
public:
    explicit ViewRequests(SketchPadVC* controller) : controller_(controller) {}
    void showTextPanel(QAbstractButton* from) override { if (controller_) controller_->showTextPanel(from); }
    void showShapePanel(QAbstractButton* from) override { if (controller_) controller_->showShapePanel(from); }
    void showPictureMenu(QAbstractButton* from) override { if (controller_) controller_->showPictureMenu(from); }
    void showClearMenu(QAbstractButton* from) override { if (controller_) controller_->showClearMenu(from); }
    void showColorPanel(QAbstractButton* from) override { if (controller_) controller_->showColorPanel(from); }
    void showBrushPanel(QAbstractButton* from) override { if (controller_) controller_->showBrushPanel(from); }
    void showSizeOpacityPanel(QAbstractButton* from) override { if (controller_) controller_->showSizeOpacityPanel(from); }
    void showDrawings(QAbstractButton*) override { if (controller_) controller_->showDrawings(); }
    void showLayers(QAbstractButton* from) override { if (controller_) controller_->showLayersPanel(from); }
    void showKeyboardShortcuts() override { if (controller_) controller_->showKeyboardShortcuts(); }
    void imageDidFinishSaving(const QImage& image, const std::optional<QString>& error, const QString& savedTo) override {
        if (controller_) controller_->imageDidFinishSaving(image, error, savedTo);
    }

private:
    QPointer<SketchPadVC> controller_;
};

// The text panel gets this shared object as its delegate, where the other panels are given the
// controller itself. Text that arrives after the controller has gone is dropped.
class TextForwarder final : public TextSelectionDelegate {
public:
    explicit TextForwarder(SketchPadVC* controller) : controller_(controller) {}
    void didAddTextWithImage(const QImage& image) override {
        if (controller_) controller_->didAddTextWithImage(image);
    }

private:
    QPointer<SketchPadVC> controller_;
};

// A colour as Qt shows it (an unreportable colour is black).
QColor qColor(const platform::Color& colour) {
    double r = 0, g = 0, b = 0, a = 1;
    colour.getRed(r, g, b, a);
    // The alpha is read but not passed on, so a half-transparent colour comes back opaque.
    return QColor::fromRgbF(float(r), float(g), float(b));
}

}  // namespace

namespace {

// A QColor may hold another model, such as HSV, so it is turned into RGB before its parts are
// read. They are fractions: a red of 255 becomes 1.0. Unlike qColor(), this keeps the alpha.
platform::Color platformColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

}  // namespace

SketchPadVC::SketchPadVC(QObject* parent) : ViewController(parent), imagePicker(new inkvale::ImagePicker(this)) {}

SketchPadVC::~SketchPadVC() = default;

// Returns a reference to one factory shared by the whole process, so assigning to it before
// viewDidLoad() runs decides which accelerometer the orientation manager starts with. It begins
// empty, and start() is then given null.
std::function<std::unique_ptr<platform::Accelerometer>()>& SketchPadVC::accelerometerFactory() {
    static std::function<std::unique_ptr<platform::Accelerometer>()> factory;
    return factory;
}

void SketchPadVC::viewDidLoad() {
    viewDelegate_ = std::make_shared<ViewRequests>(this);
    textDelegate_ = std::make_shared<TextForwarder>(this);
    rootView()->delegate = viewDelegate_;
    imagePicker->delegate = this;
    orientationDelegate_ = std::make_shared<OrientationForwarder>(this);
    orientationManager_ = std::make_shared<inkvale::APOrientationManager>();
    // Set before start(), so that an orientation reported at once already has a receiver.
    orientationManager_->delegate = orientationDelegate_;
    orientationManager_->start(accelerometerFactory() ? accelerometerFactory()() : nullptr);
    // The kept drawing comes back once the canvas exists; every change is kept from then on.
    if (auto* keeper = DrawingKeeper::installed()) {
        connect(keeper, &DrawingKeeper::opening, rootView()->openingProgress, &sketchpad::OpeningProgress::report);
        // The canvas is read when the signal arrives, not when it is connected, because it may not
        // exist yet here. Passing this as the context ends the connection with the controller, and
        // the guarded pointer covers a keeper that has gone first.
        connect(rootView()->drawingArea, &DrawingArea::canvasReady, this, [this, keeper = QPointer<DrawingKeeper>(keeper)] {
            if (keeper) keeper->keep(rootView()->canvas());
        });
    }
    // The window is titled after the open drawing.
    if (auto* library = DrawingLibrary::installed()) {
        connect(library, &DrawingLibrary::drawingsChanged, this, &SketchPadVC::updateWindowTitle);
        connect(library, &DrawingLibrary::openDrawingChanged, this, &SketchPadVC::updateWindowTitle);
    }
    // Without this filter eventFilter() would not see the root view's resizes and showing, on
    // which the landscape flag, the hidden status bar and the window title depend.
    rootView()->installEventFilter(this);
    addKeys();
}

// Falls back to the bare application name when no library is installed or when the library has no
// entry for the open drawing's ID.
QString SketchPadVC::windowTitle() {
    if (auto* library = DrawingLibrary::installed())
        if (const auto open = library->drawing(library->knownOpenID()))
            return open->displayTitle() + QStringLiteral(" — Inkvale");
    return QStringLiteral("Inkvale");
}

// QWidget::window() returns the view itself while it has no parent, so a title set that early
// would not reach the real window. That is why eventFilter() calls this again when the view is
// shown.
void SketchPadVC::updateWindowTitle() {
    if (!isViewLoaded()) return;
    view()->window()->setWindowTitle(windowTitle());
}

// Only watches: the event is handed on to the base class whether or not it was used here.
bool SketchPadVC::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view()) {
        if (event->type() == QEvent::Resize) {
            // The transition to a new size: landscape when the view grows wider.
            auto* resize = static_cast<QResizeEvent*>(event);
            // The first resize carries an invalid old size and is skipped, as there is nothing to
            // compare with. After that only the widths count: 800 to 1200 sets landscape, 1200 to
            // 800 clears it.
            if (resize->oldSize().isValid()) rootView()->isLandscapeMode = resize->oldSize().width() < resize->size().width();
        } else if (event->type() == QEvent::Show) {
            // By the time the view is shown it sits in its top-level window, which both calls
            // need.
            hideStatusBar();
            updateWindowTitle();
        }
    }
    return ViewController::eventFilter(watched, event);
}

void SketchPadVC::hideStatusBar() {
    if (!prefersStatusBarHidden()) return;
    QWidget* top = view()->window();
    // findChild() is used because QMainWindow::statusBar() would create a bar where there is none.
    // The search covers direct children only, so a status bar deeper in the window is left alone.
    if (auto* main = qobject_cast<QMainWindow*>(top))
        if (auto* bar = main->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) bar->hide();
    // Platforms with a system status bar let the window reach under it.
    if (QWindow* handle = top->windowHandle()) handle->setFlag(Qt::MaximizeUsingFullscreenGeometryHint, true);
}

// Only logs. The view's landscape flag is set from resizes in eventFilter(), not from here. An
// orientation that is neither kind logs false on both lines.
void SketchPadVC::orientationChanged(int orientation) {
    using namespace inkvale;
    const bool landscape = orientation == UIInterfaceOrientationLandscapeLeft || orientation == UIInterfaceOrientationLandscapeRight;
    const bool portrait = orientation == UIInterfaceOrientationPortrait || orientation == UIInterfaceOrientationPortraitUpsideDown;
    platform::log(std::string("Is Landscape: ") + (landscape ? "true" : "false"));
    platform::log(std::string("Is Portrait: ") + (portrait ? "true" : "false"));
}

// ---------------------------------------------------------------- keys

void SketchPadVC::addKeys() {
    SketchPadView* v = rootView();
    // Keys for a screen over the drawing: one at a time, so none while another is shown.
    auto key = [this, v](const QList<QKeySequence>& sequences, const QString& name, const QString& what, std::function<void()> work,
                         const QString& shown = {}) {
        // The check is made at each press, not when the key is registered, so a key added once
        // stays quiet whenever a panel, menu or alert is up.
        v->addKey(sequences, what, [this, work = std::move(work)] {
            if (!presentedViewController()) work();
        }, shown)->setObjectName(name);
    };
    key({QKeySequence(Qt::CTRL | Qt::Key_O)}, "keyGallery", "Add a picture", [this] { pickFromGallery(); });
    key({QKeySequence(Qt::CTRL | Qt::Key_T)}, "keyText", "Add text", [this] { rootView()->btnFontsTapped(rootView()->arrOptionsButtons->at(0)); });
    // No key is bound by this line: showTextPanel() makes the Ctrl+Return shortcut on the panel
    // itself, and here it is just noted with its description.
    v->noteGesture("Ctrl+Return", "Add the text typed in the text panel");
    v->noteGesture("Ctrl+wheel", "Resize a picture or text being placed");
    key({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete)}, "keyClearAll", "Clear the drawing", [this] { clearAll(); });
    key({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)}, "keyDrawings", "Drawings", [this] { showDrawings(); });
    // New drawing works over the "Drawings" screen too, so it is not one of the keys above.
    v->addKey({QKeySequence(Qt::CTRL | Qt::Key_N)}, "New drawing", [this] { newDrawing(); })->setObjectName("keyNewDrawing");
    key({QKeySequence(Qt::Key_L)}, "keyLayers", "Layers", [this] { showLayersPanel(rootView()->btnLayers); });
    // Add layer works over the "Layers" panel too.
    v->addKey({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)}, "Add layer", [this] { addLayerByKey(); })->setObjectName("keyAddLayer");
    // The question mark is bound with and without Shift, because on many keyboard layouts it is
    // typed with Shift and the key sequence then carries it.
    key({QKeySequence(Qt::Key_F1), QKeySequence(Qt::Key_Question), QKeySequence(Qt::SHIFT | Qt::Key_Question)}, "keyShortcuts",
        "Keyboard shortcuts", [this] { showKeyboardShortcuts(); }, "F1, ?");
}

// The view can also ask for this through ViewRequests, which does not pass the check inside
// addKeys(), so the check is made here as well.
void SketchPadVC::showKeyboardShortcuts() {
    if (presentedViewController()) return;
    std::vector<std::pair<QString, QString>> entries;
    // Read from the view's key table at each showing, so the screen lists what is registered at
    // that time.
    for (const auto& entry : rootView()->keyTable()) entries.emplace_back(entry.keys, entry.what);
    present(new KeyboardShortcutsVC(std::move(entries), view()->window()->size()), true);
}

// ---------------------------------------------------------------- layers

void SketchPadVC::showLayersPanel(QAbstractButton* from) {
    auto canvas = rootView()->canvas();
    if (!canvas || presentedViewController()) return;
    // Made on first use, then handed to every later Layers panel as well.
    if (!layerPictures_) layerPictures_ = new LayerPictures(this);
    auto* panel = new LayersVC(canvas, layerPictures_);
    if (auto* popover = panel->popoverPresentationController()) {
        // Under the top bar's button, pointing up at it.
        QAbstractButton* anchor = from ? from : rootView()->btnLayers;
        popover->permittedArrowDirections = inkvale::UIPopoverArrowDirection::up;
        popover->sourceView = view();
        // mapTo() turns the button's own corner into root view coordinates. A button at (10, 4) in
        // a bar that lies at (0, 20) gives (10, 24).
        popover->sourceRect = QRect(anchor->mapTo(view(), QPoint()), anchor->size());
        popover->delegate = this;
    }
    present(panel, true);
}

// Runs with nothing presented or with the Layers panel up; any other screen stops it, as does a
// missing canvas. When the panel is up it presents the failure alert itself, because this
// controller is already busy showing the panel.
void SketchPadVC::addLayerByKey() {
    auto canvas = rootView()->canvas();
    ViewControllerBase* shown = presentedViewController();
    auto* panel = qobject_cast<LayersVC*>(shown);
    if (!canvas || (shown && !panel)) return;
    QString why;
    // The alert needs both a failure and a reason. A failure that leaves the reason empty goes on
    // to the refresh below without a message.
    if (!LayersVC::addLayer(*canvas, &why) && !why.isEmpty()) {
        if (panel) {
            auto* alert = makeAlert(why);
            panel->present(alert, true);
        } else {
            showAlert(why);
        }
        return;
    }
    // The open panel does not take part in adding the layer here, so it is told to show the
    // changed list.
    if (panel) panel->refresh();
}

// ---------------------------------------------------------------- the kept drawings

void SketchPadVC::showDrawings() {
    auto* library = DrawingLibrary::installed();
    if (presentedViewController()) return;
    if (!library) {
        // No library this run: the reason told at start, again on asking.
        if (const QString why = DrawingLibrary::unavailableReason(); !why.isEmpty()) showAlert(why);
        return;
    }
    present(new DrawingsVC(*library, DrawingKeeper::installed()), true);
}

// An unknown ID, or a run without library or keeper, ends quietly. While another screen is up the
// drawing beneath it is not switched: the user is only told that the new one was added.
// switchToDrawing() returns an empty string on success and otherwise the reason to show.
void SketchPadVC::openFromOutside(const QString& id) {
    auto* library = DrawingLibrary::installed();
    auto* keeper = DrawingKeeper::installed();
    const auto entry = library ? library->drawing(id) : std::nullopt;
    if (!entry || !keeper) return;
    if (presentedViewController()) {
        showAlert(QStringLiteral("\"%1\" was added to your drawings.").arg(entry->title));
        return;
    }
    if (const QString why = switchToDrawing(*library, *keeper, id); !why.isEmpty()) showAlert(why);
}

// Has three cases. Over the Drawings screen the work is left to that screen, unless it is
// presenting something itself. Over any other screen nothing happens. With nothing presented the
// open drawing is saved and the paper sheet shown.
void SketchPadVC::newDrawing() {
    if (auto* drawings = qobject_cast<DrawingsVC*>(presentedViewController())) {
        if (!drawings->presentedViewController()) drawings->newDrawing();
        return;
    }
    auto* library = DrawingLibrary::installed();
    auto* keeper = DrawingKeeper::installed();
    if (presentedViewController()) return;
    if (!library || !keeper) {
        if (const QString why = DrawingLibrary::unavailableReason(); !why.isEmpty()) showAlert(why);
        return;
    }
    // The open drawing is saved before a new one is made: when it cannot be, nothing is made.
    if (const QString why = keeper->flush(); !why.isEmpty()) {
        auto* alert = UIAlertController::make(
            kAlertTitle, QStringLiteral("The open drawing could not be saved, so it stays open (%1).").arg(why), UIAlertControllerStyle::alert);
        alert->addAction({QStringLiteral("OK"), UIAlertActionStyle::cancel, {}});
        present(alert, true);
        return;
    }
    // Then the paper is asked for; a drawing that cannot be made says why on the card.
    present(new NewDrawingSheet(view()->window()->size(), view()->devicePixelRatioF(),
                                [library, keeper](PaperSize paper, double scale) { return makeDrawing(*library, keeper, paper, scale); }),
            true);
}

// ---------------------------------------------------------------- presenting panels

ViewControllerBase* SketchPadVC::presentPanel(const QString& identifier, UIModalPresentationStyle style, QRect anchor,
                                              const std::function<void(ViewControllerBase*)>& configure) {
    // A name with no registered screen is logged and gives the caller null.
    ViewControllerBase* panel = inkvale::Storyboard::instantiate(kStoryboard, identifier);
    if (!panel) {
        platform::log("Missing screen in the Main storyboard: " + identifier.toStdString());
        return nullptr;
    }
    // Set before the popover controller is asked for, since whether the panel has one may depend
    // on the style.
    panel->modalPresentationStyle = style;
    if (auto* popover = panel->popoverPresentationController()) {
        popover->permittedArrowDirections = inkvale::UIPopoverArrowDirection::down;
        popover->sourceView = view();
        popover->sourceRect = anchor;
        popover->delegate = this;
    }
    // Runs before present(), so the panel already has its values and delegate when it appears.
    if (configure) configure(panel);
    // Guards the return value: if the panel is deleted while present() runs, the caller gets null
    // and not a dangling pointer.
    QPointer<ViewControllerBase> shown = panel;
    present(panel, true);
    return shown.data();
}

// The x follows the button, while the y is the container's top edge, so the popover points at the
// edge of the bar however low the button sits in it. With the container at (20, 600) and a 44 by
// 44 button 12 across and 8 down inside it, the result is (32, 600, 44, 44). The button must lie
// inside optionsContainerView, as mapTo() needs an ancestor.
QRect SketchPadVC::optionAnchor(const QAbstractButton* button) {
    const SketchPadView* v = rootView();
    const int x = v->optionsContainerView->x() + button->mapTo(v->optionsContainerView, QPoint()).x();
    return {x, v->optionsContainerView->y(), button->width(), button->height()};
}

// Works as optionAnchor() does, but for buttons inside brushContainerView. A button from the other
// container must not be passed, which is why showColorPanel() first tests where its button sits.
QRect SketchPadVC::brushBarAnchor(const QAbstractButton* button) {
    const SketchPadView* v = rootView();
    const int x = v->brushContainerView->x() + button->mapTo(v->brushContainerView, QPoint()).x();
    return {x, v->brushContainerView->y(), button->width(), button->height()};
}

void SketchPadVC::showBrushPanel(QAbstractButton* from) {
    presentPanel("BrushSelectionVC", UIModalPresentationStyle::popover, brushBarAnchor(from), [this](ViewControllerBase* panel) {
        if (auto* picker = qobject_cast<BrushSelectionVC*>(panel)) {
            // While this is set, didSelectWithSize() and didSelectWithOpacity() apply the faders
            // to the catalog brush and not to the current tool.
            brushPanel_ = picker;
            // The picker starts from the values kept for the brush tool, since those are what its
            // faders change, even when another tool is in use.
            const ToolSetting brushes = toolsettings::kept(BrushSelectionType::brush);
            picker->brushSelectionModel = rootView()->brushSelectionModel;
            picker->currentSize = brushes.size;
            picker->currentOpacity = brushes.opacity;
            picker->delegate = static_cast<BrushSelectionDelegate*>(this);
        }
    });
}

void SketchPadVC::showSizeOpacityPanel(QAbstractButton* from) {
    presentPanel("SizeOpactiySelectorVC", UIModalPresentationStyle::popover, brushBarAnchor(from), [this](ViewControllerBase* panel) {
        if (auto* picker = qobject_cast<SizeOpactiySelectorVC*>(panel)) {
            // These are the values now in use on the view, where the brush picker starts from the
            // kept brush setting.
            picker->currentSize = rootView()->brushSize;
            picker->currentOpacity = rootView()->brushOpacity;
            picker->currentStabiliser = rootView()->brushStabiliser;
            picker->delegate = static_cast<SizeOpacitySelectionDelegate*>(this);
        }
    });
}

void SketchPadVC::showColorPanel(QAbstractButton* from) {
    // From the drawer's colour button, or from the brush bar's swatch.
    const bool fromBar = rootView()->brushContainerView->isAncestorOf(from);
    QRect anchor = fromBar ? brushBarAnchor(from) : optionAnchor(from);
    // Only the drawer's button on a phone gets the sideways shift; the swatch in the brush bar
    // keeps its own position.
    if (!inkvale::isPad() && !fromBar) anchor.translate(kPhoneColorAnchorShift, 0);
    presentPanel("ColorSelectionVC", UIModalPresentationStyle::popover, anchor, [this](ViewControllerBase* panel) {
        auto* colours = qobject_cast<ColorSelectionVC*>(panel);
        if (!colours) return;
        colours->delegate = static_cast<ColorSelectionDelegate*>(this);
        // The panel's root view is used before the panel is presented, so it opens with the
        // current colour marked. qColor() drops that colour's alpha.
        colours->rootView()->showCurrentColour(qColor(rootView()->brushColor));
    });
}

void SketchPadVC::showTextPanel(QAbstractButton* from) {
    const auto style = inkvale::isPad() ? UIModalPresentationStyle::pageSheet : UIModalPresentationStyle::popover;
    presentPanel("TextSelectionController", style, optionAnchor(from), [this](ViewControllerBase* panel) {
        auto* text = qobject_cast<TextSelectionController*>(panel);
        if (!text) return;
        text->delegate = textDelegate_;
        // Ctrl+Return adds the text, as the add button does.
        auto* add = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), text->view());
        add->setObjectName("keyAddText");
        // Limits the shortcut to times when the focus is inside the panel, so Ctrl+Return
        // elsewhere in the window is left alone.
        add->setContext(Qt::WidgetWithChildrenShortcut);
        QPointer<TextSelectionView> textView = text->rootView();
        // The shortcut clicks the button and does not add the text itself. It therefore follows
        // the button's state: QAbstractButton::click() does nothing while the button is disabled.
        connect(add, &QShortcut::activated, text->view(), [textView] {
            if (textView && textView->btnAddText) textView->btnAddText->click();
        });
        // Qt treats the keypad's Enter as a different key from Return. This second shortcut fires
        // the first one's signal, so both run the same handler.
        auto* enter = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), text->view());
        enter->setContext(Qt::WidgetWithChildrenShortcut);
        connect(enter, &QShortcut::activated, add, &QShortcut::activated);
    });
}

void SketchPadVC::showShapePanel(QAbstractButton* from) {
    presentPanel("ShapeSelectorController", UIModalPresentationStyle::popover, optionAnchor(from), [this](ViewControllerBase* panel) {
        if (auto* shapes = qobject_cast<ShapeSelectorController*>(panel)) shapes->delegate = static_cast<ShapeSelectionDelegate*>(this);
    });
}

// ---------------------------------------------------------------- menus

void SketchPadVC::presentMenu(UIAlertController* menu, QAbstractButton* from) {
    if (auto* popover = menu->popoverPresentationController()) {
        popover->permittedArrowDirections = inkvale::UIPopoverArrowDirection::down;
        popover->sourceView = view();
        // optionAnchor() needs a real button, so a menu opened without one gets an empty
        // rectangle.
        popover->sourceRect = from ? optionAnchor(from) : QRect();
        popover->delegate = this;
    }
    present(menu, true, [] { platform::log("option menu presented"); });
}

void SketchPadVC::showPictureMenu(QAbstractButton* from) {
    auto* menu = UIAlertController::make("Pick an Image", QString(), UIAlertControllerStyle::actionSheet);
    // The actions run later, when the user picks one, so they hold a guarded pointer and do
    // nothing if the controller has gone by then.
    QPointer<SketchPadVC> self = this;
    menu->addAction({"Gallery", UIAlertActionStyle::defaultStyle, [self] { if (self) self->pickFromGallery(); }});
    menu->addAction({"Camera", UIAlertActionStyle::defaultStyle, [self] { if (self) self->pickFromCamera(); }});
    menu->addAction({"Cancel", UIAlertActionStyle::cancel, {}});
    presentMenu(menu, from);
}

void SketchPadVC::showClearMenu(QAbstractButton* from) {
    auto* menu = UIAlertController::make("Clear Drawing", QString(), UIAlertControllerStyle::actionSheet);
    QPointer<SketchPadVC> self = this;
    menu->addAction({"Save & Clear", UIAlertActionStyle::defaultStyle, [self] { if (self) self->rootView()->saveAndClear(); }});
    menu->addAction({"Clear All", UIAlertActionStyle::defaultStyle, [self] { if (self) self->clearAll(); }});
    menu->addAction({"Cancel", UIAlertActionStyle::cancel, {}});
    presentMenu(menu, from);
}

// Returns no picture: the picker answers through its delegate, which viewDidLoad() set to this
// controller, so the outcome arrives in the picking and refusal methods further down.
void SketchPadVC::pickFromGallery() { imagePicker->requestGallery(); }

void SketchPadVC::pickFromCamera() { imagePicker->requestCamera(); }

void SketchPadVC::clearAll() {
    // There is no canvas until the drawing area has made one, and a clear asked for before that
    // does nothing.
    if (auto canvas = rootView()->canvas()) canvas->clear(true);
}

// ---------------------------------------------------------------- alerts

UIAlertController* SketchPadVC::makeAlert(const QString& message) {
    // Only builds the alert and leaves presenting to the caller, because the right presenter
    // differs: it may be this controller, the Layers panel or the picture editor.
    auto* alert = UIAlertController::make(kAlertTitle, message, UIAlertControllerStyle::alert);
    alert->addAction({"OK", UIAlertActionStyle::defaultStyle, {}});
    return alert;
}

void SketchPadVC::showAlert(const QString& message) {
    auto* alert = makeAlert(message);
    if (presentedViewController()) {
        // Something is still on screen (a menu on its way out): show the alert once it has gone.
        QPointer<SketchPadVC> self = this;
        QPointer<UIAlertController> pending = alert;
        // The wait is a fixed 0.35 seconds and presenting is tried once. Controller and alert are
        // both guarded, as either may be gone when the timer fires.
        inkvale::runAfter(0.35, [self, pending] {
            if (self && pending) self->present(pending, true);
        });
        return;
    }
    present(alert, true);
}

void SketchPadVC::imageDidFinishSaving(const QImage&, const std::optional<QString>& error, const QString& savedTo) {
    // A failed save shows its reason alone, without the success message or the folder.
    if (error) return showAlert(*error);
    // The words stay; the folder the picture went to is shown beneath them.
    QString message = QStringLiteral("Your Drawing has been saved to your photos.");
    // Only the folder is shown, not the file name: "/pictures/sky.png" adds the line "/pictures",
    // with backslashes on Windows. An empty path leaves the sentence on its own.
    if (!savedTo.isEmpty()) message += QStringLiteral("\n") + QDir::toNativeSeparators(QFileInfo(savedTo).absolutePath());
    showAlert(message);
}

void SketchPadVC::cameraAccessRefused() {
    // A desktop has no settings page for the camera: it says what is wrong instead.
    const std::string why = inkvale::defaultPermissions()->cameraRefusal();
    // An empty reason means there is nothing more exact to say, so the general words about
    // Settings are used.
    showAlert(why.empty() ? QStringLiteral("Please allow Camera Access from Settings") : QString::fromStdString(why));
}

void SketchPadVC::galleryAccessRefused() { showAlert("Please allow to access Photo Gallery from Settings"); }

// ---------------------------------------------------------------- panel choices

void SketchPadVC::didSelectWithBrush(std::shared_ptr<BrushSelectedModel> brush) {
    SketchPadView* v = rootView();
    v->brushSelectionModel = std::move(brush);
    // The new model is stored first, so the tool is selected with the chosen brush already in
    // place.
    v->selectTool(BrushSelectionType::brush);
    // Index 3 is the fourth brush button, the one highlighted for a catalog brush. The list must
    // hold at least four buttons, and reordering them means changing this index.
    v->highlight(v->arrBrushTypesButtons->at(3));
}

// The brush picker's faders set the catalog brushes' size and opacity; the size and opacity
// panel's set the current tool's.
void SketchPadVC::didSelectWithSize(double size) {
    // The size comes in points, as the section reports fader value × 100: a fader at 0.5 arrives
    // as 50. Passing no tool leaves the change with the one in use.
    rootView()->setBrushSize(size, brushPanel_ ? std::optional(BrushSelectionType::brush) : std::nullopt);
}

void SketchPadVC::didSelectWithOpacity(double opacity) {
    // Chooses its target as the size does, but the value arrives as the fader has it, so 0.5 stays
    // 0.5.
    rootView()->setBrushOpacity(opacity, brushPanel_ ? std::optional(BrushSelectionType::brush) : std::nullopt);
}

void SketchPadVC::didSelectWithStabiliser(double stabiliser) { rootView()->setStabiliser(stabiliser); }

void SketchPadVC::didSelectWithColor(const QColor& color) { rootView()->setBrushColour(platformColor(color)); }

void SketchPadVC::didSelect(VectorDrawView::DrawMode drawMode) { rootView()->selectShapeMode(drawMode); }

// Text arrives already drawn as a picture, so it takes the same route as a picked one, only with
// the scale gesture flag off.
void SketchPadVC::didAddTextWithImage(const QImage& image) { openImageEditor(image, false); }

// ---------------------------------------------------------------- pictures

void SketchPadVC::didPickImage(const QImage& image) { openImageEditor(image, true); }

void SketchPadVC::didPickPicture(const QImage& image, const QByteArray&) { openImageEditor(image, true); }

// Every call raises the counter, at the start and at the end of a load, so a waiting timer can
// tell whether anything has happened since it was set. A start makes it 1 and the timer remembers
// 1. If the load ends first the counter is 2 and the timer shows nothing; if it is still 1 the
// card appears.
void SketchPadVC::pictureLoading(bool busy) {
    sketchpad::OpeningProgress* progress = rootView()->pictureProgress;
    ++pictureLoads_;
    if (!busy) {
        progress->report(1);
        return;
    }
    progress->report(0);
    // A quick picture shows nothing; a slow one the card, until it is read.
    QTimer::singleShot(sketchpad::OpeningProgress::kShowAfterMs, this, [this, load = pictureLoads_] {
        if (load == pictureLoads_) rootView()->pictureProgress->showNow();
    });
}

void SketchPadVC::didCancelPicking() { platform::log("Cancelled the selection"); }

// The common end of the picture and text routes. The brush bar is hidden first, so every way out
// has to lead to restoreBars(): directly when no editor can be made, otherwise through the
// editor's cancel or finish call. A picture that gives no texture does not stop the editor, which
// then opens with a message over it.
void SketchPadVC::openImageEditor(const QImage& image, bool isScaleGesture) {
    SketchPadView* v = rootView();
    v->hideBrushContainer();
    std::shared_ptr<MLTexture> texture;
    if (image.isNull()) {
        platform::log("The picture is empty");
    } else if (auto canvas = v->canvas()) {
        // Uploaded as it stands: a picture read on a worker comes in RGBA already, so nothing
        // is encoded or decoded again on the GUI thread.
        const QImage rgba = image.format() == QImage::Format_RGBA8888 ? image : image.convertToFormat(QImage::Format_RGBA8888);
        gpu::DecodedImage pixels{rgba.width(), rgba.height(), {}};
        // Four bytes a pixel, so 100 by 50 takes 20,000 bytes. The sides are widened to size_t
        // before multiplying, so a large picture does not overflow int.
        pixels.rgba.resize(size_t(rgba.width()) * size_t(rgba.height()) * 4);
        // Copied row by row because a QImage's rows may lie further apart in memory than width ×
        // 4, while the target's rows are packed with no gaps.
        for (int y = 0; y < rgba.height(); ++y)
            std::memcpy(pixels.rgba.data() + size_t(y) * size_t(rgba.width()) * 4, rgba.constScanLine(y), size_t(rgba.width()) * 4);
        try {
            texture = canvas->makeTexture(pixels, std::nullopt);
        } catch (const std::exception& error) {
            // The error goes no further than the log. The texture stays null, which is handled
            // below just like an empty picture.
            platform::log(std::string("Error while making the picture's texture: ") + error.what());
        }
    }
    // qobject_cast gives null for a null pointer too, so a missing screen and one of another class
    // end in the same branch.
    auto* editor = qobject_cast<inkvale::ImageEditorVC*>(inkvale::Storyboard::instantiate(kStoryboard, "ImageEditorVC"));
    if (!editor) {
        platform::log("Missing screen in the Main storyboard: ImageEditorVC");
        // The brush bar was hidden above, and with no editor there will be no cancel or finish
        // call to bring it back.
        restoreBars();
        return;
    }
    editor->texture = texture;
    editor->delegate = static_cast<inkvale::ImageSelectionDelegate*>(this);
    editor->isScaleGesture = isScaleGesture;
    editor->modalPresentationStyle = UIModalPresentationStyle::overCurrentContext;
    QPointer<inkvale::ImageEditorVC> shown = editor;
    // The callback holds its own share of the texture and a guarded pointer to the editor, and it
    // does not capture the controller.
    present(editor, true, [shown, texture] {
        // Without a texture there is nothing to stamp (Done stays disabled): say so over the screen.
        if (shown && !texture) shown->present(makeAlert(kNoPictureMessage), true);
    });
}

// Shared by cancelling, finishing and failing to open the editor. The brush bar is asked to show
// at once, while the undo and redo stack fades to an alpha of 1.
void SketchPadVC::restoreBars() {
    SketchPadView* v = rootView();
    v->showBrushContainer();
    sketchpad::animate({v->stackUndoRedoOptions}, kUndoRedoFadeDuration, 0, std::nullopt,
                       [v] { sketchpad::setAlpha(*v->stackUndoRedoOptions, 1); });
}

void SketchPadVC::didCancelImageSelection() { restoreBars(); }

// The order matters: the placement is read from the editor's view while the editor is still up,
// and only then is it dismissed. With no presenting screen passed in, nothing is stamped and only
// the bars come back.
void SketchPadVC::didFinishImageSelection(std::shared_ptr<MLTexture> texture, ViewControllerBase* from) {
    bool unplaced = false;
    if (from) {
        if (auto* editor = qobject_cast<inkvale::ImageEditorVC*>(from)) {
            auto canvas = rootView()->canvas();
            if (texture && canvas) {
                // The position, size and angle the user gave the picture are worked out against
                // the canvas item, then used for the stamp.
                const auto placement = editor->rootView()->placement(*rootView()->drawingArea->canvasItem());
                canvas->placeChartlet(placement.center, placement.size, texture->id, placement.angle, false);
            } else {
                // Only noted for now, because the editor is still presented at this point.
                unplaced = true;
            }
        }
        from->dismiss(false);
    }
    restoreBars();
    // Comes after the dismissal, so the alert is not put up by a controller still showing the
    // editor. If something is still on screen, showAlert() waits before presenting.
    if (unplaced) showAlert(kNoPictureMessage);
}

// ---------------------------------------------------------------- navigation container

QWidget* BaseNavigationController::loadView() {
    auto* container = new QWidget;
    container->setObjectName("BaseNavigationController");
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    // The navigation controller is the parent of the drawing screen's controller, while the layout
    // below makes the screen's view a child widget of the container.
    root_ = new SketchPadVC(this);
    // The view is asked for before the container has a window of its own, so work that needs the
    // top-level window waits for the Show event in SketchPadVC::eventFilter().
    layout->addWidget(root_->view());
    return container;
}
