#pragma once
// The "Drawings" screen's view: a bar with "Close", "Import" and "New drawing", the large
// title with the number of drawings, and the grid of drawing tiles (two across on a phone,
// more on a tablet), most recently changed first.
#include "ui/FlowGrid.h"
#include "ui/View.h"

#include <QPushButton>

class QLabel;

class DrawingsView : public inkvale::View {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 52;
    static constexpr int kSideMargin = 16;
    static constexpr int kTileSpacing = 16;
    static constexpr int kMinimumTileWidth = 150;
    static constexpr int kMaximumTileWidth = 230;

    void setup() override;

    QPushButton* btnClose = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnNewDrawing = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblCount = nullptr;
    QLabel* lblEmpty = nullptr;
    inkvale::FlowGrid* grid = nullptr;

    // The grid's layout for a viewport of this width: as many tiles across as fit between
    // the minimum and maximum tile widths.
    static inkvale::FlowLayoutParameters tileLayout(QSizeF viewport);

private:
    QPushButton* barButton(const QString& text, const QString& icon, bool filled);
};
