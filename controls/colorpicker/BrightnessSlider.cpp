/*
 * Paints a scrolling wheel of brightness bands and the fixed marker that shows a colour with its
 * hex code. A scroll arrives at scrollViewDidScroll(), which turns the offset into a brightness
 * for the delegate; setBrightness() goes the other way without telling the delegate. The two
 * conversions must stay inverse to each other, and both use the top inset that layoutSubviews()
 * sets. A brightness set before that first layout waits in initialBrightness_.
 */
#include "BrightnessSlider.h"

#include "base/Appearance.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGraphicsDropShadowEffect>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {
const QColor kBandGrey = QColor::fromRgbF(65 / 255.f, 70 / 255.f, 77 / 255.f);
} // namespace

double brightnessForOffset(double offsetY, double insetTop, double contentHeight)
{
    // With insetTop 150, contentHeight 500 and offsetY -25, content point 125 is at the centre:
    // 125 / 500 - 1 is -0.75, times -100 is 75, so the result is 0.75. The factor is negative
    // because brightness falls as the offset grows.
    const double b = std::round(((offsetY + insetTop) / contentHeight - 1) * -100) / 100;
    // An offset beyond the content ends lands outside the range: offsetY -200 with the same inset
    // gives 1.1 here, clamped to 1.
    return std::max(0.0, std::min(1.0, b));
}

QString hexText(const HSVColor& color)
{
    const auto rgb = toRGB8(color);
    return QString::asprintf("#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
}

// The scrolling content: the bands and the border around them.
class BrightnessSlider::Content : public ScrollView {
public:
    explicit Content(BrightnessSlider* slider) : ScrollView(slider), slider_(slider) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Bands and border are kept in content coordinates, so scrolling changes only this shift.
        painter.translate(-contentOffset());
        for (const Band& band : slider_->scales_)
            painter.fillRect(band.frame, band.color);
        painter.setPen(QPen(tertiaryGroupedBackground(palette()), kBorderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(slider_->borderPath_);
    }

private:
    BrightnessSlider* slider_;
};

// The fades at the top and bottom edges; they do not scroll.
class BrightnessSlider::Shadows : public QWidget {
public:
    explicit Shadows(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor solid = systemBackground(palette());
        QColor clear = solid;
        clear.setAlpha(0);
        QLinearGradient top(0, 0, 0, kShadowHeight);
        top.setColorAt(0, solid);
        top.setColorAt(1, clear);
        painter.fillRect(QRectF(0, 0, width(), kShadowHeight), top);
        QLinearGradient bottom(0, height(), 0, height() - kShadowHeight);
        bottom.setColorAt(0, solid);
        bottom.setColorAt(1, clear);
        painter.fillRect(QRectF(0, height() - kShadowHeight, width(), kShadowHeight), bottom);
    }
};

BrightnessSlider::BrightnessSlider(QWidget* parent) : LayoutView(parent)
{
    auto* content = new Content(this);
    scrollView_ = content;
    scrollView_->setGeometry(QRect()); // empty until the first layout
    scrollView_->setDelegate(this);
    scrollView_->setDecelerationRate(ScrollView::DecelerationRate::fast);
    scales_.assign(kBandCount, Band{QRectF(), kBandGrey});
    shadows_ = new Shadows(this);
    connect(scrollView_, &ScrollView::tapped, this, &BrightnessSlider::handleTap);
}

// The scroll view is a child widget and outlives this destructor's body, so it must not keep a
// pointer to a delegate that is going away.
BrightnessSlider::~BrightnessSlider() { scrollView_->setDelegate(nullptr); }

void BrightnessSlider::changeEvent(QEvent* event)
{
    LayoutView::changeEvent(event);
    // Both children read their palette colours while painting, so a repaint is enough.
    if (event->type() == QEvent::PaletteChange) {
        scrollView_->update();
        shadows_->update();
    }
}

void BrightnessSlider::showHueSaturation(ColorMapSpace space, double hue, double saturation)
{
    // k counts up from black while scales_ runs from the top down: k 0 goes to index 19 with
    // brightness 0, k 19 to index 0 with 0.95.
    for (int k = 0; k < kBandCount; ++k)
        scales_[size_t(kBandCount - 1 - k)].color = toColor({space, hue, saturation, k / double(kBandCount)});
    scrollView_->update();
}

void BrightnessSlider::setBrightness(double brightness)
{
    // The constructor gives the scroll view an empty geometry, so an empty size means there is no
    // inset to scroll against yet.
    if (scrollView_->size().isEmpty()) {
        initialBrightness_ = brightness;
        return;
    }
    BrightnessSliderDelegate* saved = delegate_;
    // scrollViewDidScroll() returns early without a delegate, which keeps a scroll made from code
    // from being reported as a user's choice.
    delegate_ = nullptr;
    const double insetTop = scrollView_->contentInset().top();
    // Inverse of brightnessForOffset(): brightness 0.75 with inset 150 gives 125 - 150 = -25.
    scrollView_->setContentOffset(QPointF(0, (1 - brightness) * kContentHeight - insetTop));
    delegate_ = saved;
}

void BrightnessSlider::handleTap(QPointF location)
{
    const double y = std::clamp(location.y(), 0.0, kContentHeight);
    // The delegate stays set here, unlike in setBrightness(), so scroll callbacks from this move
    // do report brightness.
    scrollView_->setContentOffset(QPointF(0, y - height() / 2.0), true);
}

void BrightnessSlider::scrollViewDidScroll(ScrollView& scrollView)
{
    if (!delegate_)
        return;
    delegate_->brightnessChanged(
        brightnessForOffset(scrollView.contentOffset().y(), scrollView.contentInset().top(), kContentHeight));
}

void BrightnessSlider::layoutSubviews()
{
    const double w = width(), h = height();
    scrollView_->setGeometry(rect());
    scrollView_->setContentSize(QSizeF(scrollView_->width(), kContentHeight));
    // Half the height at each end lets both the first and the last content point reach the centre,
    // so 1 and 0 can be picked.
    scrollView_->setContentInset(QMarginsF(0, h / 2, 0, h / 2));
    for (int i = 0; i < kBandCount; ++i)
        scales_[size_t(i)].frame = QRectF((w - kBandWidth) / 2, kBandHeight * i, kBandWidth, kBandHeight);
    shadows_->setGeometry(rect());
    shadows_->raise();
    borderPath_ = QPainterPath();
    // The 6-point pen is centred on this path; starting 3 points above the content and ending 3
    // below keeps the stroke off the first and last band.
    borderPath_.addRoundedRect(QRectF((w - kBandWidth) / 2, -3, kBandWidth, kContentHeight + 6), 4, 4);
    scrollView_->update();
    if (initialBrightness_) {
        const double brightness = *initialBrightness_;
        // Cleared before the call, because setBrightness() stores the value again if the size is
        // still empty.
        initialBrightness_.reset();
        setBrightness(brightness);
    }
}

BrightnessCursor::BrightnessCursor(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGraphicsEffect(makeShadowEffect(kShadow, this));
    label_ = new QLabel(this);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    font.setWeight(QFont::Light);
    label_->setFont(font);
    label_->setAlignment(Qt::AlignCenter);
}

void BrightnessCursor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    label_->setGeometry(rect());
}

// Hides QWidget::show(), so a call without arguments on this type does not compile.
void BrightnessCursor::show(const HSVColor& color)
{
    background_ = toColor(color);
    borderWhite_ = cursorRingWhite(color);
    const QColor grey = QColor::fromRgbF(float(borderWhite_), float(borderWhite_), float(borderWhite_));
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, grey);
    label_->setPalette(palette);
    label_->setText(hexText(color));
    update();
}

void BrightnessCursor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor grey = QColor::fromRgbF(float(borderWhite_), float(borderWhite_), float(borderWhite_));
    painter.setPen(QPen(grey, 1));
    painter.setBrush(background_);
    // The half-pixel inset keeps the 1-wide outline wholly inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

} // namespace inkvale
