#include "SketchPadVC.h"

#include "Keeping/DrawingKeeper.h"

#include "core/Log.h"

#include <QVBoxLayout>

namespace {

class OrientationForwarder final : public inkvale::APOrientationManagerDelegate {
public:
    explicit OrientationForwarder(SketchPadVC* controller) : controller_(controller) {}
    void orientationChanged(int orientation) override { controller_->orientationChanged(orientation); }

private:
    SketchPadVC* controller_;
};

}  // namespace

class SketchPadVC::ViewRequests final : public SketchPadDelegate {
public:
    void showTextPanel(QAbstractButton*) override { platform::log("Text panel requested"); }
    void showShapePanel(QAbstractButton*) override { platform::log("Shape panel requested"); }
    void showPictureMenu(QAbstractButton*) override { platform::log("Picture menu requested"); }
    void showClearMenu(QAbstractButton*) override { platform::log("Clear menu requested"); }
    void showColorPanel(QAbstractButton*) override { platform::log("Colour panel requested"); }
    void showBrushPanel(QAbstractButton*) override { platform::log("Brush panel requested"); }
    void showSizeOpacityPanel(QAbstractButton*) override { platform::log("Size and opacity panel requested"); }
    void imageDidFinishSaving(const QImage&, const std::optional<QString>& error) override {
        platform::log(error ? error->toStdString() : std::string("Image saved"));
    }
};

SketchPadVC::~SketchPadVC() = default;

std::function<std::unique_ptr<platform::Accelerometer>()>& SketchPadVC::accelerometerFactory() {
    static std::function<std::unique_ptr<platform::Accelerometer>()> factory;
    return factory;
}

void SketchPadVC::viewDidLoad() {
    viewDelegate_ = std::make_shared<ViewRequests>();
    rootView()->delegate = viewDelegate_;
    orientationDelegate_ = std::make_shared<OrientationForwarder>(this);
    orientationManager_ = std::make_shared<inkvale::APOrientationManager>();
    orientationManager_->delegate = orientationDelegate_;
    orientationManager_->start(accelerometerFactory() ? accelerometerFactory()() : nullptr);
    // The kept drawing comes back once the canvas exists; every change is kept from then on.
    if (auto* keeper = DrawingKeeper::installed())
        connect(rootView()->drawingArea, &DrawingArea::canvasReady, keeper, [this, keeper] { keeper->keep(rootView()->canvas()); });
}

void SketchPadVC::orientationChanged(int orientation) {
    using namespace inkvale;
    const bool landscape = orientation == UIInterfaceOrientationLandscapeLeft || orientation == UIInterfaceOrientationLandscapeRight;
    const bool portrait = orientation == UIInterfaceOrientationPortrait || orientation == UIInterfaceOrientationPortraitUpsideDown;
    platform::log(std::string("Is Landscape: ") + (landscape ? "true" : "false"));
    platform::log(std::string("Is Portrait: ") + (portrait ? "true" : "false"));
}

QWidget* BaseNavigationController::loadView() {
    auto* container = new QWidget;
    container->setObjectName("BaseNavigationController");
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    root_ = new SketchPadVC(this);
    layout->addWidget(root_->view());
    return container;
}
