#pragma once
// The size and opacity picker's root view: the size and opacity section with its stabiliser row.
#include "SizeOpacitySection.h"
#include "ui/View.h"

class SizeOpactiySelView : public inkvale::View, public SizeOpacityOutlets {
    Q_OBJECT
public:
    using View::View;
    void setup() override;

    void setDelegate(SizeOpacitySelectionDelegate* delegate) { section->delegate = delegate; }

    // Logs "Size: " and the size, then shows it on the size fader (size ÷ 100) and runs the
    // size-changed handling, which reports it back.
    void setSize(double size);
};
