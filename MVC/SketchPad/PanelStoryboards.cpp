/*
 * Registers, under the "Main" storyboard, a factory for each panel that the drawing screen
 * instantiates by name. SketchPadVC asks for its panels with these same strings, so a name changed
 * here has to change there too. Each factory makes a new controller per call.
 */
#include "PanelStoryboards.h"

#include "BrushSelection/BrushSelectionVC.h"
#include "ColorSelection/ColorSelectionVC.h"
#include "ImageEditor/ImageEditorVC.h"
#include "ShapeSelection/ShapeSelectorController.h"
#include "SizeOpacity/SizeOpactiySelectorVC.h"
#include "TextSelection/TextSelectionController.h"
#include "ui/Window.h"

namespace inkvale {

void definePanelStoryboards() {
    Storyboard::define("Main", "BrushSelectionVC", [] { return new BrushSelectionVC; });
    Storyboard::define("Main", "SizeOpactiySelectorVC", [] { return new SizeOpactiySelectorVC; });
    Storyboard::define("Main", "ColorSelectionVC", [] { return new ColorSelectionVC; });
    Storyboard::define("Main", "ShapeSelectorController", [] { return new ShapeSelectorController; });
    Storyboard::define("Main", "TextSelectionController", [] { return new TextSelectionController; });
    Storyboard::define("Main", "ImageEditorVC", [] { return new ImageEditorVC; });
}

}  // namespace inkvale
