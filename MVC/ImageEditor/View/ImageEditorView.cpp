/*
 * Puts a picture over a drawing to be moved, resized and turned, then reports where it lies in the
 * drawing's coordinates. Scene items translate mouse, wheel and touch input into GestureRecognizer
 * values, and the view's pan, pinch and rotation handlers turn these into the container's
 * position, size and rotation. The view keeps the unlimited scale and the angle, while the items
 * hold what is shown. Scene points double as view points, which the placement methods rely on.
 * setup() has to run first, since it creates the items and buttons that the other methods use.
 */
#include "ImageEditorView.h"

#include "ImageEditorGeometry.h"
#include "Records.h"
#include "services/RatingPrompt.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGestureEvent>
#include <QGraphicsObject>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPinchGesture>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QLineF>
#include <QtMath>

#include <cmath>

namespace inkvale {
namespace image_editor {

// ---- looks
constexpr double kHandleDiameter = 36;
constexpr double kHandleGap = 28;  // from the picture's top edge to the handle's edge
constexpr double kFrameWidth = 1.5;
constexpr double kCornerDiameter = 14;  // the corner handles as they look
constexpr double kCornerGrab = 28;      // and as far as they take a press
constexpr int kHintMilliseconds = 4000; // the resize hint, shown once
constexpr int kButtonWidth = 112;
constexpr int kButtonHeight = 44;
constexpr int kButtonSpacing = 16;
constexpr int kBarBottomMargin = 28;
// The icon's SVG text below spells this same colour as #FD6F71, so the two have to be changed
// together.
inline QColor accent() { return QColor(253, 111, 113); }

const char* const kTurnIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#FD6F71" stroke-width="2.2" )"
    R"(stroke-linecap="round" stroke-linejoin="round"><path d="M19 12a7 7 0 1 1-2.05-4.95"/><path d="M17.4 3.4v4.3h-4.3"/></svg>)";

QPointF qt(CGPoint p) { return {p.x, p.y}; }
CGPoint cg(QPointF p) { return {p.x(), p.y()}; }

// Wraps a scene position as a one-finger gesture. Senders of a pinch overwrite numberOfTouches and
// scale afterwards.
GestureRecognizer gesture(GestureState state, QPointF location) {
    GestureRecognizer g;
    g.state = state;
    g.location = cg(location);
    g.numberOfTouches = 1;
    return g;
}

// The picture, drawn into its rectangle with an accent frame. Its origin is its top-left
// corner; the container places it centred on the container's origin.
class PictureItem : public QGraphicsObject {
public:
    // With no accepted buttons, a press on the picture falls through to the container behind it,
    // which does the moving.
    explicit PictureItem(QGraphicsItem* parent) : QGraphicsObject(parent) { setAcceptedMouseButtons(Qt::NoButton); }
    QImage picture;
    QSizeF size{60, 60};

    // The scene must hear of the change before size is altered, or its index keeps the old bounds
    // and leaves traces of the old picture. The position is not touched here; setImageSize()
    // recentres the item.
    void resize(QSizeF shown) {
        prepareGeometryChange();
        size = shown;
    }

    // The frame is drawn centred on the rectangle's edge, so half its width lies outside; the
    // margin of 2 makes room for it.
    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), size).adjusted(-2, -2, 2, 2); }
    QPainterPath shape() const override {
        QPainterPath path;
        path.addRect(QRectF(QPointF(0, 0), size));
        return path;
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        const QRectF rect(QPointF(0, 0), size);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        if (!picture.isNull()) painter->drawImage(rect, picture);
        QPen frame(accent(), kFrameWidth);
        // A cosmetic pen keeps its width on screen under any transform.
        frame.setCosmetic(true);
        painter->setPen(frame);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect);
    }
};

// The round handle above the picture.
class HandleItem : public QGraphicsObject {
public:
    explicit HandleItem(ImageEditorView& view, QGraphicsItem* parent) : QGraphicsObject(parent), view_(view), icon_(QByteArray(kTurnIcon)) {
        setAcceptedMouseButtons(Qt::LeftButton);
        setCursor(Qt::PointingHandCursor);
    }
    // The circle is centred on the item's origin, so setPos() places its centre. The bottom gets 2
    // more than the other sides because the shadow is shifted down: it ends at 1.5 + 19 = 20.5,
    // and the rectangle at 23.
    QRectF boundingRect() const override {
        const double r = kHandleDiameter / 2 + 3;
        return {-r, -r, 2 * r, 2 * r + 2};
    }
    QPainterPath shape() const override {
        QPainterPath path;
        path.addEllipse(QPointF(0, 0), kHandleDiameter / 2 + 4, kHandleDiameter / 2 + 4);  // a little easier to grab
        return path;
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        const double r = kHandleDiameter / 2;
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 40));
        painter->drawEllipse(QPointF(0, 1.5), r + 1, r + 1);  // soft shadow
        painter->setBrush(Qt::white);
        painter->setPen(QPen(accent(), kFrameWidth));
        painter->drawEllipse(QPointF(0, 0), r, r);
        const double icon = r * 1.15;
        icon_.render(painter, QRectF(-icon / 2, -icon / 2, icon, icon));
    }

protected:
    // The base handler is not called, because it would ignore the press for an item that is
    // neither movable nor selectable, and the moves and the release would then not come here. A
    // press alone already turns the picture, since the view treats began like changed.
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
        view_.handleRotationGesture(gesture(GestureState::began, event->scenePos()));
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override {
        view_.handleRotationGesture(gesture(GestureState::changed, event->scenePos()));
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override {
        view_.handleRotationGesture(gesture(GestureState::ended, event->scenePos()));
    }

private:
    ImageEditorView& view_;
    mutable QSvgRenderer icon_;
};

// A corner of the picture: dragging it resizes the picture about its centre, keeping its
// proportions (the picture's size follows the pointer's distance from the centre).
class CornerItem : public QGraphicsObject {
public:
    CornerItem(ImageEditorView& view, int corner, QGraphicsItem* parent) : QGraphicsObject(parent), view_(view), corner_(corner) {
        setAcceptedMouseButtons(Qt::LeftButton);
        // Top-left and bottom-right lean one way, the other two the other way.
        setCursor(corner == 0 || corner == 3 ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    }
    int corner() const { return corner_; }  // 0 top left, 1 top right, 2 bottom left, 3 bottom right
    QRectF boundingRect() const override {
        const double r = kCornerGrab / 2 + 1;
        return {-r, -r, 2 * r, 2 * r};
    }
    QPainterPath shape() const override {
        QPainterPath path;
        path.addEllipse(QPointF(0, 0), kCornerGrab / 2, kCornerGrab / 2);  // larger than it looks, to be grabbed
        return path;
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        const double r = kCornerDiameter / 2;
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 40));
        painter->drawEllipse(QPointF(0, 1), r + 1, r + 1);  // soft shadow
        painter->setBrush(Qt::white);
        painter->setPen(QPen(accent(), kFrameWidth));
        painter->drawEllipse(QPointF(0, 0), r, r);
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
        // The parent's origin is the picture's centre. It is taken once per drag, and resizing
        // does not move it, so all distances of one drag are measured from the same point.
        centre_ = parentItem()->mapToScene(QPointF(0, 0));
        // At least 1, so that the later division by start_ cannot be by zero.
        start_ = std::max(1.0, QLineF(centre_, event->scenePos()).length());
        view_.handlePinchGesture(pinch(GestureState::began, 1));
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override {
        // The factor is relative to the press, not to the previous move: pressed 100 from the
        // centre and dragged to 150 it is 1.5, and back at 100 it is 1 again. handlePinchGesture()
        // expects such a total.
        view_.handlePinchGesture(pinch(GestureState::changed, QLineF(centre_, event->scenePos()).length() / start_));
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override {
        view_.handlePinchGesture(pinch(GestureState::ended, QLineF(centre_, event->scenePos()).length() / start_));
    }

private:
    // Presents the drag as a two-finger pinch about the picture's centre, so corners, touch and
    // wheel share one resizing path in the view.
    GestureRecognizer pinch(GestureState state, double scale) const {
        GestureRecognizer g = gesture(state, centre_);
        g.numberOfTouches = 2;
        g.scale = scale;
        return g;
    }
    ImageEditorView& view_;
    int corner_;
    QPointF centre_;
    // Distance from the centre to the press, the divisor for the whole drag.
    double start_ = 1;
};

// Holds the picture and the handle; its origin is the picture's centre, so it turns about
// the picture's centre. It takes the moves and pinches that start on the picture.
class ContainerItem : public QGraphicsObject {
public:
    explicit ContainerItem(ImageEditorView& view) : view_(view) {
        // The container paints the stalk itself, so this flag has to stay off; with it on, paint()
        // would not be called.
        setFlag(ItemHasNoContents, false);
        setAcceptedMouseButtons(Qt::LeftButton);
        setCursor(Qt::SizeAllCursor);
        // Pinches then arrive as gesture events in sceneEvent().
        grabGesture(Qt::PinchGesture);
    }
    QSizeF pictureSize{60, 60};

    // Changes only the container's own bounds. The picture, handle and corners are placed by
    // setImageSize(), which keeps both stored sizes equal.
    void resize(QSizeF size) {
        prepareGeometryChange();
        pictureSize = size;
    }
    QRectF pictureRect() const { return {QPointF(-pictureSize.width() / 2, -pictureSize.height() / 2), pictureSize}; }
    // In container coordinates, where up is negative: for a picture 60 high the handle's centre is
    // at −30 − 28 − 18 = −76. It turns with the container, so it stays above the picture's own top
    // edge.
    QPointF handleCenter() const { return {0, -pictureSize.height() / 2 - kHandleGap - kHandleDiameter / 2}; }

    // Reaches up to the handle's centre so that the stalk, which is painted here and not by the
    // handle, lies inside the bounds.
    QRectF boundingRect() const override { return pictureRect().united(QRectF(handleCenter(), QSizeF(1, 1))).adjusted(-2, -2, 2, 2); }
    // Only the picture's rectangle takes presses; the gap crossed by the stalk does not start a
    // move.
    QPainterPath shape() const override {
        QPainterPath path;
        path.addRect(pictureRect());
        return path;
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        // The stalk from the picture's top edge to the handle.
        QPen stalk(accent(), kFrameWidth);
        stalk.setCosmetic(true);
        painter->setPen(stalk);
        painter->drawLine(QPointF(0, pictureRect().top()), handleCenter() + QPointF(0, kHandleDiameter / 2));
    }

protected:
    // Positions are sent in scene coordinates because the container itself moves during the drag,
    // and local ones would shift with it.
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
        view_.handlePanGesture(gesture(GestureState::began, event->scenePos()));
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override {
        view_.handlePanGesture(gesture(GestureState::changed, event->scenePos()));
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override {
        view_.handlePanGesture(gesture(GestureState::ended, event->scenePos()));
    }
    // Ctrl + wheel is a pinch: each wheel event is one short pinch by the wheel's factor.
    void wheelEvent(QGraphicsSceneWheelEvent* event) override {
        // A wheel turn without Ctrl, or without vertical movement, is left for others to handle.
        if (!(event->modifiers() & Qt::ControlModifier) || event->delta() == 0) return event->ignore();
        GestureRecognizer pinch = gesture(GestureState::began, event->scenePos());
        pinch.numberOfTouches = 2;
        view_.handlePinchGesture(pinch);
        pinch.state = GestureState::ended;
        // One notch is 120, so it gives 2^(1/4), about 1.19, and a notch the other way about 0.84;
        // the two cancel out exactly. Sending ended makes the view keep the new scale at once.
        pinch.scale = std::pow(2.0, event->delta() / 120.0 / 4);  // four notches double the size
        view_.handlePinchGesture(pinch);
        event->accept();
    }
    bool sceneEvent(QEvent* event) override {
        if (event->type() != QEvent::Gesture) return QGraphicsObject::sceneEvent(event);
        auto* pinch = static_cast<QPinchGesture*>(static_cast<QGestureEvent*>(event)->gesture(Qt::PinchGesture));
        if (!pinch) return false;
        GestureRecognizer g = gesture(GestureState::changed, scenePos());
        g.numberOfTouches = 2;
        // The total since the pinch began, as the view multiplies it by the scale from before the
        // gesture. The factor since the last event would lose the earlier steps.
        g.scale = pinch->totalScaleFactor();
        switch (pinch->state()) {
            case Qt::GestureStarted: g.state = GestureState::began; break;
            case Qt::GestureUpdated: g.state = GestureState::changed; break;
            case Qt::GestureFinished: g.state = GestureState::ended; break;
            default: g.state = GestureState::cancelled; break;
        }
        view_.handlePinchGesture(g);
        static_cast<QGestureEvent*>(event)->accept(pinch);
        return true;
    }

private:
    ImageEditorView& view_;
};


// ---- accessibility: the picture and the handle are items, not widgets, so the stage
// reports them as its children and each gets an interface of its own.

constexpr const char* kAccessibleNameProperty = "accessibleName";

// Describes one named scene item to assistive tools. The item is held through a QPointer that
// becomes null when the item is destroyed, so the queries check it and give empty answers instead
// of reaching a dead object.
class ItemAccessible : public QAccessibleInterface {
public:
    ItemAccessible(QGraphicsObject* item, QAccessible::Role role) : item_(item), role_(role) {}
    bool isValid() const override { return item_ && stage(); }
    QObject* object() const override { return item_; }
    QWindow* window() const override { return stage() ? stage()->window()->windowHandle() : nullptr; }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override { return {}; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // The stage's interface, which in turn lists this item among its children; both directions
    // have to agree for a screen reader to walk the tree.
    QAccessibleInterface* parent() const override { return stage() ? QAccessible::queryAccessibleInterface(stage()) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    // Both texts are read from the item at each call, so a later nameItem() takes effect without a
    // new interface.
    QString text(QAccessible::Text kind) const override {
        if (!item_) return {};
        if (kind == QAccessible::Name) return item_->property(kAccessibleNameProperty).toString();
        if (kind == QAccessible::Description) return item_->toolTip();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        QGraphicsView* view = stage();
        if (!view || !item_) return {};
        // A turned item maps to a slanted polygon, and its upright bounding rectangle is reported.
        // mapFromScene() gives viewport coordinates, so the viewport has to do the mapping to the
        // screen.
        const QRect local = view->mapFromScene(item_->sceneBoundingRect()).boundingRect();
        return QRect(view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return role_; }
    QAccessible::State state() const override { return {}; }

private:
    // An item can be in no scene, or in a scene without a view; then there is no stage and
    // isValid() is false.
    QGraphicsView* stage() const {
        return item_ && item_->scene() && !item_->scene()->views().isEmpty() ? item_->scene()->views().first() : nullptr;
    }
    QPointer<QGraphicsObject> item_;
    QAccessible::Role role_;
};

// Adds the scene's named items after the view's ordinary child widgets. With one child widget,
// index 0 is that widget and index 1 the first item. childCount(), child() and indexOfChild() have
// to keep to this same numbering.
class StageAccessible : public QAccessibleWidget {
public:
    explicit StageAccessible(QGraphicsView* stage) : QAccessibleWidget(stage, QAccessible::Pane) {}
    int childCount() const override { return QAccessibleWidget::childCount() + int(items().size()); }
    QAccessibleInterface* child(int index) const override {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets) return QAccessibleWidget::child(index);
        const auto list = items();
        return index - widgets < int(list.size()) ? QAccessible::queryAccessibleInterface(list[size_t(index - widgets)]) : nullptr;
    }
    // Items are matched by their object, not by interface pointer. Anything that is not a named
    // item is looked up among the widgets.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto list = items();
        for (size_t i = 0; i < list.size(); ++i)
            if (child && child->object() == list[i]) return QAccessibleWidget::childCount() + int(i);
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    // Built afresh for each question, so it follows the scene. Items come from the bottom up, and
    // those without the name property, such as the container, are left out.
    std::vector<QGraphicsObject*> items() const {
        std::vector<QGraphicsObject*> named;
        auto* view = static_cast<QGraphicsView*>(widget());
        if (!view->scene()) return named;
        for (QGraphicsItem* item : view->scene()->items(Qt::AscendingOrder))
            if (QGraphicsObject* object = item->toGraphicsObject(); object && object->property(kAccessibleNameProperty).isValid())
                named.push_back(object);
        return named;
    }
};

// Qt asks this for objects of many kinds, so the stage and the items are recognised by properties
// and not by class. A null answer leaves the object to other factories, and other graphics views
// keep their usual interface.
QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    Q_UNUSED(className);
    if (auto* view = qobject_cast<QGraphicsView*>(object); view && view->property("imageEditorStage").toBool())
        return new StageAccessible(view);
    if (auto* item = qobject_cast<QGraphicsObject*>(object); item && item->property(kAccessibleNameProperty).isValid())
        return new ItemAccessible(item, item->property("accessibleRole").value<int>() == int(QAccessible::Button)
                                            ? QAccessible::Button
                                            : QAccessible::Graphic);
    return nullptr;
}

// The factory serves the whole process, so the first editor installs it and later ones find it in
// place.
void installAccessibility() {
    static bool installed = false;
    if (!installed) QAccessible::installFactory(accessibleFactory);
    installed = true;
}

// Setting the name is also what makes an item visible to assistive tools, as the stage lists only
// items with that property. The factory tells just Button apart; another role is reported as
// Graphic.
void nameItem(QGraphicsObject* item, const QString& name, const QString& tip, QAccessible::Role role) {
    item->setProperty(kAccessibleNameProperty, name);
    item->setProperty("accessibleRole", int(role));
    item->setToolTip(tip);
}

}  // namespace image_editor

using namespace image_editor;

ImageEditorView::ImageEditorView(QWidget* parent) : View(parent) {}

// The items hold a reference to this view. Left alone, they would live until the base class
// deletes its child widgets, when this class's members are already gone, so they are deleted here
// first. Without setup() there is no stage to clear.
ImageEditorView::~ImageEditorView() {
    if (stage) stage->scene()->clear();
}

// Builds the stage, the items and then the buttons. To be called once: a second call would create
// another stage and set of buttons on top of the first.
void ImageEditorView::setup() {
    // White, then clear: the drawing shows through everywhere but the picture and buttons.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    // The view itself needs the keyboard focus for Return and Escape; the stage and the buttons
    // refuse it for that reason.
    setFocusPolicy(Qt::StrongFocus);
    setObjectName("ImageEditorView");

    installAccessibility();
    stage = new QGraphicsView(this);
    stage->setProperty("imageEditorStage", true);  // before anything asks for its interface
    stage->setObjectName("stage");
    // The stage is the scene's parent, so the scene is deleted with it.
    stage->setScene(new QGraphicsScene(stage));
    stage->setFrameShape(QFrame::NoFrame);
    stage->setStyleSheet("QGraphicsView { background: transparent; border: none; }");
    stage->viewport()->setAutoFillBackground(false);
    stage->setBackgroundBrush(Qt::NoBrush);
    stage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Top-left alignment, no scroll bars and no anchor keep the stage from shifting the scene, so
    // that one scene unit stays one view pixel.
    stage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stage->setTransformationAnchor(QGraphicsView::NoAnchor);
    stage->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    stage->setFocusPolicy(Qt::NoFocus);
    stage->viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    stage->viewport()->grabGesture(Qt::PinchGesture);
    stage->setAccessibleName(tr("Placement"));

    container = new ContainerItem(*this);
    container->setObjectName("container");
    stage->scene()->addItem(container);
    // Siblings are stacked in the order they are created: the picture lowest, then the turning
    // handle, then the corners. Created later, the picture would cover the inner part of each
    // corner handle and hide it.
    imageView = new PictureItem(container);
    imageView->setObjectName("imageView");
    rotationAnchor = new HandleItem(*this, container);
    rotationAnchor->setObjectName("rotationAnchor");
    nameItem(imageView, tr("Picture"), tr("Drag to move the picture; drag a corner, pinch or Ctrl + wheel to resize it"),
             QAccessible::Graphic);
    nameItem(rotationAnchor, tr("Turn"), tr("Drag to turn the picture"), QAccessible::Button);
    const QString cornerNames[] = {tr("Resize from the top left corner"), tr("Resize from the top right corner"),
                                   tr("Resize from the bottom left corner"), tr("Resize from the bottom right corner")};
    for (int corner = 0; corner < 4; ++corner) {
        auto* handle = new CornerItem(*this, corner, container);
        handle->setObjectName(QStringLiteral("corner%1").arg(corner));
        nameItem(handle, cornerNames[corner], tr("Drag to resize the picture, keeping its proportions"), QAccessible::Button);
        corners[size_t(corner)] = handle;
    }
    // Until the controller sizes it: 60 points, centred on the top-left corner.
    setImageSize({60, 60});
    setImageCenter({0, 0});

    auto makeButton = [this](const QString& name, const QString& title, const QString& tip, bool primary) {
        auto* button = new QPushButton(title, this);
        button->setObjectName(name);
        button->setAccessibleName(title);
        button->setToolTip(tip);
        button->setFixedSize(kButtonWidth, kButtonHeight);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);  // Return and Escape belong to the screen
        const QString fill = primary ? accent().name() : QStringLiteral("white");
        const QString text = primary ? QStringLiteral("white") : QStringLiteral("#3A3A3C");
        const QString border = primary ? accent().name() : QStringLiteral("#C7C7CC");
        // The placeholders are filled in number order: the three colours first, then the radius
        // for %4, the weight for %5 and the pressed colour for %6. The radius of 22 is half the
        // button's height, which makes the ends round.
        button->setStyleSheet(QString("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                                      " font-size: 17px; font-weight: %5; }"
                                      "QPushButton:pressed { background: %6; }"
                                      "QPushButton:disabled { background: #E5E5EA; color: #AEAEB2; border-color: #E5E5EA; }")
                                  .arg(fill, text, border)
                                  .arg(kButtonHeight / 2)
                                  .arg(primary ? 600 : 500)
                                  .arg(primary ? accent().darker(115).name() : QStringLiteral("#F2F2F7")));
        return button;
    };
    btnCancel = makeButton("btnCancel", tr("Cancel"), tr("Put the picture away without stamping it (Esc)"), false);
    btnDone = makeButton("btnDone", tr("Done"), tr("Stamp the picture on the drawing (Return)"), true);
    connect(btnCancel, &QPushButton::clicked, this, &ImageEditorView::cancelAction);
    connect(btnDone, &QPushButton::clicked, this, &ImageEditorView::confirmAction);

    // Equal stretches on both sides keep the two buttons centred at any width.
    auto* bar = new QHBoxLayout;
    bar->setSpacing(kButtonSpacing);
    bar->addStretch(1);
    bar->addWidget(btnCancel);
    bar->addWidget(btnDone);
    bar->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, kBarBottomMargin);
    column->addStretch(1);
    column->addLayout(bar);
    // The stage lies under the layout's buttons, filling the view (see resizeEvent).
    stage->lower();
    updateButtons();
}

// Changes only what is drawn. The size stays as it was until setImageSize() is called, and Done
// follows texture, not this image, so texture has to be set before this call for the button to be
// enabled.
void ImageEditorView::setPicture(const QImage& picture) {
    imageView->picture = picture;
    imageView->update();
    updateButtons();
}

// The size at scale 1, on which each pinch is based. The texture's size wins over the picture's;
// with neither, it is 0 × 0.
CGSize ImageEditorView::naturalSize() const {
    if (texture) return texture->size();
    return {double(imageView->picture.width()), double(imageView->picture.height())};
}

// The container has no parent item, so its position is already a scene point.
CGPoint ImageEditorView::imageCenter() const { return cg(container->pos()); }

void ImageEditorView::setImageCenter(CGPoint center) { container->setPos(qt(center)); }

// The size before turning, so it does not change with the angle.
CGSize ImageEditorView::imageSize() const { return {imageView->size.width(), imageView->size.height()}; }

// The single place where the size changes, keeping container, picture and handles in step about an
// unmoved centre. At 200 × 100 the picture starts at (−100, −50), the turning handle sits at (0,
// −96) and corner 1 at (100, −50).
void ImageEditorView::setImageSize(CGSize size) {
    const QSizeF shown(size.width, size.height);
    // Comes first, because handleCenter() below reads the container's new size.
    container->resize(shown);
    imageView->resize(shown);
    imageView->setPos(-shown.width() / 2, -shown.height() / 2);
    rotationAnchor->setPos(container->handleCenter());
    for (QGraphicsObject* corner : corners)
        if (corner) {
            // The cast holds because setup() stores only CornerItems here. An odd index is a right
            // corner, and 2 or more a bottom one, so 2 gives −0.5 across and +0.5 down.
            const int index = static_cast<CornerItem*>(corner)->corner();
            corner->setPos((index % 2 ? 0.5 : -0.5) * shown.width(), (index / 2 ? 0.5 : -0.5) * shown.height());
        }
}

// Where the corner is after moving and turning, or the zero point while there are no corners yet.
CGPoint ImageEditorView::cornerCenter(int corner) const {
    return corners[size_t(corner)] ? cg(corners[size_t(corner)]->scenePos()) : CGPoint{};
}

// Runs at each showing of the view, but the stored setting lets the hint through only the first
// time, in later runs of the program too.
void ImageEditorView::showResizeHintOnce() {
    QSettings settings;
    if (settings.value(kResizeHintSetting).toBool() || resizeHint) return;
    settings.setValue(kResizeHintSetting, true);
    resizeHint = new QLabel(this);
    resizeHint->setObjectName("resizeHint");
    resizeHint->setText(kResizeHint);
    resizeHint->setAccessibleName(kResizeHint);
    resizeHint->setToolTip(tr("Drag a corner, pinch, or hold Ctrl and turn the wheel over the picture to resize it"));
    resizeHint->setAlignment(Qt::AlignCenter);
    resizeHint->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0, 0, 0, 170); border-radius: 16px;"
                                             " font-size: 15px; font-weight: 600; padding: 0 16px; }"));
    resizeHint->adjustSize();
    resizeHint->resize(resizeHint->width(), 32);
    // Presses on the hint go through to the stage, so a picture lying under it can still be
    // dragged.
    resizeHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeResizeHint();
    resizeHint->show();
    resizeHint->raise();
    // The label may be gone before the timer fires; the guarded pointer is then null. With this
    // view as its context, the timer does nothing once the view is destroyed.
    QPointer<QLabel> hint = resizeHint;
    QTimer::singleShot(kHintMilliseconds, this, [hint] {
        if (hint) hint->deleteLater();
    });
}

void ImageEditorView::placeResizeHint() {
    if (!resizeHint) return;
    resizeHint->move((width() - resizeHint->width()) / 2, kHintTop);
}

CGPoint ImageEditorView::handleCenter() const { return cg(rotationAnchor->scenePos()); }

// On began the grabbed point is stored in the container's own coordinates, and each change places
// the centre so that this point is under the pointer again. Unturned, with the centre at (100,
// 100), a press at (110, 120) stores (10, 20), and a move to (150, 150) puts the centre at (140,
// 130). The end needs no step, as the last move has already been applied.
void ImageEditorView::handlePanGesture(const GestureRecognizer& gesture) {
    const QPointF location = qt(gesture.location);
    if (gesture.state == GestureState::began) {
        panOffset = cg(container->mapFromScene(location));
    } else if (gesture.state == GestureState::changed) {
        // The point grabbed stays under the finger, however the container is turned.
        const QPointF grabbed = container->mapToScene(qt(panOffset)) - container->mapToScene(QPointF(0, 0));
        setImageCenter(cg(location - grabbed));
    }
}

// Only the shown size is limited, not the scale behind it. From a scale of 4, a pinch by 2 stores
// 8 but shows 5 times the natural size; a following pinch by 0.5 gives 4 and shows 4. The size is
// computed from the natural size each time, so rounding does not build up.
void ImageEditorView::handlePinchGesture(const GestureRecognizer& gesture) {
    if (gesture.state != GestureState::changed && gesture.state != GestureState::ended) return;
    const double scale = currentScale * gesture.scale;
    setImageSize(naturalSize() * limitedScale(scale));
    // Kept only at the end, because gesture.scale is a total. Stored at each change, factors of
    // 1.1 and then 1.2 would give 1.32 instead of 1.2.
    if (gesture.state == GestureState::ended) currentScale = scale;
}

// The angle follows from where the pointer is, not from how far it moved, so began, changed and
// ended are handled alike.
void ImageEditorView::handleRotationGesture(const GestureRecognizer& gesture) {
    if (gesture.state == GestureState::cancelled || gesture.state == GestureState::failed) return;
    currentAngle = handleAngle(gesture.location, imageCenter());
    // currentAngle grows anticlockwise in radians, while Qt's rotation grows clockwise in degrees,
    // hence the sign. A pointer straight to the right of the centre gives −π/2 and so a rotation
    // of 90.
    container->setRotation(qRadiansToDegrees(-currentAngle));
}

void ImageEditorView::cancelAction() {
    countActionForReviewPrompt();
    if (auto* target = delegate.get()) target->didCancelImageSelection();
}

// Return gets here even while Done is disabled, so the texture is checked again and not left to
// the button.
void ImageEditorView::confirmAction() {
    if (!texture) return;  // nothing to stamp: the picture could not be registered
    countActionForReviewPrompt();
    if (auto* target = delegate.get()) target->didFinishImageSelection(texture, nullptr);
}

// The map takes a point of this view to the target's coordinates. One step along x is enough only
// if the target is scaled equally in both directions. If a step becomes (0.5, 0), a picture of 200
// × 100 is placed as 100 × 50 at the same angle.
template <class MapToTarget>
ImagePlacement ImageEditorView::placementThrough(MapToTarget map) const {
    // The target may be moved, turned and scaled against this view: measure how it maps a
    // unit step along this view's x axis, then carry the centre, the size and the angle over.
    const QPointF center = container->mapToScene(QPointF(0, 0));
    // Subtracting the mapped centre removes the shift, leaving only scale and turn in across.
    const QPointF origin = map(center), across = map(center + QPointF(1, 0)) - origin;
    const double scale = std::hypot(across.x(), across.y());
    const double turn = std::atan2(across.y(), across.x());  // clockwise on screen
    const CGSize size = imageSize();
    ImagePlacement placement;
    placement.center = cg(origin);
    placement.size = size * scale;
    // For a target turned 90° clockwise, a step to the right maps to (0, −1), so turn is −π/2 and
    // the angle grows by π/2. The picture then looks as upright on the target as it did here.
    placement.angle = currentAngle - turn;
    return placement;
}

// Goes through screen coordinates, so the two widgets need not share a parent.
ImagePlacement ImageEditorView::placement(const QWidget& canvas) const {
    return placementThrough([&](QPointF point) { return canvas.mapFromGlobal(mapToGlobal(point)); });
}

// Uses the first view of the item's scene to get from the screen to the scene, and then the item's
// own transform, so zoom and rotation of either one are taken into account.
ImagePlacement ImageEditorView::placement(const QGraphicsItem& canvas) const {
    QGraphicsView* view = canvas.scene() && !canvas.scene()->views().isEmpty() ? canvas.scene()->views().first() : nullptr;
    return placementThrough([&](QPointF point) {
        QPointF scenePoint = point;  // not on screen: take this view's coordinates as the scene's
        // The inverse transform works on fractional points. The view's own mapToScene() takes
        // whole pixels, and rounding would spoil the one-unit step that scale and turn are
        // measured from.
        if (view) scenePoint = view->viewportTransform().inverted().map(view->viewport()->mapFromGlobal(mapToGlobal(point)));
        return canvas.mapFromScene(scenePoint);
    });
}

void ImageEditorView::resizeEvent(QResizeEvent* event) {
    View::resizeEvent(event);
    stage->setGeometry(rect());
    // Makes the scene's origin the view's top-left corner. Gesture positions, imageCenter() and
    // the placement methods all count on scene and view coordinates being equal. The picture keeps
    // its position when the view is resized.
    stage->setSceneRect(QRectF(rect()));
    placeResizeHint();
}

void ImageEditorView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return confirmAction();
        case Qt::Key_Escape: return cancelAction();
        default: View::keyPressEvent(event);
    }
}

// Takes the focus as soon as the view appears, so Return and Escape work before anything is
// clicked.
void ImageEditorView::showEvent(QShowEvent* event) {
    View::showEvent(event);
    setFocus(Qt::OtherFocusReason);
    showResizeHintOnce();
}

// Nothing here watches texture, so this has to be called after it changes; setPicture() does so.
void ImageEditorView::updateButtons() {
    if (btnDone) btnDone->setEnabled(texture != nullptr);
}

}  // namespace inkvale
