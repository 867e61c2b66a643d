#pragma once
// The "Layers" panel's root view: the layers top first, each row a small picture of the
// layer, its name and an eye that hides or shows it (the current layer highlighted; a click
// makes a layer current, a drag reorders); the current layer's opacity and blend mode; and the
// buttons that add, duplicate, merge, clear, rename, move and delete layers. It shows what
// it is told (showModel) and reports what the person does through its signals.
#include "ui/View.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>

#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
namespace inkvale {
class LiveFaderView;
}

namespace layers {

// One row as the panel shows it.
struct RowModel {
    QString name;
    bool visible = true;
    QImage picture;  // the layer's small picture; null until made
};

// What the panel shows: rows top first.
struct PanelModel {
    std::vector<RowModel> rows;
    int current = 0;  // index into rows (0 the top)
    double opacity = 1;
    int blend = 0;    // 0 normal, 1 multiply, 2 screen, 3 overlay
    QSizeF paper{4, 3};       // the paper's proportions, for the pictures' frames
    bool canAdd = true;
    QString whyNoAdd;         // the "Add layer" tooltip when it cannot
};

// A small icon button of the panel: an SVG of the app's icon set, tinted, on a soft disc
// while pressed; a toggle shows the accent.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(const QString& icon, const QString& name, const QString& tip, QWidget* parent);
    void setIcon(const QString& icon);
    QSize sizeHint() const override { return {kSide, kSide}; }
    static constexpr int kSide = 40;
    static constexpr int kIconSide = 22;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
};

// One layer's row. A click makes it current; a press moved more than a few points drags it.
class LayerRow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 60;
    static constexpr int kPictureHeight = 44;

    LayerRow(QWidget* parent);
    void showRow(const RowModel& row, bool current, QSizeF paper);
    bool isCurrent() const { return current_; }
    IconButton* eye() const { return eye_; }
    QSize sizeHint() const override { return {240, kHeight}; }

signals:
    void eyeClicked();
    void dragBegan(QPoint press);
    void dragMoved(QPoint global);
    void dragEnded(bool dropped);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRect pictureRect() const;
    RowModel row_;
    QSizeF paper_{4, 3};
    bool current_ = false;
    IconButton* eye_ = nullptr;
    std::optional<QPoint> press_;
    bool dragging_ = false;
};

// The rows, laid out top first; while one is dragged the others make room where it would go.
class LayerList : public QWidget {
    Q_OBJECT
public:
    explicit LayerList(QWidget* parent);
    const std::vector<LayerRow*>& rows() const { return rows_; }
    // Makes as many rows as the model has and shows it.
    void showModel(const PanelModel& model);
    QSize sizeHint() const override;
    // Where the dragged row would go now (for tests and the drop).
    std::optional<int> dropIndex() const { return dragging_ ? std::optional(target_) : std::nullopt; }

signals:
    void rowClicked(int index);
    void eyeClicked(int index);
    void rowMoved(int from, int to);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutRows();
    std::vector<LayerRow*> rows_;
    int dragged_ = -1, target_ = -1;
    bool dragging_ = false;
    int grabOffset_ = 0, dragTop_ = 0;
};

// The four blend modes side by side; the chosen one is marked.
class BlendModePicker : public QWidget {
    Q_OBJECT
public:
    explicit BlendModePicker(QWidget* parent);
    static const QStringList& names();  // "Normal", "Multiply", "Screen", "Overlay"
    void setMode(int mode);
    int mode() const { return mode_; }
    QAbstractButton* button(int mode) const { return buttons_.at(size_t(mode)); }

signals:
    void modeChosen(int mode);

private:
    std::vector<QAbstractButton*> buttons_;
    int mode_ = 0;
};

class LayersView : public inkvale::View {
    Q_OBJECT
public:
    using View::View;
    void setup() override;

    void showModel(const PanelModel& model);
    const PanelModel& model() const { return model_; }

    // ---- outlets
    QLabel* lblTitle = nullptr;
    QScrollArea* scroll = nullptr;
    LayerList* list = nullptr;
    inkvale::LiveFaderView* sliderOpacity = nullptr;
    QLabel* lblOpacity = nullptr;
    BlendModePicker* blendPicker = nullptr;
    IconButton* btnAdd = nullptr;
    IconButton* btnDuplicate = nullptr;
    IconButton* btnMergeDown = nullptr;
    IconButton* btnClear = nullptr;
    IconButton* btnRename = nullptr;
    IconButton* btnMoveUp = nullptr;
    IconButton* btnMoveDown = nullptr;
    IconButton* btnDelete = nullptr;

    // The height the panel wants for `rows` rows (the list grows up to kMostRowsShown).
    static int preferredHeight(int rows);
    static constexpr int kLeastRowsShown = 4, kMostRowsShown = 6;
    static constexpr int kFaderHeight = 28;

signals:
    // The opacity fader: a press began a change, each move reports.
    void opacityPressed();
    void opacityChanged(double opacity);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PanelModel model_;
    bool showing_ = false;
};

}  // namespace layers
