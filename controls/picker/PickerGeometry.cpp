/*
 * Works out where items sit, which one a resting scroll belongs to and how a cell is turned. The
 * inset, the centred offset and the snap test share one model of the row, so a change to one needs
 * a matching change in the others. The cylinder functions turn a distance from the middle into an
 * angle and then a matrix.
 */
#include "PickerGeometry.h"

#include <cmath>
#include <numbers>

namespace inkvale {

QMarginsF pickerSectionInset(QSizeF bounds, QSizeF firstItem, QSizeF lastItem, bool horizontal)
{
    if (horizontal)
        return QMarginsF((bounds.width() - firstItem.width() / 2) / 2, 0, (bounds.width() - lastItem.width() / 2) / 2,
                         0);
    return QMarginsF(0, (bounds.height() - firstItem.height() / 2) / 2, 0,
                     (bounds.height() - lastItem.height() / 2) / 2);
}

// A 300 long view with 100 long items spaced 10 starts at 150 - 25 = 125, equal to the leading
// inset. Item 2 starts at 345, and its offset is 345 - 100 = 245.
double pickerCenteredOffset(double length, const std::vector<double>& itemLengths, double spacing, int index)
{
    if (itemLengths.empty() || index < 0 || index >= int(itemLengths.size()))
        return 0;
    double start = length / 2 - itemLengths.front() / 4;
    for (int j = 0; j < index; ++j)
        start += itemLengths[size_t(j)] + spacing;
    return start - (length / 2 - itemLengths[size_t(index)] / 2);
}

std::optional<int> pickerSnapIndex(double offset, const std::vector<double>& centeredOffsets,
                                   const std::vector<double>& itemLengths)
{
    for (size_t i = 0; i < centeredOffsets.size() && i < itemLengths.size(); ++i) {
        if (offset < centeredOffsets[i] + itemLengths[i] / 2)
            return int(i);
    }
    return std::nullopt;
}

double cylinderAngle(double c, double radius, double maxAngle)
{
    return (c / radius) * (maxAngle / (std::numbers::pi / 2));
}

bool cylinderCellVisible(double angle, double maxAngle) { return std::abs(angle) < maxAngle; }

// The steps act on a point in reverse order: out by the radius, rotate, then back. With c = 75,
// radius 150 and angle 0.5 the cell ends about 72 from the middle and 18 behind the front.
QMatrix4x4 cylinderTransform(double c, double radius, double angle, bool horizontal)
{
    const float degrees = float(angle * 180 / std::numbers::pi);
    QMatrix4x4 m;
    if (horizontal) {
        m.translate(float(-c), 0, float(-radius));
        m.rotate(degrees, 0, 1, 0);
    } else {
        m.translate(0, float(-c), float(-radius));
        m.rotate(-degrees, 1, 0, 0);
    }
    m.translate(0, 0, float(radius));
    return m;
}

QMatrix4x4 perspectiveTransform(double depth)
{
    QMatrix4x4 m;
    if (depth > 0)
        m(3, 2) = float(-1 / depth);
    return m;
}

} // namespace inkvale
