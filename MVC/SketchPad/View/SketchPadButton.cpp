/*
 * Draws an icon button in one of three looks and reports a repeated press as a signal of its own.
 * The setters only store a flag and ask for a repaint; paintEvent() then turns the flags, the
 * hover and the press into a tint and a background. The icon comes from iconImage(), which renders
 * an SVG once for each name, size and colour and keeps it in a cache shared by the buttons. That
 * cache has no lock, so it belongs to the thread that paints.
 */
#include "SketchPadButton.h"

#include "ui/Shell.h"

#include "ui/Palette.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <map>
#include <tuple>

namespace sketchpad {
namespace {

constexpr int kBarIcon = 28;     // points
constexpr int kRoundIcon = 22;
constexpr int kHandleIcon = 20;
constexpr int kRoundDiameter = 44;

int iconSide(SketchPadButton::Style style) {
    switch (style) {
        case SketchPadButton::Style::bar: return kBarIcon;
        case SketchPadButton::Style::round: return kRoundIcon;
        case SketchPadButton::Style::handle: return kHandleIcon;
    }
    return kBarIcon;
}

}  // namespace

SketchPadButton::SketchPadButton(const QString& outlet, int tag, const QString& icon, Style style, QWidget* parent,
                                 const QString& selectedIcon)
    : QAbstractButton(parent), icon_(icon), selectedIcon_(selectedIcon.isEmpty() ? icon : selectedIcon), style_(style), tag_(tag) {
    setObjectName(outlet);
    setProperty(inkvale::kOwnDisabledLook, true);  // a disabled icon is drawn faint below
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint when the pointer enters or leaves, which the hover wash in paintEvent()
    // relies on.
    setAttribute(Qt::WA_Hover);
}

void SketchPadButton::setSelected(bool selected) {
    // An unchanged state costs no repaint, so callers may set it freely.
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void SketchPadButton::setMarked(bool marked) {
    if (marked_ == marked) return;
    marked_ = marked;
    update();
}

QSize SketchPadButton::sizeHint() const {
    switch (style_) {
        case Style::bar: return {56, 56};
        // The extra 8 gives 4 points on each side of the disc, the reach of the widest shadow
        // ring.
        case Style::round: return {kRoundDiameter + 8, kRoundDiameter + 8};
        case Style::handle: return {56, 24};
    }
    return {56, 56};
}

QImage SketchPadButton::iconImage(const QString& name, int side, double scale, const QColor& colour) {
    using Key = std::tuple<QString, int, int, QRgb>;
    static std::map<Key, QImage> cache;
    // A side of 28 at a scale of 1.5 gives 42 pixels. The colour in the key includes its alpha, so
    // a faint disabled icon has its own entry. Entries stay until the program ends.
    const int pixels = int(std::lround(side * scale));
    const Key key{name, side, pixels, colour.rgba()};
    if (auto found = cache.find(key); found != cache.end()) return found->second;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is given its pixel ratio and copied
        // into the cache.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer(QString(":/icons/%1.svg").arg(name)).render(&painter, QRectF(0, 0, pixels, pixels));
        // SourceIn keeps the icon's coverage but replaces its colours, so whatever colours an SVG
        // has, it comes out in the one tint.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), colour);
    }
    // Set only after painting, which worked in raw pixels. An earlier ratio would have scaled the
    // drawing a second time.
    image.setDevicePixelRatio(scale);
    return cache[key] = image;
}

void SketchPadButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    const QPointF centre = area.center();
    const bool pressed = isDown();
    // A mark counts only in the bar style; the other two light up by selection alone.
    const bool lit = style_ == Style::bar ? selected_ || marked_ : selected_;
    QColor tint = lit ? inkvale::palette::accent() : kIconInk;
    if (!isEnabled()) tint.setAlphaF(0.35);

    if (style_ == Style::round) {
        const double r = kRoundDiameter / 2.0;
        // A soft shadow: a few widening rings of faint grey under the disc.
        painter.setPen(Qt::NoPen);
        // The radii run 26, 25, 24, 23. The rings overlap, so the grey is four layers deep at the
        // disc's edge and one layer at the rim.
        for (int ring = 4; ring >= 1; --ring) {
            painter.setBrush(QColor(0, 0, 0, 10));
            painter.drawEllipse(centre + QPointF(0, 1.5), r + ring, r + ring);
        }
        painter.setBrush(pressed ? QColor(255, 236, 236) : QColor(Qt::white));
        painter.drawEllipse(centre, r, r);
    } else if (style_ == Style::bar && lit) {
        // The tool in use: a disc of the accent behind the icon, inside the button itself.
        QColor wash = inkvale::palette::accent();
        wash.setAlphaF(pressed ? 0.26 : 0.16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        // The shorter side decides: a button of 72 by 56 gets a radius of 28 - 6 = 22.
        const double r = std::min(area.width(), area.height()) / 2 - 6;
        painter.drawEllipse(centre, r, r);
    } else if (pressed || (underMouse() && style_ == Style::bar)) {
        QColor wash = inkvale::palette::accent();
        wash.setAlphaF(pressed ? 0.18 : 0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        const double r = std::min(area.width(), area.height()) / 2 - 4;
        if (style_ == Style::handle) painter.drawRoundedRect(area.adjusted(8, 2, -8, -2), 10, 10);
        else painter.drawEllipse(centre, r, r);
    }

    const int side = iconSide(style_);
    const double scale = devicePixelRatioF();
    // A marked tool keeps its plain icon and only a selected one swaps it.
    const QImage image = iconImage(selected_ ? selectedIcon_ : icon_, side, scale, tint);
    painter.drawImage(QRectF(centre.x() - side / 2.0, centre.y() - side / 2.0, side, side), image);
}

// The platform reports a press that follows the last one within its double-click interval
// as a double click, after the press itself: the press was handled as any other.
void SketchPadButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // The event is not passed on, because QWidget would treat it as another press and the release
    // would then emit clicked() a second time.
    event->accept();
    emit touchDownRepeat(2);
}

void SketchPadButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // The highlight line keeps its inset as the button changes width.
    if (auto* line = findChild<QWidget*>("layer_border", Qt::FindDirectChildrenOnly)) {
        // With an inset of 10, a width of 72 leaves a line of 52, and a width under 20 leaves 0
        // rather than a negative one.
        const int inset = line->property("inset").toInt();
        const int bottom = line->property("bottom").toInt();
        line->setGeometry(inset, height() - bottom - line->height(), std::max(0, width() - 2 * inset), line->height());
    }
}

}  // namespace sketchpad
