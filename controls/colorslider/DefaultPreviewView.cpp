/*
 * Hosts a colour bubble in the slider's window and animates it between states. The base class
 * keeps a centre and size in slider coordinates, and updatePlacement() turns them into window
 * geometry whenever they change or a watched widget moves. The derived class feeds its animated
 * scale and translation into that same path through displayedFrame(), so each animation step runs
 * present(), updatePlacement() and then layoutColorView(). Centre and size may be set before
 * attach(), but nothing is placed until a slider is attached.
 */
#include "DefaultPreviewView.h"

#include "Haptics.h"
#include "base/Control.h"
#include "base/PlainView.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace inkvale {

// ColorSliderPreviewing ------------------------------------------------------

ColorSliderPreviewing::ColorSliderPreviewing(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ColorSliderPreviewing::setCenter(QPointF center)
{
    center_ = center;
    updatePlacement();
}

void ColorSliderPreviewing::setBoundsSize(QSizeF size)
{
    size_ = size;
    updatePlacement();
}

void ColorSliderPreviewing::attach(QWidget* slider)
{
    slider_ = slider;
    watchAncestors();
    updatePlacement();
}

// Rebuilds the watch list from scratch, so a reparenting leaves no filter on former ancestors.
// Widgets destroyed meanwhile show up as null pointers and are skipped.
void ColorSliderPreviewing::watchAncestors()
{
    for (const QPointer<QWidget>& widget : watched_)
        if (widget)
            widget->removeEventFilter(this);
    watched_.clear();
    // The bubble is hosted in the window, so the window's own moves do not shift it;
    // a window is still watched for a reparenting that makes it an ordinary child.
    for (QWidget* widget = slider_; widget; widget = widget->parentWidget()) {
        // If the chain runs through the bubble itself, stop: filtering its own Move and Resize
        // events would make updatePlacement() trigger itself.
        if (widget == this)
            break;
        widget->installEventFilter(this);
        watched_.emplace_back(widget);
        if (widget->isWindow())
            break;
    }
}

QRectF ColorSliderPreviewing::displayedFrame() const
{
    return QRectF(center_.x() - size_.width() / 2, center_.y() - size_.height() / 2, size_.width(), size_.height());
}

void ColorSliderPreviewing::updatePlacement()
{
    if (!slider_)
        return;
    QWidget* host = slider_->window();
    // The slider may have moved to another window. setParent() also hides the widget, so
    // setVisible() below has to run after it.
    if (parentWidget() != host) {
        setParent(host);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const QRectF frame = displayedFrame();
    const double margin = outerMargin();
    const QPointF topLeft = host == slider_ ? frame.topLeft() : slider_->mapTo(host, frame.topLeft());
    const QRectF hosted(topLeft, frame.size());
    // The margin is added around the mapped frame, then rounded outwards so fractional edges are
    // not cut off. A 20 x 20 frame at (40, 10) with margin 6 becomes a 32 x 32 widget at (34, 4).
    setGeometry(hosted.adjusted(-margin, -margin, margin, margin).toAlignedRect());
    setVisible(slider_->isVisible() || (host == slider_));
    raise();
    update();
}

bool ColorSliderPreviewing::eventFilter(QObject* watched, QEvent* event)
{
    const bool watchedWidget = std::any_of(watched_.begin(), watched_.end(),
                                           [watched](const QPointer<QWidget>& widget) { return widget == watched; });
    if (watchedWidget) {
        switch (event->type()) {
        case QEvent::ParentChange:
            // The ancestor chain has changed, so it is walked again before placing; the slider may
            // now have a different window.
            watchAncestors();
            updatePlacement();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            updatePlacement();
            break;
        default:
            break;
        }
    }
    // Watched events are only observed, and still reach the widget they were sent to.
    return QWidget::eventFilter(watched, event);
}

// DefaultPreviewView ---------------------------------------------------------

DefaultPreviewView::DefaultPreviewView(Side side, QWidget* parent)
    : ColorSliderPreviewing(parent), side_(side), haptics_(defaultHaptics())
{
    colorView_ = new PlainView(this);
    colorView_->setBackgroundColor(QColor(Qt::red));
    colorView_->setBorderColor(QColor::fromRgbF(0, 0, 0, 0.1f));
    colorView_->setBorderWidth(0);
    animation_ = new QVariantAnimation(this);
    // The animated value is just a progress fraction; transition() maps it onto scale, translation
    // and border width.
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    computeOffset();
}

// The comma expression calls stopUnsupportedCreation() before the base class is constructed, with
// parent as the value passed on.
DefaultPreviewView::DefaultPreviewView(QWidget* parent)
    : ColorSliderPreviewing((stopUnsupportedCreation("init(coder:) has not been implemented"), parent))
{
}

DefaultPreviewView::~DefaultPreviewView() = default;

void DefaultPreviewView::setSide(Side side)
{
    side_ = side;
    computeOffset();
}

void DefaultPreviewView::setOffsetAmount(double amount)
{
    offsetAmount_ = amount;
    computeOffset();
}

// Y grows downwards, so top with an amount of 30 gives (0, -30). A running animation keeps the
// target it captured; a new offset counts from the next transition to active.
void DefaultPreviewView::computeOffset()
{
    switch (side_) {
    case Side::left: offset_ = {-offsetAmount_, 0}; break;
    case Side::right: offset_ = {offsetAmount_, 0}; break;
    case Side::top: offset_ = {0, -offsetAmount_}; break;
    case Side::bottom: offset_ = {0, offsetAmount_}; break;
    }
}

void DefaultPreviewView::colorChanged(const QColor& color) { colorView_->setBackgroundColor(color); }

void DefaultPreviewView::transition(PreviewState state)
{
    Presentation target;
    target.borderWidth = state == PreviewState::inactive ? 0 : 1;
    // A state removed from the scale map falls back to a scale of 1.
    const auto scale = scaleAmounts_.find(state);
    target.scale = scale != scaleAmounts_.end() ? scale->second : 1;
    if (state == PreviewState::active)
        target.translation = offset_;

    // Animate from what is on screen now, so quick changes do not jump.
    animation_->stop();
    // Without this, the handlers of earlier transitions would stay connected and keep presenting
    // their old targets alongside the new one.
    animation_->disconnect(this);
    // If a growth to 1.2 is interrupted at 1.1 by inactive, the scale runs from 1.1 to 1 and is
    // 1.05 at half time.
    const Presentation from = presented_;
    target_ = target;
    connect(animation_, &QVariantAnimation::valueChanged, this, [this, from, target](const QVariant& value) {
        const double t = value.value<double>();
        Presentation p;
        p.scale = from.scale + (target.scale - from.scale) * t;
        p.translation = from.translation + (target.translation - from.translation) * t;
        p.borderWidth = from.borderWidth + (target.borderWidth - from.borderWidth) * t;
        present(p);
    });
    // Seconds become whole milliseconds, 0.15 giving 150; a negative duration counts as zero.
    animation_->setDuration(std::max(0, int(animationDuration_ * 1000)));
    animation_->start();

    if (hapticsEnabled_ && haptics_) {
        // Feedback depends on the pair of states, so lastState_ may be updated only after this.
        // Going straight from active to inactive gives none.
        if (lastState_ == PreviewState::active && state == PreviewState::activeFixed)
            haptics_->impactOccurred(ImpactStyle::medium);
        else if (lastState_ == PreviewState::activeFixed && state == PreviewState::inactive)
            haptics_->impactOccurred(ImpactStyle::light);
    }
    lastState_ = state;
}

void DefaultPreviewView::present(const Presentation& presentation)
{
    // Stored first because displayedFrame() and layoutColorView() both read it. The explicit
    // layout call is needed when a step changes the border but not the widget's size, as no
    // resizeEvent() follows then.
    presented_ = presentation;
    updatePlacement();
    layoutColorView();
}

// Scales about the centre, then shifts. Size 20 x 20, centre (50, 20), scale 1.2 and translation
// (0, -30) give a 24 x 24 frame at (38, -22).
QRectF DefaultPreviewView::displayedFrame() const
{
    const QSizeF size = boundsSize() * presented_.scale;
    const QPointF c = center() + presented_.translation;
    return QRectF(c.x() - size.width() / 2, c.y() - size.height() / 2, size.width(), size.height());
}

void DefaultPreviewView::resizeEvent(QResizeEvent* event)
{
    ColorSliderPreviewing::resizeEvent(event);
    layoutColorView();
}

void DefaultPreviewView::layoutColorView()
{
    const double m = outerMargin();
    // The widget's rect includes the outer margin, which is taken off again to get back to the
    // bubble's body.
    const QRectF body = QRectF(rect()).adjusted(m, m, -m, -m);
    // Inset and border grow with the bubble, so its proportions hold: at scale 1.2 the inset of 3
    // becomes 3.6.
    const double inset = kColorInset * presented_.scale;
    const QRectF inner = body.adjusted(inset, inset, -inset, -inset);
    colorView_->setGeometry(inner.toAlignedRect());
    colorView_->setCornerRadius(std::min(inner.width(), inner.height()) / 2);
    colorView_->setBorderWidth(presented_.borderWidth * presented_.scale);
}

void DefaultPreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double m = outerMargin();
    const QRectF body = QRectF(rect()).adjusted(m, m, -m, -m);
    const double radius = std::min(body.width(), body.height()) / 2;
    // The shadow goes first and spreads into the margin. The white body covers its middle and
    // stays visible as a ring around the colour view, a child widget painted on top.
    drawShadow(painter, body, radius, kShadow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(body, radius, radius);
}

} // namespace inkvale
