/*
 * Lets the user draw vector items on a transparent layer above other graphics items. Mouse, touch
 * and tablet events are each turned into a VectorTouch by nextTouch, then go through touchesBegan,
 * touchesMoved and touchesEnded, which build up the last entry of drawItems. The methods here keep
 * drawItems equal to the front part of drawingHistory_, and redo takes the next item from the
 * rest. Changes are gathered in dirty_, and paint redraws just that part of a cached image before
 * showing it, so a long drawing is not rendered anew for each repaint.
 */
#include "VectorDrawView.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QPainterPath>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>

namespace {

// Host pointer ids for previous locations: touch points use their own (non-negative) ids.
constexpr int kMouseId = -1;
constexpr int kPenId = -2;
// The layer is kept at the scale the item is shown at, within these bounds.
constexpr double kMinimumLayerScale = 0.5;
constexpr double kMaximumLayerScale = 4;
constexpr double kMaximumLayerSide = 8192;  // pixels

CGPoint toPoint(QPointF p) { return {p.x(), p.y()}; }
QRectF toRect(CGRect r) { return {r.origin.x, r.origin.y, r.size.width, r.size.height}; }

QPainterPath toPainterPath(const VectorPath& path) {
    QPainterPath out;
    // With Qt's default odd-even rule, a filled path that overlaps itself would show holes.
    out.setFillRule(Qt::WindingFill);
    for (const auto& e : path.elements()) {
        const auto& p = e.points;
        switch (e.type) {
            case VectorPath::ElementType::moveToPoint: out.moveTo(p[0].x, p[0].y); break;
            case VectorPath::ElementType::addLineToPoint: out.lineTo(p[0].x, p[0].y); break;
            // Control points come first in the element and the end point last, here and for the
            // cubic.
            case VectorPath::ElementType::addQuadCurveToPoint: out.quadTo(p[0].x, p[0].y, p[1].x, p[1].y); break;
            case VectorPath::ElementType::addCurveToPoint:
                out.cubicTo(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
                break;
            case VectorPath::ElementType::closeSubpath: out.closeSubpath(); break;
        }
    }
    return out;
}

QColor toQColor(const VectorColor& c) {
    // Extended-sRGB components can lie outside 0 to 1, which QColor does not take here: 1.2
    // becomes 1 and -0.1 becomes 0. NaN and the infinities become 0.
    auto unit = [](double v) { return float(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0)); };
    return QColor::fromRgbF(unit(c.red), unit(c.green), unit(c.blue), unit(c.alpha));
}

// Altitude of a pen from its tilts: π/2 upright, towards 0 lying flat.
double altitudeFromTilt(double xTiltDegrees, double yTiltDegrees) {
    // The two tilts are slopes of one pen, so their tangents combine as the sides of a right
    // triangle. Tilts of 30° and 0° give an altitude of 60° (1.05 radians); 45° on both axes gives
    // about 35° (0.62), less than either tilt alone would.
    const double tx = std::tan(xTiltDegrees * std::numbers::pi / 180), ty = std::tan(yTiltDegrees * std::numbers::pi / 180);
    return std::numbers::pi / 2 - std::atan(std::hypot(tx, ty));
}

}  // namespace

// ---------------------------------------------------------------- creation and geometry

VectorDrawView::VectorDrawView(CGRect frame, QGraphicsItem* parent)
    : QGraphicsObject(parent),
      brush_(std::make_shared<VectorBrush>(platform::Color::black(), kDefaultBrushWidth, kDefaultBrushOpacity)),
      previousBrush_(std::make_shared<VectorBrush>(platform::Color::black(), kDefaultBrushWidth, kDefaultBrushOpacity)) {
    setFrame(frame);
    setAcceptTouchEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

VectorDrawView::~VectorDrawView() = default;

CGRect VectorDrawView::frame() const { return {toPoint(pos()), size_}; }

void VectorDrawView::setFrame(CGRect frame) {
    // Must come before size_ changes: the scene still needs the old bounding rectangle to repaint
    // and index the item. Negative sizes are stored as 0.
    prepareGeometryChange();
    setPos(frame.origin.x, frame.origin.y);
    size_ = {std::max(0.0, frame.size.width), std::max(0.0, frame.size.height)};
    setNeedsDisplay();
}

QRectF VectorDrawView::boundingRect() const { return {0, 0, size_.width, size_.height}; }

// ---------------------------------------------------------------- settings

void VectorDrawView::setBrush(std::shared_ptr<VectorBrush> brush) {
    // Refusing null keeps brush_ usable without a check in the touch code. The brush replaced here
    // is the one a double tap can switch back to.
    if (!brush) return;
    previousBrush_ = std::move(brush_);
    brush_ = std::move(brush);
}

void VectorDrawView::setPencilInteractive(bool on) {
    isPencilInteractive_ = on;
    pencilInteraction_.isEnabled = on;
}

// ---------------------------------------------------------------- items and history

void VectorDrawView::loadItems(std::vector<DrawItem> items) {
    // Both lists start out equal, so there is nothing to redo after loading. The copy has to be
    // made before the move empties the argument.
    drawItems = items;
    drawingHistory_ = std::move(items);
    setNeedsDisplay();
}

void VectorDrawView::undo() {
    if (drawItems.empty()) return;
    // The history keeps the item, which is what lets redo bring it back.
    drawItems.pop_back();
    setNeedsDisplay();
}

void VectorDrawView::redo() {
    if (drawItems.size() >= drawingHistory_.size()) return;
    // The count of shown items is also the index of the next one to restore: with three in the
    // history and one shown, this adds the item at index 1.
    drawItems.push_back(drawingHistory_[drawItems.size()]);
    setNeedsDisplay();
}

void VectorDrawView::clear() {
    // The history stays as it is, so redo can bring the items back one by one, beginning with the
    // first.
    drawItems.clear();
    setNeedsDisplay();
}

VectorPath VectorDrawView::shapePath(ShapeType type, CGPoint first, CGPoint current, double cornerWidth,
                                     double cornerHeight) {
    VectorPath path;
    const double dx = first.x - current.x, dy = first.y - current.y;
    // A drag without width or height yields an empty path, as does one with a NaN coordinate.
    if (dx == 0 || dy == 0 || std::isnan(dx) || std::isnan(dy)) return path;
    // The corners may come in any order: a drag from (50, 10) to (20, 60) gives dx 30 and dy -50,
    // hence a rectangle at (20, 10) that is 30 wide and 50 high.
    const CGRect rect{{std::min(first.x, current.x), std::min(first.y, current.y)}, {std::abs(dx), std::abs(dy)}};
    switch (type) {
        case ShapeType::rectangle: path.addRect(rect); break;
        case ShapeType::roundedRectangle: path.addRoundedRect(rect, cornerWidth, cornerHeight); break;
        case ShapeType::ellipse: path.addEllipse(rect); break;
    }
    return path;
}

// ---------------------------------------------------------------- touches

bool VectorDrawView::isAllowed(const VectorTouch& touch) const {
    // pencil admits the stylus, and any other entry admits every touch that is not a stylus. An
    // empty list admits nothing.
    for (TouchType allowed : allowedTouchTypes) {
        const bool stylus = touch.type == platform::TouchType::stylus;
        if (allowed == TouchType::pencil ? stylus : !stylus) return true;
    }
    return false;
}

std::shared_ptr<VectorBrush> VectorDrawView::makeItemBrush() const {
    // Each item gets a brush of its own, so changing the current brush later leaves finished items
    // as they were drawn.
    auto itemBrush = std::make_shared<VectorBrush>(brush_->color.color(), brush_->width, brush_->opacity,
                                                   VectorBrush::kDefaultAdjustedWidthFactor, brush_->blendMode);
    return itemBrush;
}

void VectorDrawView::touchesBegan(const std::vector<VectorTouch>& touches) {
    if (!isEnabled() || touches.empty()) return;
    const VectorTouch& touch = touches.front();
    if (!isAllowed(touch)) return;
    if (auto delegate = this->delegate()) {
        // The delegate is asked before anything changes, so a refused gesture adds no item and
        // leaves redo intact. Without a delegate the gesture is accepted.
        if (!delegate->vectorDrawShouldBeginDrawing(*this, touch)) {
            gestureAccepted_ = false;
            return;
        }
        delegate->vectorDrawDidBeginDrawing(*this, touch);
    }
    gestureAccepted_ = true;
    // Setting both earlier points to the same place gives the first segment a start at that point
    // itself, as the midpoint of two equal points.
    previousPoint_ = previousPreviousPoint_ = touch.previousLocation;
    currentPoint_ = firstPoint_ = touch.location;
    const bool isShape = drawMode == DrawMode::ellipse || drawMode == DrawMode::rect;
    // The item begins with an empty path. Freehand drawing appends to it with each move, while
    // lines and shapes replace the whole item.
    drawItems.push_back({std::make_shared<VectorPath>(), makeItemBrush(), isShape && shouldFillPath});
    // A new gesture drops what redo could have brought back.
    drawingHistory_ = drawItems;
}

void VectorDrawView::replaceLastItem(DrawItem item) {
    // The last item is this gesture's; with none (cleared mid-gesture) the new one is added.
    if (!drawItems.empty()) drawItems.pop_back();
    // The shape being replaced may have covered more than the new one, so the whole layer is
    // redrawn to remove its traces.
    setNeedsDisplay();
    setNeedsDisplay(item.path->boundingBox(), 2 * brush_->width);
    drawItems.push_back(std::move(item));
    drawingHistory_ = drawItems;
}

void VectorDrawView::touchesMoved(const std::vector<VectorTouch>& touches) {
    if (!isEnabled() || touches.empty()) return;
    const VectorTouch& touch = touches.front();
    if (!isAllowed(touch)) return;
    // Moves of a refused gesture must not reshape the items drawn before it.
    if (!gestureAccepted_) return;
    if (auto delegate = this->delegate()) delegate->vectorDrawIsDrawing(*this, touch);
    // The order matters: the older point has to take the previous one before that is overwritten.
    previousPreviousPoint_ = previousPoint_;
    previousPoint_ = touch.previousLocation;
    currentPoint_ = touch.location;

    switch (drawMode) {
        case DrawMode::draw: {
            // Smoothing: a quadratic from the middle of the last segment to the middle of
            // this one, bending at the last sample.
            VectorPath segment;
            // For samples at x = 0, 10 and 20, the last move draws from 5 to 15 with its control
            // point at 10. The next segment starts at 15, where this one ends, so the pieces join
            // into a smooth curve.
            segment.moveTo(midpoint(previousPoint_, previousPreviousPoint_));
            segment.quadCurveTo(previousPoint_, midpoint(previousPoint_, currentPoint_));
            // Only the area around the new segment is redrawn. The stroke reaches half its width
            // beyond the path, which the margin of two widths covers.
            setNeedsDisplay(segment.boundingBox(), 2 * brush_->width);
            // The copy of this item in drawingHistory_ shares the same path object and grows with
            // it, so the history needs no update here. After a clear in mid-gesture there is no
            // item to extend.
            if (!drawItems.empty()) drawItems.back().path->addPath(segment);
            break;
        }
        case DrawMode::line: {
            auto path = std::make_shared<VectorPath>();
            // Rebuilt from the gesture's first point on every move, so one straight line follows
            // the pointer.
            path->moveTo(firstPoint_);
            path->lineTo(currentPoint_);
            replaceLastItem({path, makeItemBrush(), false});
            break;
        }
        case DrawMode::ellipse:
        case DrawMode::rect: {
            const ShapeType type = drawMode == DrawMode::ellipse ? ShapeType::ellipse : ShapeType::rectangle;
            auto path = std::make_shared<VectorPath>(shapePath(type, firstPoint_, currentPoint_, 1, 1));
            replaceLastItem({path, makeItemBrush(), shouldFillPath});
            break;
        }
    }
}

void VectorDrawView::touchesEnded(const std::vector<VectorTouch>& touches) {
    if (!isEnabled() || touches.empty()) return;
    // The item was put in place while it was drawn, so ending only closes the gesture: moves are
    // ignored until another one is accepted.
    gestureAccepted_ = false;
    if (auto delegate = this->delegate()) delegate->vectorDrawDidFinishDrawing(*this, touches.front());
}

void VectorDrawView::touchesCancelled(const std::vector<VectorTouch>& touches) {
    if (!isEnabled() || touches.empty()) return;
    // What was drawn so far stays in drawItems; cancelling removes nothing here.
    gestureAccepted_ = false;
    if (auto delegate = this->delegate()) delegate->vectorDrawDidCancelDrawing(*this, touches.front());
}

// ---------------------------------------------------------------- the pen's double tap

void VectorDrawView::pencilDoubleTapped() {
    if (pencilInteraction_.isEnabled) pencilInteractionDidTap(pencilInteraction_);
}

void VectorDrawView::pencilInteractionDidTap(const PencilInteraction& interaction) {
    switch (interaction.preferredTapAction) {
        case PencilPreferredAction::switchPrevious:
            std::swap(brush_, previousBrush_);  // not through setBrush: nothing else changes
            break;
        case PencilPreferredAction::switchEraser:
            // Changes the current brush object itself, so whoever else holds it sees the new mode.
            // Drawn items have their own copies and keep theirs.
            brush_->blendMode = brush_->blendMode == VectorColorBlendMode::clear ? VectorColorBlendMode::normal
                                                                                 : VectorColorBlendMode::clear;
            break;
        default: break;
    }
}

// ---------------------------------------------------------------- host input

VectorTouch VectorDrawView::nextTouch(int id, QPointF location, platform::TouchType type, bool starts, double altitude) {
    const auto last = lastLocations_.find(id);
    // A starting touch, or an id not seen before, has no earlier position and uses its own. A
    // press at (5, 5) therefore reports (5, 5) twice, and a move to (8, 5) then reports (5, 5) as
    // the previous location.
    const QPointF previous = starts || last == lastLocations_.end() ? location : last->second;
    lastLocations_[id] = location;
    return {toPoint(location), toPoint(previous), type, altitude};
}

void VectorDrawView::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // An ignored press goes on to the items below this one.
        event->ignore();
        return;
    }
    // The overlay takes every press on it, drawn or not, as a view above the canvas does.
    event->accept();
    touchesBegan({nextTouch(kMouseId, event->pos(), platform::TouchType::direct, true)});
}

void VectorDrawView::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        touchesMoved({nextTouch(kMouseId, event->pos(), platform::TouchType::direct, false)});
}

void VectorDrawView::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    touchesEnded({nextTouch(kMouseId, event->pos(), platform::TouchType::direct, false)});
    lastLocations_.erase(kMouseId);
}

// Touch events have no handler of their own in a graphics item, so they are picked out here; the
// rest, mouse events included, go to the base class, which calls their handlers.
bool VectorDrawView::sceneEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: break;
        default: return QGraphicsObject::sceneEvent(event);
    }
    auto* touch = static_cast<QTouchEvent*>(event);
    // The scene sends the later events of a touch only to an item that accepted its beginning.
    event->accept();
    const auto* device = touch->pointingDevice();
    const auto type = device && device->type() == QInputDevice::DeviceType::TouchPad ? platform::TouchType::indirect
                                                                                    : platform::TouchType::direct;
    // The first point of the set; for an update, the first one that moved.
    const QEventPoint* first = nullptr;
    for (const QEventPoint& point : touch->points()) {
        // An update lists resting fingers too, and following one of those would add a segment of
        // no length.
        if (event->type() == QEvent::TouchUpdate && point.state() != QEventPoint::State::Updated) continue;
        first = &point;
        break;
    }
    if (!first) return true;
    // Positions arrive in item coordinates: the scene maps them through every transform.
    const VectorTouch mapped = nextTouch(first->id(), first->position(), type, event->type() == QEvent::TouchBegin);
    switch (event->type()) {
        case QEvent::TouchBegin: touchesBegan({mapped}); break;
        case QEvent::TouchUpdate: touchesMoved({mapped}); break;
        case QEvent::TouchEnd: touchesEnded({mapped}); break;
        default: touchesCancelled({mapped}); break;
    }
    if (event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel) lastLocations_.clear();
    return true;
}

// The scene does not pass tablet events on to its items, so they are caught at the view's
// viewport, where they arrive.
void VectorDrawView::attachTabletInput(QGraphicsView& view) { view.viewport()->installEventFilter(this); }

bool VectorDrawView::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::TabletPress && type != QEvent::TabletMove && type != QEvent::TabletRelease) return false;
    auto* view = qobject_cast<QGraphicsView*>(watched->parent());
    // Returning false lets the event go on to the view as if there were no filter.
    if (!view || view->scene() != scene()) return false;
    auto* tablet = static_cast<QTabletEvent*>(event);
    // The event's position is in viewport pixels: the inverted view transform takes it to the
    // scene, and mapFromScene to this item's points.
    const QPointF local = mapFromScene(view->viewportTransform().inverted().map(tablet->position()));
    // The pen's stored location doubles as its down state, from the press until the release erases
    // it. It must be read before nextTouch, which stores a location.
    const bool penDown = lastLocations_.count(kPenId) != 0;
    if (type == QEvent::TabletPress) {
        // A press counts only where this item is the topmost one under the pen, so items above it
        // keep their input.
        if (!isVisible() || view->itemAt(tablet->position().toPoint()) != this) return false;
    } else if (!penDown) {
        return false;  // a pen hovering, or one that went down elsewhere
    }
    tablet->accept();
    const double altitude = altitudeFromTilt(tablet->xTilt(), tablet->yTilt());
    const VectorTouch touch = nextTouch(kPenId, local, platform::TouchType::stylus, type == QEvent::TabletPress, altitude);
    if (type == QEvent::TabletPress) {
        touchesBegan({touch});
    } else if (type == QEvent::TabletMove) {
        touchesMoved({touch});
    } else {
        touchesEnded({touch});
        lastLocations_.erase(kPenId);
    }
    return true;
}

// ---------------------------------------------------------------- drawing

void VectorDrawView::setNeedsDisplay() { setNeedsDisplay(bounds()); }

void VectorDrawView::setNeedsDisplay(CGRect rect) {
    const QRectF r = toRect(rect);
    // The changes since the last rendering are kept as one rectangle that encloses them all, so
    // two far corners mark everything between them too.
    dirty_ = dirty_.isEmpty() ? r : dirty_.united(r);
    update(r);
}

void VectorDrawView::setNeedsDisplay(const std::optional<CGRect>& rect, double grow) {
    if (!rect) return;
    // A horizontal segment has a box of no height, which would count as empty. Grown by 4, a box
    // of 10 by 0 becomes 18 by 8.
    setNeedsDisplay(CGRect{{rect->origin.x - grow, rect->origin.y - grow},
                           {rect->size.width + 2 * grow, rect->size.height + 2 * grow}});
}

void VectorDrawView::drawItemsInto(QPainter& context) const {
    // Items are drawn oldest first, and the order matters: an item in clear mode erases what
    // earlier ones left on the layer, but nothing that comes after it.
    for (const DrawItem& item : drawItems) {
        if (!item.path || !item.brush) continue;
        const VectorBrush& brush = *item.brush;
        context.save();
        context.setCompositionMode(brush.blendMode == VectorColorBlendMode::clear ? QPainter::CompositionMode_Clear
                                                                                   : QPainter::CompositionMode_SourceOver);
        // Multiplies with the colour's own alpha: 0.5 and 0.5 paint at 0.25. Each item is a single
        // fill or stroke, so a line crossing itself does not get darker there.
        context.setOpacity(brush.opacity);
        const QPainterPath path = toPainterPath(*item.path);
        if (item.isFillPath) {
            context.fillPath(path, toQColor(brush.color));
        } else {
            QPen pen(toQColor(brush.color), brush.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            context.strokePath(path, pen);
        }
        context.restore();
    }
}

void VectorDrawView::renderLayer(double scale) {
    // Rounded up so a partly covered last pixel is kept: 100.2 points at scale 2 need 201 pixels.
    // The minimum of 1 avoids a null image, on which nothing can be painted.
    const QSize pixels(std::max(1, int(std::ceil(size_.width * scale))), std::max(1, int(std::ceil(size_.height * scale))));
    if (layer_.size() != pixels || layerScale_ != scale) {
        layer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        layer_.fill(Qt::transparent);
        layerScale_ = scale;
        // A new image holds none of the earlier drawing, so all of it has to be rendered.
        dirty_ = boundingRect();
    }
    if (dirty_.isEmpty()) return;
    const QRectF dirty = dirty_;
    dirty_ = QRectF();
    // toAlignedRect rounds outwards to whole pixels: a span from 10.3 to 15.3 becomes 10 to 16, so
    // that partly touched edge pixels are redrawn as well.
    const QRect region =
        QRectF(dirty.x() * scale, dirty.y() * scale, dirty.width() * scale, dirty.height() * scale).toAlignedRect().intersected(layer_.rect());
    if (region.isEmpty()) return;
    QPainter painter(&layer_);
    // Source mode replaces the pixels; drawing transparency over them in the usual mode would
    // leave them unchanged.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(region, Qt::transparent);
    // Set before scaling, since the region is in pixels. The clip also keeps items from being
    // painted a second time outside the cleared region, which would darken translucent strokes and
    // smoothed edges.
    painter.setClipRect(region);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    if (!drawItems.empty()) drawItemsInto(painter);
}

QImage VectorDrawView::layerImage() {
    // Uses the scale of the last rendering, or one pixel per point if there was none, and brings
    // pending changes in first.
    renderLayer(layerScale_ > 0 ? layerScale_ : 1);
    return layer_;
}

void VectorDrawView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (size_.width <= 0 || size_.height <= 0) return;
    // Keep the layer as sharp as the item is shown: zoomed in, it has more pixels.
    const double shown = std::sqrt(std::abs(painter->deviceTransform().determinant()));
    const double largest = kMaximumLayerSide / std::max(size_.width, size_.height);
    // Steps of a quarter keep the layer through small changes of zoom: 1.3 and 1.2 both give 1.25.
    // The size limit is applied last and can go below the minimum scale: an item 4000 points wide
    // gets at most 2.048, and one of 20000 about 0.41.
    const double scale = std::min({std::clamp(std::round(shown * 4) / 4, kMinimumLayerScale, kMaximumLayerScale), largest});
    renderLayer(scale);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The source is the exact scaled size, not the rounded-up image: showing 200.4 of 201 pixels
    // keeps the drawing from being squeezed slightly.
    painter->drawImage(boundingRect(), layer_, QRectF(0, 0, size_.width * scale, size_.height * scale));
}
