#pragma once
// What the brush picker reports: a picked brush (the shared choice object), and the size
// and opacity of its section. A delegate that answers to dismisController closes the
// picker after a pick.
#include "Models/BrushCatalog.h"
#include "SizeOpacitySelectionDelegate.h"

#include <memory>

class BrushSelectionDelegate : public SizeOpacitySelectionDelegate {
public:
    virtual void didSelectWithBrush(std::shared_ptr<BrushSelectedModel> brush) = 0;
    // The optional requirement: answers true when dismisController does something.
    virtual bool respondsToDismisController() const { return false; }
    virtual void dismisController() {}
};
