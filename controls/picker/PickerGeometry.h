#pragma once
// The collection picker's arithmetic: section insets, the offset that centres an
// item, the item a released scroll snaps to, and the cylinder the items sit on.

#include <QMarginsF>
#include <QMatrix4x4>
#include <QSizeF>

#include <optional>
#include <vector>

namespace inkvale {

// Insets that let the first and the last item reach the middle of a view of `bounds`.
QMarginsF pickerSectionInset(QSizeF bounds, QSizeF firstItem, QSizeF lastItem, bool horizontal);

// The content offset along the axis that puts item `index`'s centre in the middle of
// a view `length` long; `itemLengths` are the item lengths along the axis.
double pickerCenteredOffset(double length, const std::vector<double>& itemLengths, double spacing, int index);

// The first item whose centred offset plus half its length lies beyond `offset`.
std::optional<int> pickerSnapIndex(double offset, const std::vector<double>& centeredOffsets,
                                   const std::vector<double>& itemLengths);

// Angle of a cell whose centre is `c` from the middle on a cylinder of radius `radius`.
double cylinderAngle(double c, double radius, double maxAngle);
bool cylinderCellVisible(double angle, double maxAngle);
// The cell's 3D transform (about its centre) that puts it on the cylinder.
QMatrix4x4 cylinderTransform(double c, double radius, double angle, bool horizontal);
// The perspective applied to all cells: m34 = -1/depth, none for depth <= 0.
QMatrix4x4 perspectiveTransform(double depth);

} // namespace inkvale
