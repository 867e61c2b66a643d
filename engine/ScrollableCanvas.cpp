/*
 * Turns pinch and two-finger drag events into zoom, scale and content offset, then redraws, lays
 * out the scroll bars and tells the observers. Both handlers need a began event first: it stores
 * an anchor, the touched point in zoomed content coordinates, and each change works out the offset
 * afresh from that anchor instead of adding up small moves. The end of a pinch stores the zoom
 * that the next pinch multiplies. The bars are owned by subviews_ and reached through weak
 * pointers, so code using them checks for null.
 */
#include "ScrollableCanvas.h"

#include "RenderTarget.h"

void ScrollableCanvas::setUp() {
    Canvas::setUp();
    setUpIndicators();
    contentSize_ = bounds().size;
    pinchGesture = GestureRecognizer{};
    moveGesture = GestureRecognizer{};
    moveGesture.minimumNumberOfTouches = 2;
}

void ScrollableCanvas::setMaxScale(double maxScale) {
    maxScale_ = maxScale;
    if (maxScale < zoom()) {
        setZoom(maxScale);
        setScale(maxScale);
        redraw();
    }
}

void ScrollableCanvas::setContentSize(CGSize size) {
    contentSize_ = size;
    updateScrollIndicators();
}

// For content 1000 wide at zoom 2 in a view 300 wide the limit is 1700: a proposed 1800 becomes
// 1700, and -20 becomes 0.
CGPoint ScrollableCanvas::clampOffset(CGPoint proposed, CGSize contentSize, double zoom, CGSize bounds) {
    auto clamp = [](double p, double limit) { return limit < p ? limit : std::max(p, 0.0); };
    return {clamp(proposed.x, contentSize.width * zoom - bounds.width),
            clamp(proposed.y, contentSize.height * zoom - bounds.height)};
}

void ScrollableCanvas::handlePinchGestureRecognizer(const GestureRecognizer& recognizer) {
    pinchGesture = recognizer;
    const CGPoint location = recognizer.location;
    switch (recognizer.state) {
        case GestureState::began:
            beginLocation = location;
            offsetAnchor = location + contentOffset();
            fadeIndicators(kIndicatorAlpha, 0);
            break;
        case GestureState::changed: {
            if (recognizer.numberOfTouches < 2) return;
            // currentZoomScale stays at the zoom from before the pinch, and the gesture's scale
            // counts twice: from zoom 1, a scale of 1.5 gives 2.25. The result is then held
            // between 1 and maxScale_.
            double z = currentZoomScale * recognizer.scale * recognizer.scale;
            z = maxScale_ < z ? maxScale_ : std::max(z, 1.0);
            setZoom(z);
            setScale(zoom());
            const double ratio = z / currentZoomScale;
            // The anchor grows with the zoom, so the content under the fingers stays under them.
            // With an anchor of 150, a ratio of 2 and the fingers at 100, the offset becomes 200.
            const CGPoint offset = clampOffset(offsetAnchor * ratio - location, contentSize_, zoom(), bounds().size);
            const CGPoint old = contentOffset();
            setContentOffset(offset);
            redraw();
            updateScrollIndicators();
            actionObservers()->canvasZoomed(*this, zoom());
            if (!(old == offset)) actionObservers()->canvasScrolled(*this);
            break;
        }
        case GestureState::ended:
        case GestureState::cancelled:
        case GestureState::failed:
            // Becomes the base of the next pinch. Without it that pinch would start again from the
            // older zoom.
            currentZoomScale = zoom();
            fadeIndicators(0, kFadeDuration);
            actionObservers()->canvasZoomed(*this, zoom());
            break;
        case GestureState::possible: break;
    }
}

void ScrollableCanvas::handleMoveGestureRecognizer(const GestureRecognizer& recognizer) {
    moveGesture = recognizer;
    const CGPoint location = recognizer.location;
    switch (recognizer.state) {
        case GestureState::began:
            offsetAnchor = location + contentOffset();
            fadeIndicators(kIndicatorAlpha, 0);
            break;
        case GestureState::changed:
            if (recognizer.numberOfTouches < 2) return;
            setContentOffset(clampOffset(offsetAnchor - location, contentSize_, zoom(), bounds().size));
            redraw();
            updateScrollIndicators();
            actionObservers()->canvasScrolled(*this);
            break;
        default:
            fadeIndicators(0, kFadeDuration);
            break;
    }
}

void ScrollableCanvas::setUpIndicators() {
    subviews_.clear();
    for (auto* slot : {&horizontal_, &vertical_}) {
        auto indicator = std::make_shared<ScrollIndicator>();
        indicator->cornerRadius = 2;
        // The slots are weak pointers, so this list is what keeps the bar alive after the loop.
        subviews_.push_back(indicator);
        *slot = indicator;
    }
    fadeIndicators(0, kFadeDuration);
}

void ScrollableCanvas::fadeIndicators(double alpha, double duration) {
    for (auto& indicator : {horizontalScrollIndicator(), verticalScrollIndicator()}) {
        if (!indicator) continue;
        indicator->alpha = alpha;
        indicator->animationDuration = duration;
    }
}

void ScrollableCanvas::updateScrollIndicators() {
    const CGSize bounds = this->bounds().size;
    if (auto bar = horizontalScrollIndicator()) {
        const bool visible = showHorizontalScrollIndicator && bounds.width < contentSize_.width;
        bar->isHidden = !visible;
        if (visible) layoutHorizontalIndicator();
    }
    if (auto bar = verticalScrollIndicator()) {
        const bool visible = showVerticalScrollIndicator && bounds.height < contentSize_.height;
        bar->isHidden = !visible;
        if (visible) layoutVerticalIndicator();
    }
}

void ScrollableCanvas::layoutHorizontalIndicator() {
    auto bar = horizontalScrollIndicator();
    if (!bar) return;
    const double W = bounds().size.width, H = bounds().size.height, content = contentSize_.width * zoom();
    // The track is W - 12 long and starts at 4. With W 312, content 1200 and offset 600, the bar
    // is 78 wide and starts at 154.
    bar->frame = {{4 + (W - 12) * contentOffset().x / content, H - 6}, {(W - 12) * W / content, 4}};
}

void ScrollableCanvas::layoutVerticalIndicator() {
    auto bar = verticalScrollIndicator();
    if (!bar) return;
    const double W = bounds().size.width, H = bounds().size.height, content = contentSize_.height * zoom();
    bar->frame = {{W - 6, 4 + (H - 12) * contentOffset().y / content}, {4, (H - 12) * H / content}};
}

// shared_from_this needs the canvas to be held by a shared_ptr already; otherwise it throws.
std::optional<Image> ScrollableCanvas::snapshot() {
    SnapshotTarget target(std::static_pointer_cast<Canvas>(shared_from_this()));
    return target.image();
}
