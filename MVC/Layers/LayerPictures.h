#pragma once
// Small pictures of a canvas's layers for the "Layers" panel, each at most kSide points on its
// longer side. They are made while the canvas is idle (no stroke open, kIdleDelay after the
// last change), only for layers whose content changed since their picture was made, so a
// stroke costs one picture and a change of opacity or order none.
#include "Layers.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

class Canvas;

class LayerPictures : public QObject {
    Q_OBJECT
public:
    static constexpr int kSide = 66;
    static constexpr int kIdleDelayMs = 250;

    explicit LayerPictures(QObject* parent = nullptr);
    ~LayerPictures() override;

    void setCanvas(const std::shared_ptr<Canvas>& canvas);
    // The layer's latest picture (null until one is made).
    QImage picture(LayerID id) const;
    // Makes the pictures that are out of date once the canvas is idle.
    void refreshWhenIdle();
    // Makes them now (tests, and the panel's first showing of a small drawing).
    void refreshNow();
    // The pictures made so far (tests: a change of order makes none).
    int made() const { return made_; }

    // The layer's own pixels, straight alpha, scaled to fit `side` pixels, or a null image
    // when they cannot be had.
    static QImage layerImage(Canvas& canvas, const LayerStack& stack, LayerID id, int side);

signals:
    void picturesChanged();

private:
    struct Kept {
        std::vector<LayerItem> items;
        QImage picture;
    };
    std::weak_ptr<Canvas> canvas_;
    std::map<LayerID, Kept> kept_;
    QTimer* idle_ = nullptr;
    int made_ = 0;
    std::shared_ptr<class DataObserver> watcher_;
};
