#pragma once
// The "Layers" panel: every layer of the canvas, top first, and what can be done with them.
// Each button, the fader and the picker make one layer operation of the canvas (one undo
// step; a drag of the fader is one step however long it moves). The panel follows the record
// while it is open: undo, redo, a stroke, a switch of drawings.
#include "LayerPictures.h"
#include "View/LayersView.h"
#include "ui/ViewController.h"

#include <QPointer>

#include <memory>

class Canvas;

class LayersVC : public inkvale::ViewController<layers::LayersView> {
    Q_OBJECT
public:
    // Shown on a tablet as a popover this wide; on a phone a sheet as wide as the window allows.
    static constexpr int kPopoverWidth = 360;
    static constexpr int kSheetWidth = 390;

    // `pictures` (may be null) keeps the layers' small pictures across showings.
    LayersVC(std::shared_ptr<Canvas> canvas, LayerPictures* pictures, QObject* parent = nullptr);
    ~LayersVC() override;

    // ---- what the person can do (the panel's controls call these)
    // Adds a layer above the current one unless no more fit (then false and `why` says so).
    static bool addLayer(Canvas& canvas, QString* why = nullptr);
    void addLayer();
    void duplicateLayer();
    void mergeDown();
    void clearLayer();
    void deleteLayer();
    // The "Rename layer" alert with the name in a text field; a blank name cannot be kept.
    void askRename();
    void moveUp();
    void moveDown();
    // Rows count from the top (0 the top layer).
    void selectRow(int row);
    void toggleVisible(int row);
    void moveRow(int from, int to);
    void setOpacity(double opacity);
    void setBlendMode(int mode);

    // Shows the stack as the record leaves it.
    void refresh();
    LayerPictures* layerPictures() const { return pictures_; }

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<Canvas> canvas() const { return canvas_.lock(); }
    int rows() const;
    int currentRow() const;
    void refreshSoon();

    std::weak_ptr<Canvas> canvas_;
    QPointer<LayerPictures> pictures_;
    std::shared_ptr<class DataObserver> watcher_;
    // The opacity change the fader's drag made last: the next move of the same drag replaces
    // it, so a drag is one undo step.
    std::weak_ptr<class CanvasElement> opacityStep_;
    bool refreshQueued_ = false;
};
