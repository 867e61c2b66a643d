#pragma once
// The brush bar's two state buttons: the current colour as a swatch ("Colour #RRGGBB": a click
// chooses another colour) and the current size as a dot that grows with it, drawn at the
// brush's opacity (a click opens the size and opacity panel). Neither is a tool: they show
// what the current tool paints with.
#include <QAbstractButton>
#include <QColor>

namespace sketchpad {

class ColourSwatch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 28;  // the swatch's square, in points
    static constexpr double kCornerRadius = 8;

    explicit ColourSwatch(QWidget* parent = nullptr);
    QColor colour() const { return colour_; }
    // Shows `colour` (its alpha is not shown) and names the swatch after it.
    void setColour(const QColor& colour);
    QSize sizeHint() const override { return {56, 56}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_{Qt::black};
};

class SizeDot : public QAbstractButton {
    Q_OBJECT
public:
    // The dot's diameter for size 1 and for size 100 (points); it grows with the square root
    // of the size in between, so small sizes stay told apart.
    static constexpr double kMinDiameter = 3, kMaxDiameter = 34;

    explicit SizeDot(QWidget* parent = nullptr);
    // Shows the size (points), the opacity (0…1) and the colour; an eraser shows a ring.
    void setState(double size, double opacity, const QColor& colour, bool eraser);
    double diameter() const;
    double size() const { return size_; }
    QSize sizeHint() const override { return {56, 56}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_ = 5, opacity_ = 1;
    QColor colour_{Qt::black};
    bool eraser_ = false;
};

}  // namespace sketchpad

#include <QCursor>

namespace sketchpad {

// Below this many points on screen the brush's outline gives way to a crosshair.
inline constexpr double kCrosshairBelow = 4;
// The largest outline the pointer shows (points); a larger brush shows this much of it.
inline constexpr double kLargestOutline = 256;

// The pointer over the paper: the brush's outline, `diameter` points across on screen (a dark
// ring beside a light one, so it shows on any colour), drawn for a screen of `scale` device
// pixels per point; a crosshair when the brush is smaller than kCrosshairBelow.
QCursor brushOutlineCursor(double diameter, double scale);
// The armed eyedropper's pointer: its tip is the point it picks.
QCursor eyedropperCursor(double scale);

}  // namespace sketchpad
