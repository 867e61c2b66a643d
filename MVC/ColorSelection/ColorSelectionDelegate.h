#pragma once
// What the colour panel reports: a chosen colour. A delegate that answers to
// dismisController closes the panel after a preset is chosen.
#include <QColor>

class ColorSelectionDelegate {
public:
    virtual ~ColorSelectionDelegate() = default;
    virtual void didSelectWithColor(const QColor& color) = 0;
    // The optional requirement: answers true when dismisController does something.
    virtual bool respondsToDismisController() const { return false; }
    virtual void dismisController() {}
};
