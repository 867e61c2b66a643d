#pragma once
// The vector drawing overlay: a transparent item laid over the canvas in the drawing area's
// graphics scene. The user draws free strokes, lines, ellipses and rectangles on it; it keeps
// them as a list of paths with the brush each was drawn with, with undo, redo and clear, and
// tells its delegate when a drawing gesture begins, moves, finishes or is cancelled.
//
// Mouse and touch events reach it through the scene, already mapped into its own
// coordinates whatever transform the items above it carry; a pen reaches it through
// attachTabletInput. What it draws lives in a layer of its own, so the clear blend mode
// erases overlay pixels only, never the canvas below.
#include "VectorBrush.h"
#include "VectorPath.h"

#include <QGraphicsObject>
#include <QImage>

#include <memory>
#include <numbers>
#include <unordered_map>
#include <vector>

class QGraphicsView;

// One touch as the overlay sees it, in its own coordinates.
struct VectorTouch {
    CGPoint location;
    CGPoint previousLocation;  // where the touch was at its last event (its location at the start)
    platform::TouchType type = platform::TouchType::direct;
    double altitudeAngle = std::numbers::pi / 2;  // radians; π/2 for an upright pen
};

class VectorDrawView;

// Told about drawing gestures; held weakly. Every operation gets the view and the touch.
class VectorDrawViewDelegate {
public:
    virtual ~VectorDrawViewDelegate() = default;
    // False refuses the gesture: nothing is drawn.
    virtual bool vectorDrawShouldBeginDrawing(VectorDrawView&, const VectorTouch&) { return true; }
    virtual void vectorDrawDidBeginDrawing(VectorDrawView&, const VectorTouch&) {}
    virtual void vectorDrawIsDrawing(VectorDrawView&, const VectorTouch&) {}
    virtual void vectorDrawDidFinishDrawing(VectorDrawView&, const VectorTouch&) {}
    virtual void vectorDrawDidCancelDrawing(VectorDrawView&, const VectorTouch&) {}
};

class VectorDrawView : public QGraphicsObject {
    Q_OBJECT
public:
    enum class DrawMode { draw = 0, line = 1, ellipse = 2, rect = 3 };
    // finger: direct and indirect touches; pencil: the stylus.
    enum class TouchType { finger = 0, pencil = 1 };
    static constexpr TouchType kAllTouchTypes[] = {TouchType::finger, TouchType::pencil};
    enum class ShapeType { rectangle = 0, roundedRectangle = 1, ellipse = 2 };

    struct DrawItem {
        std::shared_ptr<VectorPath> path;  // shared: a free stroke grows the same path in the history
        std::shared_ptr<VectorBrush> brush;
        bool isFillPath = false;
        friend bool operator==(const DrawItem&, const DrawItem&) = default;
    };

    // What the user chose the pen's double tap to do.
    enum class PencilPreferredAction { ignore, switchEraser, switchPrevious, showColorPalette };
    struct PencilInteraction {
        bool isEnabled = true;
        PencilPreferredAction preferredTapAction = PencilPreferredAction::switchEraser;
    };

    // Width, opacity and colour of the brush a new view draws with.
    static constexpr double kDefaultBrushWidth = 3;
    static constexpr double kDefaultBrushOpacity = 1;

    explicit VectorDrawView(CGRect frame = {}, QGraphicsItem* parent = nullptr);
    ~VectorDrawView() override;

    // ---- geometry: the frame is in the parent item's coordinates
    CGRect frame() const;
    void setFrame(CGRect frame);
    CGRect bounds() const { return {{0, 0}, size_}; }

    // ---- settings
    const std::shared_ptr<VectorBrush>& brush() const { return brush_; }
    // Keeps the replaced brush as previousBrush.
    void setBrush(std::shared_ptr<VectorBrush> brush);
    const std::shared_ptr<VectorBrush>& previousBrush() const { return previousBrush_; }
    DrawMode drawMode = DrawMode::draw;
    bool shouldFillPath = false;
    std::vector<TouchType> allowedTouchTypes{std::begin(kAllTouchTypes), std::end(kAllTouchTypes)};
    std::shared_ptr<VectorDrawViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<VectorDrawViewDelegate>& delegate) { delegate_ = delegate; }
    // Whether the pen's double tap reaches the view; the interaction follows it.
    bool isPencilInteractive() const { return isPencilInteractive_; }
    void setPencilInteractive(bool on);
    PencilInteraction& pencilInteraction() { return pencilInteraction_; }
    // The view's own enabled flag (QGraphicsItem::isEnabled) gates every touch entry point:
    // while it is false no delegate operation is called and nothing is drawn.

    // ---- items
    // The items shown. Assigning is a plain store: the history is untouched and nothing is
    // redrawn until setNeedsDisplay.
    std::vector<DrawItem> drawItems;
    // The items redo can bring back; drawItems is always a prefix of it.
    const std::vector<DrawItem>& drawingHistory() const { return drawingHistory_; }
    // Shows exactly these items, with no redo.
    void loadItems(std::vector<DrawItem> items);
    bool canUndo() const { return !drawItems.empty(); }
    bool canRedo() const { return drawItems.size() < drawingHistory_.size(); }
    void undo();
    void redo();
    // Hides every item; redo brings them back one by one.
    void clear();

    CGPoint firstPoint() const { return firstPoint_; }
    CGPoint currentPoint() const { return currentPoint_; }
    CGPoint previousPoint() const { return previousPoint_; }
    CGPoint previousPreviousPoint() const { return previousPreviousPoint_; }

    // The path of a shape spanning two corner points: empty when they share an x or a y
    // (or either is not a number).
    static VectorPath shapePath(ShapeType type, CGPoint first, CGPoint current, double cornerWidth = 1,
                                double cornerHeight = 1);

    // ---- drawing
    void setNeedsDisplay();
    void setNeedsDisplay(CGRect rect);
    // Draws every item in order into the painter, in view coordinates.
    void drawItemsInto(QPainter& context) const;
    // What the overlay shows, straight from its layer (device pixels, premultiplied).
    QImage layerImage();

    // ---- touch entry points (each looks at the first touch only)
    void touchesBegan(const std::vector<VectorTouch>& touches);
    void touchesMoved(const std::vector<VectorTouch>& touches);
    void touchesEnded(const std::vector<VectorTouch>& touches);
    void touchesCancelled(const std::vector<VectorTouch>& touches);

    // ---- the pen's double tap
    // What the platform calls on a double tap of the pen; nothing while the interaction is off.
    void pencilDoubleTapped();
    // Swaps to the previous brush, or toggles the eraser, as the user prefers.
    void pencilInteractionDidTap(const PencilInteraction& interaction);

    // Lets a pen on the view's viewport draw here: tablet events over this item become
    // stylus touches, mapped through the scene into the item. Accepted tablet events are not
    // turned into mouse events.
    void attachTabletInput(QGraphicsView& view);

    // ---- QGraphicsItem
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    bool sceneEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isAllowed(const VectorTouch& touch) const;
    std::shared_ptr<VectorBrush> makeItemBrush() const;
    void replaceLastItem(DrawItem item);
    void setNeedsDisplay(const std::optional<CGRect>& rect, double grow);
    void renderLayer(double scale);
    VectorTouch nextTouch(int id, QPointF location, platform::TouchType type, bool starts, double altitude = std::numbers::pi / 2);

    CGSize size_;
    std::shared_ptr<VectorBrush> brush_;
    std::shared_ptr<VectorBrush> previousBrush_;
    std::weak_ptr<VectorDrawViewDelegate> delegate_;
    bool isPencilInteractive_ = true;
    PencilInteraction pencilInteraction_;
    std::vector<DrawItem> drawingHistory_;
    CGPoint firstPoint_, currentPoint_, previousPoint_, previousPreviousPoint_;
    bool gestureAccepted_ = false;  // an accepted touches-began has not yet ended

    // The layer: what the items look like, kept at the scale the item is shown at.
    QImage layer_;
    double layerScale_ = 0;
    QRectF dirty_;  // view coordinates still to render into the layer
    std::unordered_map<int, QPointF> lastLocations_;  // per host pointer, for previousLocation
};
