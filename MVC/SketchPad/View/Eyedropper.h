#pragma once
// The eyedropper's parts: the colour of the drawing as seen at a point, and the ring that
// shows it beside the finger while a pick is held.
#include "Image.h"

#include <QColor>
#include <QPointF>
#include <QWidget>

#include <optional>

namespace sketchpad {

// The colour a person sees at a canvas point (view points) of a canvas snapshot: the
// drawing over paper white, opaque. Nothing outside the picture.
std::optional<QColor> seenColour(const Image& snapshot, QPointF canvasPoint);

// A round swatch of the colour under the finger, with a white rim, drawn beside the point
// so the finger does not hide it. It ignores the pointer.
class EyedropperRing : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDiameter = 64;
    static constexpr int kDistance = 76;  // from the point to the ring's centre

    explicit EyedropperRing(QWidget* parent);
    // Shows the colour beside the point (parent coordinates); above it, or below near the top.
    void showAt(QPointF point, const QColor& colour);
    QColor colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_ = Qt::white;
};

}  // namespace sketchpad
