/*
 * Drives the layers panel: signals of the view call methods that change the canvas, and refresh
 * then rebuilds the panel's whole model from the canvas's layer stack. The panel lists the top
 * layer first while the stack starts at the bottom, so a row and an index convert into each other
 * as count − 1 − n. Most editing acts on the canvas's current layer, which is why some methods
 * select a layer before changing it. Record changes also arrive through an observer, which queues
 * a refresh for a later turn of the event loop. Layer pictures are made separately and bring
 * another refresh when they are ready.
 */
#include "LayersVC.h"

#include "Canvas.h"
#include "LayerRoom.h"
#include "fader/LiveFaderView.h"
#include "services/RatingPrompt.h"
#include "ui/AlertController.h"
#include "ui/Shell.h"

#include <QAbstractButton>

#include <QTimer>

#include <algorithm>

using namespace inkvale;

namespace {

// The numbers are positions in the blend picker and must keep the order of the modes array in
// setBlendMode, which turns them back.
int blendIndex(BlendMode mode) {
    switch (mode) {
    case BlendMode::normal: return 0;
    case BlendMode::multiply: return 1;
    case BlendMode::screen: return 2;
    case BlendMode::overlay: return 3;
    }
    return 0;
}

}  // namespace

LayersVC::LayersVC(std::shared_ptr<Canvas> canvas, LayerPictures* pictures, QObject* parent)
    : ViewController(parent), canvas_(canvas), pictures_(pictures) {
    modalPresentationStyle = isPad() ? UIModalPresentationStyle::popover : UIModalPresentationStyle::pageSheet;
}

LayersVC::~LayersVC() = default;

void LayersVC::viewDidLoad() {
    layers::LayersView* v = rootView();
    connect(v->list, &layers::LayerList::rowClicked, this, &LayersVC::selectRow);
    connect(v->list, &layers::LayerList::eyeClicked, this, &LayersVC::toggleVisible);
    connect(v->list, &layers::LayerList::rowMoved, this, &LayersVC::moveRow);
    connect(v->btnAdd, &QAbstractButton::clicked, this, qOverload<>(&LayersVC::addLayer));
    connect(v->btnDuplicate, &QAbstractButton::clicked, this, &LayersVC::duplicateLayer);
    connect(v->btnMergeDown, &QAbstractButton::clicked, this, &LayersVC::mergeDown);
    connect(v->btnClear, &QAbstractButton::clicked, this, &LayersVC::clearLayer);
    connect(v->btnDelete, &QAbstractButton::clicked, this, &LayersVC::deleteLayer);
    connect(v->btnRename, &QAbstractButton::clicked, this, &LayersVC::askRename);
    connect(v->btnMoveUp, &QAbstractButton::clicked, this, &LayersVC::moveUp);
    connect(v->btnMoveDown, &QAbstractButton::clicked, this, &LayersVC::moveDown);
    connect(v->blendPicker, &layers::BlendModePicker::modeChosen, this, &LayersVC::setBlendMode);
    // A new press forgets the step of the previous drag, so the new drag adds a step of its own
    // instead of replacing that one.
    connect(v, &layers::LayersView::opacityPressed, this, [this] { opacityStep_.reset(); });
    connect(v, &layers::LayersView::opacityChanged, this, &LayersVC::setOpacity);

    // The observer holds a QPointer, so a change reported after the panel is gone is ignored.
    QPointer<LayersVC> self = this;
    watcher_ = std::make_shared<RecordChangeObserver>([self] {
        if (self) self->refreshSoon();
    });
    if (auto canvas = this->canvas()) {
        canvas->data().addDataObserver(watcher_);
        if (pictures_) {
            pictures_->setCanvas(canvas);
            connect(pictures_, &LayerPictures::picturesChanged, this, &LayersVC::refresh);
        }
    }
    // Room for a few rows from the start, so layers added while it is open show without scrolling.
    const int count = std::max(rows(), layers::LayersView::kLeastRowsShown);
    preferredContentSize = QSize(isPad() ? kPopoverWidth : kSheetWidth, layers::LayersView::preferredHeight(count));
    // Shows the pictures kept so far; those out of date follow through picturesChanged once the
    // canvas is idle.
    refresh();
    if (pictures_) pictures_->refreshWhenIdle();
}

int LayersVC::rows() const {
    auto canvas = this->canvas();
    return canvas ? int(canvas->layers().layers.size()) : 0;
}

int LayersVC::currentRow() const {
    auto canvas = this->canvas();
    if (!canvas) return 0;
    // With three layers, index 2 is row 0 and index 0 is row 2. An index of −1 gives the row
    // count, which is no row.
    return rows() - 1 - canvas->currentLayerIndex();
}

void LayersVC::refreshSoon() {
    // One operation can report several changes; the flag folds them into a single refresh.
    if (refreshQueued_) return;
    refreshQueued_ = true;
    // After the operation has finished (the current layer is set after its element closes).
    QTimer::singleShot(0, this, [this] {
        refreshQueued_ = false;
        refresh();
        if (pictures_) pictures_->refreshWhenIdle();
    });
}

void LayersVC::refresh() {
    if (!isViewLoaded()) return;
    auto canvas = this->canvas();
    if (!canvas) return;
    const LayerStack stack = canvas->layers();
    const int current = canvas->currentLayerIndex();
    layers::PanelModel model;
    // Walks the stack backwards so that the top layer becomes row 0.
    for (auto layer = stack.layers.rbegin(); layer != stack.layers.rend(); ++layer) {
        layers::RowModel row;
        row.name = QString::fromStdString(layer->properties.name);
        row.visible = layer->properties.visible;
        if (pictures_) row.picture = pictures_->picture(layer->properties.id);
        model.rows.push_back(std::move(row));
    }
    model.current = int(stack.layers.size()) - 1 - current;
    // Without a current layer there is no element to read, so opacity and blend keep the model's
    // defaults.
    if (current >= 0) {
        const LayerProperties& properties = stack.layers[size_t(current)].properties;
        model.opacity = properties.opacity;
        model.blend = blendIndex(properties.blend);
    }
    const PaperSize paper = canvas->paperSize();
    if (!paper.isEmpty()) model.paper = QSizeF(paper.width, paper.height);
    // Worked out at each refresh, so the add button follows the free memory as well as the number
    // of layers.
    const LayerRoom room = roomForAnotherLayer(stack.layers.size(), paper);
    model.canAdd = room.fits;
    model.whyNoAdd = room.why;
    rootView()->showModel(model);
}

// Checks the room itself instead of relying on the button's state. `why` may be null and is
// written only on a refusal for lack of room; when the canvas itself declines, the result is false
// and `why` stays untouched.
bool LayersVC::addLayer(Canvas& canvas, QString* why) {
    const LayerRoom room = roomForAnotherLayer(canvas.layers().layers.size(), canvas.paperSize());
    if (!room.fits) {
        if (why) *why = room.why;
        return false;
    }
    countActionForReviewPrompt();
    return canvas.addLayer();
}

// The reason for a refusal is not fetched here: refresh puts it into the model as whyNoAdd.
void LayersVC::addLayer() {
    if (auto canvas = this->canvas()) addLayer(*canvas);
    refresh();
}

void LayersVC::duplicateLayer() {
    auto canvas = this->canvas();
    if (!canvas) return;
    // A copy takes as much room as a new layer, so it passes the same check.
    if (roomForAnotherLayer(canvas->layers().layers.size(), canvas->paperSize()).fits) canvas->duplicateLayer();
    refresh();
}

void LayersVC::mergeDown() {
    if (auto canvas = this->canvas()) canvas->mergeLayerDown();
    refresh();
}

void LayersVC::clearLayer() {
    if (auto canvas = this->canvas()) canvas->clearLayer();
    refresh();
}

void LayersVC::deleteLayer() {
    if (auto canvas = this->canvas()) canvas->deleteLayer();
    refresh();
}

void LayersVC::askRename() {
    auto canvas = this->canvas();
    // With something already presented, such as an earlier rename alert, a second one is not
    // opened.
    if (!canvas || presentedViewController()) return;
    const int index = canvas->currentLayerIndex();
    const LayerStack stack = canvas->layers();
    if (index < 0) return;
    const QString name = QString::fromStdString(stack.layers[size_t(index)].properties.name);
    // The id is remembered rather than the index, because the layers may be reordered or deleted
    // while the alert is open.
    const LayerID id = stack.layers[size_t(index)].properties.id;
    auto* alert = UIAlertController::make(QStringLiteral("Rename layer"), QString(), UIAlertControllerStyle::alert);
    alert->addTextField(QStringLiteral("Layer name"), name, [](const QString& text) { return !text.trimmed().isEmpty(); },
                        [](const QString&) { return QStringLiteral("A layer needs a name."); });
    auto text = alert->textFieldText();
    // The action holds the canvas and the panel weakly: an open alert keeps neither alive, and the
    // rename still works when only the panel is gone.
    std::weak_ptr<Canvas> weak = canvas;
    QPointer<LayersVC> self = this;
    alert->addAction({QStringLiteral("Cancel"), UIAlertActionStyle::cancel, {}});
    alert->addAction({QStringLiteral("Rename"), UIAlertActionStyle::defaultStyle, [weak, text, id, self] {
                          auto canvas = weak.lock();
                          const QString wanted = text->trimmed();
                          if (!canvas || wanted.isEmpty()) return;
                          // The layer renamed is the one that was current when asked.
                          const LayerStack now = canvas->layers();
                          const int at = now.indexOf(id);
                          if (at < 0) return;
                          // renameLayer takes no index and works on the current layer, so the
                          // right one is selected first. If the name is unchanged, the selection
                          // is all that happens.
                          if (at != canvas->currentLayerIndex()) canvas->selectLayer(at);
                          if (now.layers[size_t(at)].properties.name != wanted.toStdString()) canvas->renameLayer(wanted.toStdString());
                          if (self) self->refresh();
                      }});
    present(alert, true);
}

void LayersVC::moveUp() {
    auto canvas = this->canvas();
    if (!canvas) return;
    // A higher index lies nearer the top, so up adds one and moveDown takes one away.
    canvas->moveLayer(canvas->currentLayerIndex() + 1);
    refresh();
}

void LayersVC::moveDown() {
    auto canvas = this->canvas();
    if (!canvas) return;
    canvas->moveLayer(canvas->currentLayerIndex() - 1);
    refresh();
}

void LayersVC::selectRow(int row) {
    auto canvas = this->canvas();
    if (!canvas) return;
    // With four layers, a click on row 1 selects index 2.
    canvas->selectLayer(rows() - 1 - row);
    refresh();
}

void LayersVC::toggleVisible(int row) {
    auto canvas = this->canvas();
    if (!canvas) return;
    const LayerStack stack = canvas->layers();
    const int index = int(stack.layers.size()) - 1 - row;
    // The index goes straight into the vector below, so a row that no longer exists must stop
    // here.
    if (index < 0 || index >= int(stack.layers.size())) return;
    canvas->setLayerVisible(index, !stack.layers[size_t(index)].properties.visible);
    refresh();
}

void LayersVC::moveRow(int from, int to) {
    auto canvas = this->canvas();
    if (!canvas) return;
    const int count = rows();
    // With four layers, dragging row 0 to row 2 gives index 3 and target 1. Both are taken from
    // the count before anything moves.
    const int index = count - 1 - from, target = count - 1 - to;
    // The dragged layer becomes current, then goes where it was dropped.
    if (index != canvas->currentLayerIndex()) canvas->selectLayer(index);
    if (target != index) canvas->moveLayer(target);
    refresh();
}

// Keeps a whole drag as one undo step. Dragging from 1.0 through 0.8 to 0.5 first adds a step for
// 0.8; the next call undoes it and adds one for 0.5, so a single undo leads back to 1.0.
void LayersVC::setOpacity(double opacity) {
    auto canvas = this->canvas();
    if (!canvas) return;
    opacity = std::clamp(opacity, 0.0, 1.0);
    CanvasData& data = canvas->data();
    // A later move of the same drag takes back the step the drag made before.
    bool undone = false;
    // The undo must hit the drag's own step and nothing else: the step still exists, is the last
    // element, and nothing waits to be redone. If something was recorded or undone in between, the
    // new value becomes a further step.
    if (auto last = opacityStep_.lock(); last && !data.elements.empty() && data.elements.back() == last && !data.canRedo())
        undone = data.undo();
    const int index = canvas->currentLayerIndex();
    // After that undo the layer has its opacity from before the drag. A drag that returns exactly
    // there needs no step, but the canvas must be redrawn because no new opacity follows to
    // replace the undone one.
    if (index >= 0 && canvas->layers().layers[size_t(index)].properties.opacity == opacity) {
        opacityStep_.reset();
        if (undone) canvas->redraw(nullptr);
        refresh();
        return;
    }
    // The new last element is remembered as the drag's step, for the next move to take back.
    if (canvas->setLayerOpacity(opacity) && !data.elements.empty()) opacityStep_ = data.elements.back();
    refresh();
}

void LayersVC::setBlendMode(int mode) {
    auto canvas = this->canvas();
    if (!canvas) return;
    static constexpr BlendMode modes[] = {BlendMode::normal, BlendMode::multiply, BlendMode::screen, BlendMode::overlay};
    // The mode indexes the array above directly, so anything outside 0 to 3 is dropped.
    if (mode < 0 || mode > 3) return;
    const int index = canvas->currentLayerIndex();
    // Choosing the mode the layer already has leaves the canvas untouched.
    if (index >= 0 && canvas->layers().layers[size_t(index)].properties.blend != modes[mode]) canvas->setLayerBlendMode(modes[mode]);
    refresh();
}
