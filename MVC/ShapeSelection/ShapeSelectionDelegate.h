#pragma once
// What the shape panel reports: the overlay mode picked (line or rectangle).
#include "VectorDrawView.h"

class ShapeSelectionDelegate {
public:
    virtual ~ShapeSelectionDelegate() = default;
    virtual void didSelect(VectorDrawView::DrawMode drawMode) = 0;
};
