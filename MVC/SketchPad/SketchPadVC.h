#pragma once
// The drawing screen's controller: presents the panels and menus the view asks for,
// anchored at the tapped button; applies the panels' choices to the view and to the
// canvas's current brush; gets pictures through the permission checks and the picker;
// places pictures and text images on the canvas through the placement screen; reports a
// save's outcome; and follows the orientation.
#include "BrushSelectionDelegate.h"
#include "ColorSelectionDelegate.h"
#include "ImageEditor/ImagePicker.h"
#include "ImageEditor/View/ImageEditorView.h"
#include "ShapeSelectionDelegate.h"
#include "TextSelection/View/TextSelectionView.h"
#include "ui/APOrientationManager.h"
#include "ui/AlertController.h"
#include "ui/ViewController.h"
#include "View/SketchPadView.h"
#include "LayerPictures.h"

#include <QPointer>

#include <functional>

class SketchPadVC : public inkvale::ViewController<SketchPadView>,
                    public inkvale::APOrientationManagerDelegate,
                    public BrushSelectionDelegate,
                    public ColorSelectionDelegate,
                    public ShapeSelectionDelegate,
                    public TextSelectionDelegate,
                    public inkvale::ImagePickerDelegate,
                    public inkvale::ImageSelectionDelegate,
                    public inkvale::UIPopoverPresentationControllerDelegate {
    Q_OBJECT
public:
    static inline const QString kAlertTitle = QStringLiteral("Inkvale App");
    // The colour panel's anchor sits this much further right on a phone.
    static constexpr int kPhoneColorAnchorShift = 4;
    static constexpr double kUndoRedoFadeDuration = 0.3;

    explicit SketchPadVC(QObject* parent = nullptr);
    ~SketchPadVC() override;

    // The camera and photo-library picker.
    inkvale::ImagePicker* imagePicker = nullptr;

    // The drawing screen runs without the status bar (full screen where the platform can).
    bool prefersStatusBarHidden() const { return true; }

    // Tells the console whether the new orientation is landscape or portrait.
    void orientationChanged(int orientation) override;

    // Instantiates the panel `identifier` from the Main storyboard, lets `configure` set it up,
    // and presents it with `style`; a popover points down at `anchor` (root view
    // coordinates). Nothing when the storyboard lacks the panel.
    inkvale::ViewControllerBase* presentPanel(const QString& identifier, inkvale::UIModalPresentationStyle style, QRect anchor,
                                              const std::function<void(inkvale::ViewControllerBase*)>& configure = {});
    // Where a popover for a button of the option drawer or of the brush bar points.
    QRect optionAnchor(const QAbstractButton* button);
    QRect brushBarAnchor(const QAbstractButton* button);

    // ---- the view's requests
    void showTextPanel(QAbstractButton* from);
    void showShapePanel(QAbstractButton* from);
    void showPictureMenu(QAbstractButton* from);
    void showClearMenu(QAbstractButton* from);
    void showColorPanel(QAbstractButton* from);
    void showBrushPanel(QAbstractButton* from);
    void showSizeOpacityPanel(QAbstractButton* from);
    // A save finished: the report alert.
    void imageDidFinishSaving(const QImage& image, const std::optional<QString>& error, const QString& savedTo = {});

    // ---- the menus' actions
    void pickFromGallery();
    void pickFromCamera();
    void clearAll();

    // The "Keyboard shortcuts" sheet, made from the drawing screen's key table.
    void showKeyboardShortcuts();
    // "<drawing title> — Inkvale" for the open drawing, "Inkvale" with no library.
    static QString windowTitle();
    void updateWindowTitle();

    // ---- layers
    // The "Layers" panel: a popover under the top bar's button on a tablet, a sheet on a phone.
    void showLayersPanel(QAbstractButton* from = nullptr);
    // Ctrl+Shift+N: a layer above the current one; an alert says why when no more fit.
    void addLayerByKey();
    LayerPictures* layerPictures() const { return layerPictures_; }

    // ---- the kept drawings
    // Presents the "Drawings" screen over the drawing.
    void showDrawings();
    // Starts a new drawing (the open one is saved first); from the "Drawings" screen when
    // it is shown.
    void newDrawing();
    // Opens the library's drawing `id` (asked from outside: a file handed over by a later
    // launch). While another screen is over the drawing it stays there, and an alert says
    // where the drawing is.
    void openFromOutside(const QString& id);

    // ---- the panels' choices
    void didSelectWithBrush(std::shared_ptr<BrushSelectedModel> brush) override;
    void didSelectWithSize(double size) override;
    void didSelectWithOpacity(double opacity) override;
    void didSelectWithStabiliser(double stabiliser) override;
    void didSelectWithColor(const QColor& color) override;
    void didSelect(VectorDrawView::DrawMode drawMode) override;
    void didAddTextWithImage(const QImage& image) override;

    // ---- pictures
    void didPickImage(const QImage& image) override;
    void didPickPicture(const QImage& image, const QByteArray& png) override;
    // "Opening the picture…" once a picked file has been read for OpeningProgress::kShowAfterMs.
    void pictureLoading(bool busy) override;
    void didCancelPicking() override;
    void cameraAccessRefused() override;
    void galleryAccessRefused() override;
    // Hides the bars and opens the placement screen for `image` (pinch scaling for photos).
    // `png`: the picture's PNG data when it was made already (else it is made here).
    void openImageEditor(const QImage& image, bool isScaleGesture);
    void didCancelImageSelection() override;
    void didFinishImageSelection(std::shared_ptr<MLTexture> texture, inkvale::ViewControllerBase* from) override;

    // An alert titled with the app's name, with one "OK"; showAlert presents it.
    static inkvale::UIAlertController* makeAlert(const QString& message);
    void showAlert(const QString& message);
    // Shown when a picture could not be made a texture, so nothing can be stamped.
    static inline const QString kNoPictureMessage = QStringLiteral("The picture could not be added to the drawing.");

    // The accelerometer the orientation manager starts with; the device's when none.
    static std::function<std::unique_ptr<platform::Accelerometer>()>& accelerometerFactory();
    const std::shared_ptr<inkvale::APOrientationManager>& orientationManager() const { return orientationManager_; }

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void presentMenu(inkvale::UIAlertController* menu, QAbstractButton* from);
    void addKeys();
    void hideStatusBar();
    void restoreBars();

    // The manager and the view hold their delegates weakly; these forwarders live as long
    // as the controller.
    std::shared_ptr<inkvale::APOrientationManagerDelegate> orientationDelegate_;
    std::shared_ptr<SketchPadDelegate> viewDelegate_;
    // The text panel holds its delegate strongly: it gets a forwarder that lets go of the
    // controller when the controller ends.
    std::shared_ptr<TextSelectionDelegate> textDelegate_;
    std::shared_ptr<inkvale::APOrientationManager> orientationManager_;
    // The brush picker while it is open: its size and opacity are the catalog brushes'.
    QPointer<inkvale::ViewControllerBase> brushPanel_;
    int pictureLoads_ = 0;  // counts the starts and ends of picture readings, so a late timer shows nothing
    // The layers' small pictures, kept across showings of the panel.
    LayerPictures* layerPictures_ = nullptr;
};

// The "Main" storyboard's navigation container: it shows its root screen, the drawing screen.
class BaseNavigationController : public inkvale::ViewControllerBase {
    Q_OBJECT
public:
    using ViewControllerBase::ViewControllerBase;
    SketchPadVC* rootViewController() const { return root_; }

protected:
    QWidget* loadView() override;

private:
    SketchPadVC* root_ = nullptr;
};
