#pragma once
// A canvas that zooms with a pinch and scrolls with a two-finger drag. Zoom and scroll only
// change the screen target's scale, zoom and offset and redraw the record through them, so
// strokes drawn while zoomed stay where they were drawn. Two thin bars show the visible
// part of the content while a gesture runs. Its snapshot is the unzoomed content.
#include "Canvas.h"
#include "core/Gestures.h"

#include <memory>
#include <vector>

// One of the two bars. The host draws it: a dark blurred bar with rounded corners, fading
// to `alpha` over `animationDuration` seconds from what it shows now.
struct ScrollIndicator {
    CGRect frame;
    double alpha = 1;
    double animationDuration = 0;
    bool isHidden = false;
    double cornerRadius = 2;
};

class ScrollableCanvas : public Canvas {
public:
    static constexpr double kDefaultMaxScale = 5;
    static constexpr double kIndicatorAlpha = 0.8;
    static constexpr double kFadeDuration = 0.1;

    double maxScale() const { return maxScale_; }
    // Lowering it below the current zoom zooms out to it and redraws; the offset stays.
    virtual void setMaxScale(double maxScale);
    CGSize contentSize() const { return contentSize_; }
    virtual void setContentSize(CGSize size);

    GestureRecognizer pinchGesture;
    GestureRecognizer moveGesture;
    double currentZoomScale = 1;
    CGPoint offsetAnchor;
    CGPoint beginLocation;

    // The platform's "handlePinchGestureRecognizer:" and "handleMoveGestureRecognizer:".
    virtual void handlePinchGestureRecognizer(const GestureRecognizer& recognizer);
    virtual void handleMoveGestureRecognizer(const GestureRecognizer& recognizer);

    bool showHorizontalScrollIndicator = true;
    bool showVerticalScrollIndicator = true;
    std::shared_ptr<ScrollIndicator> horizontalScrollIndicator() const { return horizontal_.lock(); }
    std::shared_ptr<ScrollIndicator> verticalScrollIndicator() const { return vertical_.lock(); }
    // The views this canvas carries (its indicators); they keep the indicators alive.
    const std::vector<std::shared_ptr<ScrollIndicator>>& subviews() const { return subviews_; }

    virtual void setUpIndicators();
    virtual void updateScrollIndicators();
    virtual void layoutHorizontalIndicator();
    virtual void layoutVerticalIndicator();

    void setUp() override;
    CGSize size() const override { return contentSize_; }
    std::optional<Image> snapshot() override;
    CGSize snapshotTargetSize() const override { return contentSize_ * contentScaleFactor(); }

    // The clamp of a proposed offset: per axis, at most contentSize × zoom − bounds, at least 0
    // (the upper limit wins when the zoomed content is smaller than the view).
    static CGPoint clampOffset(CGPoint proposed, CGSize contentSize, double zoom, CGSize bounds);

protected:
    ScrollableCanvas() = default;
    friend class MetalView;

private:
    void fadeIndicators(double alpha, double duration);

    double maxScale_ = kDefaultMaxScale;
    CGSize contentSize_;
    std::weak_ptr<ScrollIndicator> horizontal_;
    std::weak_ptr<ScrollIndicator> vertical_;
    std::vector<std::shared_ptr<ScrollIndicator>> subviews_;
};
