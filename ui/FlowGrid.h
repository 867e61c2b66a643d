#pragma once
// A scrolling grid of cell buttons laid out by a flow layout: items of one size fill a line
// across the scroll direction, the spare room spread between them, and lines follow each
// other along it. Cells are real widgets (each with its accessible name), made by the data
// source on every reload; a click on a cell selects its item.
#include <QAbstractButton>
#include <QMarginsF>
#include <QScrollArea>
#include <QSizeF>

#include <functional>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace inkvale {

enum class FlowDirection { vertical, horizontal };

struct FlowLayoutParameters {
    FlowDirection direction = FlowDirection::vertical;
    QSizeF itemSize;
    double interitemSpacing = 0;  // between items of one line (at least; spare room is added)
    double lineSpacing = 0;       // between lines
    QMarginsF insets;
};

// The frames of `count` items in a viewport of `viewport` size, in content coordinates,
// and the content size they need.
struct FlowFrames {
    std::vector<QRectF> frames;
    QSizeF contentSize;
};
FlowFrames flowLayout(const FlowLayoutParameters& layout, QSizeF viewport, int count);

class FlowGrid : public QScrollArea {
    Q_OBJECT
public:
    struct DataSource {
        std::function<int()> numberOfItems;
        std::function<QAbstractButton*(int index, QWidget* parent)> cellForItem;
        // The layout for the current viewport size (item sizes are often fractions of it).
        std::function<FlowLayoutParameters(QSizeF viewport)> layout;
        std::function<void(int index)> didSelectItem;
    };
    // visible: the least scroll that shows the whole item.
    enum class ScrollPosition { none, left, top, centred, visible };

    explicit FlowGrid(QWidget* parent = nullptr);

    void setDataSource(DataSource source);
    // Makes every cell again through the data source.
    void reloadData();
    int numberOfItems() const { return int(cells_.size()); }
    QAbstractButton* cellForItem(int index) const;
    std::optional<int> selectedItem() const { return selected_; }
    // Marks the item selected (no delegate call) and scrolls it to `position`.
    void selectItem(int index, bool animated, ScrollPosition position);
    // The item's frame in content coordinates.
    QRectF frameForItem(int index) const;
    // Fades the ends of the grid into `background` where more items lie beyond them; with
    // `chevrons`, a small chevron in each fade points the way more lies.
    void setEdgeFade(QColor background, bool chevrons = false);
    // Whether the grid shows that more items lie before (above or left of) what is in sight,
    // and after it.
    bool showsMoreBefore() const;
    bool showsMoreAfter() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutCells();
    void updateEdgeFades();

    DataSource source_;
    QWidget* content_ = nullptr;
    std::vector<QAbstractButton*> cells_;
    FlowFrames frames_;
    std::optional<int> selected_;
    QVariantAnimation* scroll_ = nullptr;
    QWidget* fadeStart_ = nullptr;  // left or top
    QWidget* fadeEnd_ = nullptr;    // right or bottom
};

}  // namespace inkvale
