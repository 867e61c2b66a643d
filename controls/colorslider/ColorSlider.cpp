/*
 * Turns presses and drags along a gradient bar into a colour and moves an optional preview bubble
 * with them. Touches arrive through event(), or through eventFilter() when they land on the parent
 * near the slider; both lead to handlePointer(), which picks the tracking method for the phase.
 * The tracking methods update internalColor_ and the preview before they send actions, so
 * listeners read the new colour. tracking_ marks a touch in progress, and trackingFromParent_
 * marks one that began on the parent.
 */
#include "ColorSlider.h"

#include "base/Pointer.h"
#include "color/HsvConversion.h"

#include <QEvent>

namespace inkvale {

ColorSlider::ColorSlider(Orientation orientation, DefaultPreviewView::Side previewSide, QWidget* parent)
    : ColorSlider(orientation, new DefaultPreviewView(previewSide), parent)
{
}

ColorSlider::ColorSlider(Orientation orientation, ColorSliderPreviewing* previewView, QWidget* parent)
    : Control(parent), previewView_(previewView), orientation_(orientation)
{
    setup();
}

// The comma operator runs the stop call before the base class is constructed.
ColorSlider::ColorSlider(QWidget* parent)
    : Control((stopUnsupportedCreation(
                   "init(coder:) and storyboards are unsupported, use init(orientation:) instead."),
               parent))
{
}

// The QPointer is null if the preview is already gone, and deleting null does nothing.
ColorSlider::~ColorSlider() { delete previewView_.data(); }

void ColorSlider::setup()
{
    gradientView_ = new GradientView(orientation_, this);
    // Needs gradientView_, whose saturation the starting colour takes over.
    internalColor_ = {0, gradientView_->saturation(), 1};
    setAttribute(Qt::WA_AcceptTouchEvents);
    if (previewView_) {
        previewView_->setAttribute(Qt::WA_TransparentForMouseEvents);
        previewView_->attach(this);
    }
    // event() cannot see a parent passed to the constructor, because overrides are not reached
    // while the base class is being built.
    watchParent();
}

QColor ColorSlider::color() const { return internalColor_.toColor(); }

void ColorSlider::setColor(const QColor& color)
{
    if (color.isValid()) {
        // Converting first gives RGB components whatever colour model the caller used; alpha is
        // dropped.
        const QColor rgb = color.toRgb();
        const HsvComponents hsv = rgbToHsv(rgb.redF(), rgb.greenF(), rgb.blueF());
        internalColor_ = {hsv.hue, hsv.saturation, hsv.brightness};
    } else {
        internalColor_ = {0, 1, 1};
    }
    if (previewView_) {
        previewView_->colorChanged(this->color());
        previewView_->transition(PreviewState::inactive);
    }
    sendActions(Event::valueChanged);
}

QWidget* ColorSlider::hitTest(QPointF point) const
{
    const QRectF bounds(rect());
    // A point inside the bounds but outside the touch area still hits the slider, unless it is
    // hidden. Being disabled is not checked here but in handlePointer().
    if (isHidden() || !sliderTouchArea(bounds).contains(point))
        return bounds.contains(point) && !isHidden() ? const_cast<ColorSlider*>(this) : nullptr;
    // Subviews from the topmost down; the bubble and the bar let touches through.
    const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        QWidget* child = *it;
        if (child->isHidden() || child->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        if (child->geometry().contains(point.toPoint()))
            return child;
    }
    return const_cast<ColorSlider*>(this);
}

bool ColorSlider::isTouchInside(QPointF point) const { return sliderTouchArea(QRectF(rect())).contains(point); }

void ColorSlider::layoutSubviews()
{
    gradientView_->setGeometry(rect());
    gradientView_->layoutIfNeeded();
    if (!previewView_)
        return;
    const bool horizontal = orientation_ == Orientation::horizontal;
    const QPointF center = previewView_->center();
    // A bubble centred exactly on the mid-line counts as placed and keeps its position, so a
    // layout during a drag does not pull it away from the finger.
    const bool onAxis = horizontal ? center.y() == height() / 2.0 : center.x() == width() / 2.0;
    if (!onAxis) {
        const double length = horizontal ? width() : height();
        // A position of 0.25 on a bar 200 long gives 50; hue 0 goes straight to the start.
        const double position = internalColor_.hue == 0 ? 0 : gradientView_->positionOf(internalColor_) * length;
        placePreview(horizontal ? QPointF(position, 0) : QPointF(0, position));
    }
    // A freshly placed bubble is sized in the same pass, so it is never left at zero size.
    if (autoresizesSubviews_) {
        // A horizontal slider 30 high gets a preview of 25 by 40, a vertical one 30 wide gets 40
        // by 25.
        previewView_->setBoundsSize(horizontal ? QSizeF(kPreviewThickness, height() + kPreviewOverhang)
                                               : QSizeF(width() + kPreviewOverhang, kPreviewThickness));
    }
}

void ColorSlider::placePreview(QPointF point)
{
    previewView_->setCenter(previewCenterFor(point, orientation_, size()));
}

void ColorSlider::beginTracking(QPointF location)
{
    tracking_ = true;
    setHighlighted(true);
    const QPointF inBar = gradientView_->mapFromParent(location);
    const bool horizontal = orientation_ == Orientation::horizontal;
    const double length = horizontal ? gradientView_->width() : gradientView_->height();
    // The touch area can reach past the bar, so a press may lie beyond its ends: x -8 on a
    // 200-wide bar gives -0.04, clamped to 0.
    const double p = std::clamp((horizontal ? inBar.x() : inBar.y()) / length, 0.0, 1.0);
    internalColor_ = gradientView_->gradient().colorAt(p);
    if (previewView_) {
        previewView_->colorChanged(color());
        placePreview(location);
        previewView_->transition(PreviewState::active);
    }
    sendActions(Event::touchDown);
    sendActions(Event::valueChanged);
}

void ColorSlider::continueTracking(QPointF location)
{
    const bool inside = isTouchInside(location);
    // The previous colour is passed in and replaced by the result, so each move builds on the one
    // before.
    internalColor_ = gradientView_->colorForTouch(gradientView_->mapFromParent(location), inside, internalColor_);
    if (previewView_) {
        previewView_->colorChanged(color());
        if (inside)
            placePreview(location);
        else
            previewView_->transition(PreviewState::activeFixed);
    }
    sendActions(Event::valueChanged);
}

void ColorSlider::endTracking(QPointF location)
{
    tracking_ = false;
    setHighlighted(false);
    const bool inside = isTouchInside(location);
    // The release point can still change the colour; no valueChanged follows, so listeners learn
    // of it from the touch-up event.
    internalColor_ = gradientView_->colorForTouch(gradientView_->mapFromParent(location), inside, internalColor_);
    if (previewView_) {
        previewView_->colorChanged(color());
        previewView_->transition(PreviewState::inactive);
    }
    sendActions(inside ? Event::touchUpInside : Event::touchUpOutside);
}

// The colour of the last press or move is kept, not rolled back.
void ColorSlider::cancelTracking()
{
    tracking_ = false;
    setHighlighted(false);
    sendActions(Event::touchCancel);
}

// Returns whether the sample was used. Only a press can start tracking; other phases are refused
// while no touch is tracked, so stray moves and releases go on to other handlers.
bool ColorSlider::handlePointer(const PointerSample& sample)
{
    using Phase = PointerSample::Phase;
    switch (sample.phase) {
    case Phase::press:
        if (!isEnabled() || hitTest(sample.position) == nullptr)
            return false;
        beginTracking(sample.position);
        return true;
    case Phase::move:
        if (tracking_)
            continueTracking(sample.position);
        return tracking_;
    case Phase::release:
        if (!tracking_)
            return false;
        endTracking(sample.position);
        return true;
    case Phase::cancel:
        if (!tracking_)
            return false;
        cancelTracking();
        return true;
    }
    return false;
}

bool ColorSlider::event(QEvent* event)
{
    // A new parent needs the event filter, or presses just outside the slider would no longer
    // reach it.
    if (event->type() == QEvent::ParentChange)
        watchParent();
    if (const auto sample = pointerSample(event)) {
        if (handlePointer(*sample))
            return true;
    }
    return Control::event(event);
}

void ColorSlider::watchParent()
{
    // Repeated calls with the same parent change nothing. The QPointer clears itself when a parent
    // is destroyed, so the filter is not removed from a dead object.
    if (watchedParent_ == parentWidget())
        return;
    if (watchedParent_)
        watchedParent_->removeEventFilter(this);
    watchedParent_ = parentWidget();
    if (watchedParent_)
        watchedParent_->installEventFilter(this);
}

// Presses that land on the parent within the enlarged touch area start tracking here;
// the rest of that touch, which the parent receives, is passed on.
bool ColorSlider::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != watchedParent_)
        return Control::eventFilter(watched, event);
    auto sample = pointerSample(event, true);
    if (!sample)
        return false;
    // For a slider at (20, 100), a parent point (15, 110) becomes (-5, 10). A cancel needs no
    // mapping because its position is not read.
    if (sample->phase != PointerSample::Phase::cancel)
        sample->position = mapFromParent(sample->position);
    if (sample->phase == PointerSample::Phase::press) {
        if (isHidden() || !isEnabled() || !sliderTouchArea(QRectF(rect())).contains(sample->position))
            return false;
        // Returning true keeps a press that started tracking from the parent; a refused one goes
        // through to it.
        trackingFromParent_ = handlePointer(*sample);
        return trackingFromParent_;
    }
    // Without a press taken here, the parent's moves and releases are its own and pass untouched.
    if (!trackingFromParent_)
        return false;
    // Release and cancel end the touch; the flag is cleared before handlePointer() sends actions,
    // so listeners run with it already reset.
    if (sample->phase != PointerSample::Phase::move)
        trackingFromParent_ = false;
    handlePointer(*sample);
    return true;
}

} // namespace inkvale
