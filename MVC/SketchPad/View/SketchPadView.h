#pragma once
// The drawing screen's root view: the drawing area with the holder, the canvas and the shape
// overlay; the brush bar at the bottom; the option drawer that slides up behind it; undo,
// redo and the full-screen toggle at the top. It keeps the brush settings and makes them the
// canvas's brush, animates the bars, runs undo, redo and save on the canvas, moves each
// finished shape from the overlay onto the canvas, and asks its delegate for every panel.
// Its parts live in SketchPadBars.cpp (the bars, layout, full screen), SketchPadDrawer.cpp (the
// drawer and its drag) and SketchPadShapes.cpp (shapes to the canvas).
#include "ApplyBrush.h"
#include "BarPanel.h"
#include "BrushStateButtons.h"
#include "DrawingArea.h"
#include "OpeningProgress.h"
#include "SketchPadButton.h"
#include "ToolSettings.h"
#include "ViewAnimation.h"
#include "Image.h"
#include "VectorDrawView.h"
#include "ui/View.h"

#include <QImage>
#include <QKeySequence>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QShortcut;

// The screen controller's side: the panels and menus the view asks for, anchored at the
// button that asked, and the photo library's answer to a save. Held weakly.
class SketchPadDelegate {
public:
    virtual ~SketchPadDelegate() = default;
    virtual void showTextPanel(QAbstractButton* from) = 0;
    virtual void showShapePanel(QAbstractButton* from) = 0;
    virtual void showPictureMenu(QAbstractButton* from) = 0;
    virtual void showClearMenu(QAbstractButton* from) = 0;
    virtual void showColorPanel(QAbstractButton* from) = 0;
    virtual void showBrushPanel(QAbstractButton* from) = 0;
    virtual void showSizeOpacityPanel(QAbstractButton* from) = 0;
    // The "Drawings" screen, where every kept drawing is.
    virtual void showDrawings(QAbstractButton* from) = 0;
    // The "Layers" panel of the open drawing.
    virtual void showLayers(QAbstractButton* from) { (void)from; }
    // The "Keyboard shortcuts" sheet.
    virtual void showKeyboardShortcuts() {}
    // The save of `image` finished: `error` says what failed, nothing when it was saved to the
    // file `savedTo`.
    virtual void imageDidFinishSaving(const QImage& image, const std::optional<QString>& error, const QString& savedTo) = 0;
};

class SketchPadView : public inkvale::View {
    Q_OBJECT
public:
    using Button = sketchpad::SketchPadButton;
    using Constraint = sketchpad::LayoutConstraint;

    // Button tags: the brush types open the size and opacity picker on a double tap.
    static constexpr int kTagPencil = 101, kTagCrayon = 102, kTagBristle = 103, kTagBrushes = 104, kTagEraser = 105;
    static constexpr int kTagText = 201, kTagShapes = 202, kTagPictures = 203, kTagClear = 204, kTagColor = 205,
                         kTagEyedropper = 206;
    // Where the stabiliser (0…1) is kept across restarts.
    static constexpr const char* kStabiliserSetting = "stabiliser";
    // Bar heights: phone and tablet.
    static constexpr double kBarHeight = 80, kPadBarHeight = 100;
    // Inset of the highlight line (× the screen's scale on a tablet), its height and its
    // distance from the button's bottom edge.
    static constexpr double kHighlightInset = 12;
    static constexpr int kHighlightHeight = 2;
    static constexpr int kHighlightBottom = 8;
    // Bar and drawer animations: a damped spring.
    static constexpr double kSpringDuration = 0.5, kSpringDamping = 0.7, kSpringVelocity = 1;
    static constexpr double kFadeDuration = 0.3;
    // The bar slides in this long after setup; the drawer closes this long after that.
    static constexpr double kShowBarDelay = 0.5, kCloseDrawerDelay = 0.2;

    explicit SketchPadView(QWidget* parent = nullptr) : View(parent) {}
    ~SketchPadView() override;
    void setup() override;

    // ---- outlets
    QWidget* topOptionsView = nullptr;
    Constraint* constTopOptionsViewTop = nullptr;
    Button* btnFullScreenPreview = nullptr;
    // The whole paper, as large as it fits (Ctrl+0).
    Button* btnFit = nullptr;
    QWidget* stackUndoRedoOptions = nullptr;
    Button* btnUndo = nullptr;
    Button* btnRedo = nullptr;
    Button* btnDrawings = nullptr;
    Button* btnLayers = nullptr;
    std::optional<std::vector<Button*>> arrBrushTypesButtons;  // 0: pencil, 3: brush picker
    sketchpad::BarPanel* brushContainerView = nullptr;
    Constraint* constBrushContainerViewBottom = nullptr;
    Constraint* constBrushContainerViewHeight = nullptr;
    std::optional<std::vector<Button*>> arrOptionsButtons;  // 1: shapes
    sketchpad::BarPanel* optionsContainerView = nullptr;
    Constraint* constOptionsOpenedConstraint = nullptr;
    Constraint* constOptionsVisibleConstraint = nullptr;
    Button* btnOptionsDrawer = nullptr;
    QWidget* stackViewOptions = nullptr;
    Constraint* constBrushesStackViewHeight = nullptr;
    QWidget* stackViewBrushes = nullptr;
    // After the brush types: the current colour and the current size.
    sketchpad::ColourSwatch* colourSwatch = nullptr;
    sketchpad::SizeDot* sizeDot = nullptr;
    DrawingArea* drawingArea = nullptr;
    // Shown over everything while a drawing that takes long to open is being opened.
    sketchpad::OpeningProgress* openingProgress = nullptr;
    // "Opening the picture…" while a picked picture is read, after OpeningProgress::kShowAfterMs.
    sketchpad::OpeningProgress* pictureProgress = nullptr;
    PanRotateZoomImageView* viewDrawingHolder = nullptr;
    VectorDrawView* shapesDrawView = nullptr;
    // The painting canvas; nothing until the drawing area has its first size.
    std::shared_ptr<Canvas> canvas() const { return drawingArea ? drawingArea->canvas() : nullptr; }

    std::weak_ptr<SketchPadDelegate> delegate;
    bool isLandscapeMode = false;
    QPointF optionViewOriginalCenter;

    // ---- brush settings: the current tool's (each tool keeps its own, see ToolSettings.h)
    platform::Color brushColor = platform::Color::black();
    double brushSize = 5;
    double brushOpacity = 1;
    BrushSelectionType brushSelectionType = BrushSelectionType::pencil;
    std::shared_ptr<BrushSelectedModel> brushSelectionModel;
    double brushStabiliser = 0;  // read from the settings at setup

    // A size, opacity or colour chosen for `tool` (the current tool when none is given): kept
    // for that tool; for the current tool also the view's field and the canvas's current brush.
    // A colour chosen while the eraser is on is kept for the tool that painted last.
    void setBrushSize(double size, std::optional<BrushSelectionType> tool = std::nullopt);
    void setBrushOpacity(double opacity, std::optional<BrushSelectionType> tool = std::nullopt);
    void setBrushColour(const platform::Color& colour);
    // The tool whose size, opacity and colour the brush fields hold (shapes keep the last one).
    BrushSelectionType settingsTool() const { return settingsTool_; }
    // Makes `type` the tool and its kept settings the brush fields (shapes keep the fields), then
    // applies the brush.
    void selectTool(BrushSelectionType type);

    // The pointer over the paper as it should be now: the armed eyedropper, a crosshair for
    // shapes, else the current brush's outline at its size on screen.
    QCursor paperPointer() const;
    // The current brush's diameter on screen, in points (its size through the paper's zoom).
    double brushDiameterOnScreen() const;

    // Keeps the stabiliser (clamped to 0…1) and gives it to the current brush.
    void setStabiliser(double stabiliser);
    // The eyedropper's colour becomes the brushes' colour (never the eraser's).
    void takePickedColour(const QColor& colour);

    // ---- keys
    // One line of the "Keyboard shortcuts" sheet: the keys or gesture and what they do.
    struct KeyEntry {
        QString keys;
        QString what;
    };
    // Every key registered with addKey and every gesture noted, in the order they were.
    const std::vector<KeyEntry>& keyTable() const { return keyTable_; }
    // Registers `sequences` as one window shortcut running `work` and lists it in the key table
    // as `shown` (the first sequence's text when empty) doing `what`.
    QShortcut* addKey(const QList<QKeySequence>& sequences, const QString& what, std::function<void()> work,
                      const QString& shown = {});
    // Lists a gesture or a key handled elsewhere (the paper's own keys) in the key table.
    void noteGesture(const QString& keys, const QString& what);
    // The small menu a right-click on the paper opens at `globalPos`: Undo, Redo (each only
    // when there is something to undo or redo), Eyedropper (checked while armed), Layers,
    // Keyboard shortcuts. Shown without waiting; it goes when closed.
    class QMenu* showPaperMenu(QPoint globalPos);

    // ---- operations
    // Makes the current settings the canvas's brush (once the canvas exists: the start brush
    // is applied as soon as it does).
    void applyBrush();
    void highlight(QAbstractButton* button);
    void selectShapeMode(VectorDrawView::DrawMode mode);
    // Saves a picture of the whole paper through the photo library and clears the canvas (undo
    // brings the drawing back): the record drawn again at the paper's size, as "Export picture"
    // draws it. Nothing without a delegate or a picture.
    void saveAndClear();
    // Saves the picture the same way and keeps the drawing.
    void saveCopy();
    void showBrushContainer();
    void hideBrushContainer();
    void openOptionsDrawer();
    void closeOptionsDrawer(bool hidingOptions);
    void applyBarHeights();
    void applyShadows();
    // Lays the bars out from the constraints now.
    void layoutIfNeeded();
    // Moves the overlay's one finished shape onto the canvas and empties the overlay.
    void transferShapeToCanvas();

    // The drawer drag, as the pan recognizer reports it: translation since the last report.
    enum class PanState { began, changed, ended };
    void handleDrawerDrag(PanState state, QPointF translation);

    // The picture written to the library: the canvas over paper white.
    static QImage pictureFromSnapshot(const Image& snapshot);

public slots:
    // ---- actions
    void btnPencilTapped(QAbstractButton* sender);
    void btnCrayonTapped(QAbstractButton* sender);
    void btnBristleTapped(QAbstractButton* sender);
    void btnEraserTapped(QAbstractButton* sender);
    void btnBrushesTapped(QAbstractButton* sender);
    void btnFontsTapped(QAbstractButton* sender);
    void btnShapesTapped(QAbstractButton* sender);
    void btnGalleryTapped(QAbstractButton* sender);
    void btnClearTapped(QAbstractButton* sender);
    void btnColorTapped(QAbstractButton* sender);
    // The eyedropper button and the "I" key: the next press on the drawing picks (again: it paints).
    void btnEyedropperTapped(QAbstractButton* sender);
    void btnUndoTapped(QAbstractButton* sender);
    void btnRedoTapped(QAbstractButton* sender);
    void btnDrawingsTapped(QAbstractButton* sender);
    void btnLayersTapped(QAbstractButton* sender);
    void btnOptionsDrawerTapped(QAbstractButton* sender);
    void btnFullScreenTapped(QAbstractButton* sender);
    void btnFitTapped(QAbstractButton* sender);
    void multipleTap(QAbstractButton* sender, int tapCount);

signals:
    // The tool, or its size, opacity or colour changed.
    void brushSettingsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTopBar();
    void buildBrushBar();
    void buildDrawer();
    // One button of the brush bar or the drawer's option row.
    struct BarButton {
        const char* outlet;
        int tag;
        const char* icon;
        const char* name;
        const char* tip;
        void (SketchPadView::*action)(QAbstractButton*);
    };
    // Makes the buttons in `row` (a row layout), each at most a button slot wide, and
    // connects each click to its action.
    std::vector<Button*> addBarButtons(QWidget* row, std::initializer_list<BarButton> buttons);
    // Places the drawer above the brush bar whose top is `barTop` and height `bar`.
    void layoutDrawer(int barTop, int bar);
    void addKeys();
    void setupOverlay();
    // The swatch, the size dot and the pointer show the current settings.
    void showBrushState();
    void updatePointer();
    void selectBrushType(BrushSelectionType type, QAbstractButton* sender);
    void raise(void (SketchPadDelegate::*request)(QAbstractButton*), QAbstractButton* sender);
    void saveSnapshot(bool clearAfterwards);
    void toggleWindowFullScreen();
    double barHeight() const { return constBrushContainerViewHeight->constant; }
    std::vector<QPointer<QWidget>> animatedViews() const;
    void springAnimation(bool easeIn, const std::function<void()>& animations, std::function<void(bool)> completion = {});
    void fade(const std::function<void()>& animations);

    std::shared_ptr<VectorDrawViewDelegate> overlayDelegate_;
    // Puts every finished stroke's colour first in the recent colours (not the eraser's).
    std::shared_ptr<class ActionObserver> recentColours_;
    std::shared_ptr<class DataObserver> historyWatcher_;
    void showHistoryState();
    bool brushPending_ = true;  // the settings are not yet the canvas's brush
    BrushSelectionType settingsTool_ = BrushSelectionType::pencil;
    BrushSelectionType lastPaintingTool_ = BrushSelectionType::pencil;  // never the eraser
    QString pointerKey_;  // what the paper's pointer was last made for
    std::vector<KeyEntry> keyTable_;
    // The drawer while it is dragged (both its constraints off): its frame's top.
    std::optional<int> draggedDrawerTop_;
    std::optional<QPoint> dragPress_;  // where a press on the drawer went down (global)
    QPoint dragLast_;
    bool dragging_ = false;
};
