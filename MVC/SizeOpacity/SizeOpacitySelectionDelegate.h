#pragma once
// What the size and opacity section reports: the size in points, the opacity (0..1) and,
// from the size and opacity picker, the stabiliser (0..1).

class SizeOpacitySelectionDelegate {
public:
    virtual ~SizeOpacitySelectionDelegate() = default;
    virtual void didSelectWithSize(double size) = 0;
    virtual void didSelectWithOpacity(double opacity) = 0;
    virtual void didSelectWithStabiliser(double stabiliser) { (void)stabiliser; }
};
