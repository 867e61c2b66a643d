#pragma once
// The colour slider's preview bubble.
//
// ColorSliderPreviewing is what the slider needs from a preview: the colour and the
// state changes, and a frame (centre and size) in the slider's coordinates. Because
// the bubble grows past the slider's edges, the widget itself lives in the slider's
// window, above everything else, at the spot its frame in the slider maps to.

#include "base/Appearance.h"
#include "colorslider/Gradient.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class QVariantAnimation;

namespace inkvale {

class Haptics;
class PlainView;

class ColorSliderPreviewing : public QWidget {
    Q_OBJECT
public:
    explicit ColorSliderPreviewing(QWidget* parent = nullptr);

    virtual void colorChanged(const QColor& color) = 0;
    virtual void transition(PreviewState state) = 0;

    // Frame in the slider's coordinates.
    QPointF center() const { return center_; }
    void setCenter(QPointF center);
    QSizeF boundsSize() const { return size_; }
    void setBoundsSize(QSizeF size);

    // The view whose coordinates the frame is in; the widget is hosted in its window.
    // The bubble follows the slider when the slider or any of its ancestors moves,
    // resizes, shows, hides or is reparented.
    void attach(QWidget* slider);
    QWidget* slider() const { return slider_; }
    // Moves the widget to where the frame lies now.
    void updatePlacement();

protected:
    // The displayed frame around the centre: scale and translation of the view.
    virtual QRectF displayedFrame() const;
    // Extra room around the displayed frame (for a shadow).
    virtual double outerMargin() const { return 0; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Watches the slider and every ancestor up to its window (again after a reparenting).
    void watchAncestors();

    QPointer<QWidget> slider_;
    std::vector<QPointer<QWidget>> watched_;
    QPointF center_;
    QSizeF size_;
};

class DefaultPreviewView : public ColorSliderPreviewing {
    Q_OBJECT
public:
    enum class Side { left = 0, right = 1, top = 2, bottom = 3 };

    explicit DefaultPreviewView(Side side, QWidget* parent = nullptr);
    // Building the bubble from a form file is not supported: stops the program.
    explicit DefaultPreviewView(QWidget* parent);
    explicit DefaultPreviewView(const QRect& frame) = delete;
    ~DefaultPreviewView() override;

    static constexpr double kAnimationDuration = 0.15;
    static constexpr double kColorInset = 3;
    static constexpr Shadow kShadow{QPointF(2, 2), 3, 0.2};

    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
    Side side() const { return side_; }
    void setSide(Side side);
    std::map<PreviewState, double>& scaleAmounts() { return scaleAmounts_; }
    double offsetAmount() const { return offsetAmount_; }
    void setOffsetAmount(double amount);
    QPointF offset() const { return offset_; }
    PlainView* colorView() const { return colorView_; }
    bool hapticsEnabled() const { return hapticsEnabled_; }
    void setHapticsEnabled(bool enabled) { hapticsEnabled_ = enabled; }
    PreviewState lastState() const { return lastState_; }

    void colorChanged(const QColor& color) override;
    void transition(PreviewState state) override;

    // The on-screen state (mid-animation values while the transition runs).
    double presentedScale() const { return presented_.scale; }
    QPointF presentedTranslation() const { return presented_.translation; }
    double presentedBorderWidth() const { return presented_.borderWidth; }
    // Scale, translation and border the current state settles at.
    double targetScale() const { return target_.scale; }
    QPointF targetTranslation() const { return target_.translation; }
    double targetBorderWidth() const { return target_.borderWidth; }

protected:
    QRectF displayedFrame() const override;
    double outerMargin() const override { return 6; }
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Presentation {
        double scale = 1;
        QPointF translation;
        double borderWidth = 0;
    };
    void computeOffset();
    void present(const Presentation& presentation);
    void layoutColorView();

    double animationDuration_ = kAnimationDuration;
    Side side_;
    std::map<PreviewState, double> scaleAmounts_{
        {PreviewState::inactive, 1.0}, {PreviewState::activeFixed, 1.2}, {PreviewState::active, 1.2}};
    double offsetAmount_ = 0;
    QPointF offset_;
    PlainView* colorView_ = nullptr;
    bool hapticsEnabled_ = true;
    PreviewState lastState_ = PreviewState::inactive;

    Presentation presented_;
    Presentation target_;
    QVariantAnimation* animation_ = nullptr;
    std::shared_ptr<Haptics> haptics_;
};

} // namespace inkvale
