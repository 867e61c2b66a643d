#pragma once
// The colour picker's brightness wheel: 20 bands of the current hue and saturation
// from brightness 0 (bottom) to 0.95 (top) on 500 points of scrolling content; the
// content point at the wheel's vertical centre is the brightness. And the fixed
// marker that sits over the centre and shows the colour with its hexadecimal code.

#include "base/Appearance.h"
#include "base/LayoutView.h"
#include "colormap/ColorMap.h"
#include "scroll/ScrollView.h"

#include <QLabel>
#include <QPainterPath>

#include <optional>

namespace inkvale {

// Brightness at a wheel offset: steps of 0.01, 1 at the top of the content and 0 at
// the bottom, rounded half away from zero and clamped to [0, 1].
double brightnessForOffset(double offsetY, double insetTop, double contentHeight);

class BrightnessSliderDelegate {
public:
    virtual ~BrightnessSliderDelegate() = default;
    virtual void brightnessChanged(double brightness) = 0;
};

class BrightnessSlider : public LayoutView, private ScrollViewDelegate {
    Q_OBJECT
public:
    explicit BrightnessSlider(QWidget* parent = nullptr);
    ~BrightnessSlider() override;

    static constexpr double kContentHeight = 500;
    static constexpr int kBandCount = 20;
    static constexpr double kBandWidth = 40;
    static constexpr double kBandHeight = 25;
    static constexpr double kShadowHeight = 26;
    static constexpr double kBorderWidth = 6;

    struct Band {
        QRectF frame; // content coordinates
        QColor color;
    };

    // Non-owning; the picker sets itself.
    BrightnessSliderDelegate* delegate() const { return delegate_; }
    void setDelegate(BrightnessSliderDelegate* delegate) { delegate_ = delegate; }

    // Recolours the bands for this hue and saturation.
    void showHueSaturation(ColorMapSpace space, double hue, double saturation);
    // Scrolls to a brightness without telling the delegate (remembered until the first layout).
    void setBrightness(double brightness);
    // Scrolls the tapped content point (y) to the centre, animated.
    void handleTap(QPointF location);

    ScrollView* scrollView() const { return scrollView_; }
    const std::vector<Band>& scales() const { return scales_; }
    std::optional<double> initialBrightness() const { return initialBrightness_; }
    QPainterPath borderPath() const { return borderPath_; }

protected:
    void layoutSubviews() override;
    void changeEvent(QEvent* event) override;

private:
    class Content;
    class Shadows;
    void scrollViewDidScroll(ScrollView& scrollView) override;

    BrightnessSliderDelegate* delegate_ = nullptr;
    std::optional<double> initialBrightness_;
    std::vector<Band> scales_;
    ScrollView* scrollView_ = nullptr;
    QWidget* shadows_ = nullptr;
    QPainterPath borderPath_;
};

class BrightnessCursor : public QWidget {
    Q_OBJECT
public:
    explicit BrightnessCursor(QWidget* parent = nullptr);

    // Falls below the marker, outside its frame.
    static constexpr Shadow kShadow{QPointF(0, 2), 3, 0.5};

    QLabel* label() const { return label_; }
    void show(const HSVColor& color);
    QColor background() const { return background_; }
    double borderWhite() const { return borderWhite_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_ = nullptr;
    QColor background_ = Qt::white;
    double borderWhite_ = 1;
};

// "#rrggbb" of the colour's 8-bit RGB, lower case.
QString hexText(const HSVColor& color);

} // namespace inkvale
