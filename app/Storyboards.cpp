#include "AppDelegate.h"
#include "SplashViewController.h"
#include "BrushSelection/BrushSelectionVC.h"
#include "ColorSelection/ColorSelectionVC.h"
#include "ImageEditor/ImageEditorVC.h"
#include "ShapeSelection/ShapeSelectorController.h"
#include "SizeOpacity/SizeOpactiySelectorVC.h"
#include "SketchPad/SketchPadVC.h"
#include "TextSelection/TextSelectionController.h"

namespace inkvale {

void defineStoryboards() {
    Storyboard::define("LaunchScreen", "Splash", [] { return new SplashViewController; });
    Storyboard::define("Main", "BaseNavigationController", [] { return new BaseNavigationController; });
    // The drawing screen's panels, each under its own class name.
    Storyboard::define("Main", "BrushSelectionVC", [] { return new BrushSelectionVC; });
    Storyboard::define("Main", "SizeOpactiySelectorVC", [] { return new SizeOpactiySelectorVC; });
    Storyboard::define("Main", "ColorSelectionVC", [] { return new ColorSelectionVC; });
    Storyboard::define("Main", "ShapeSelectorController", [] { return new ShapeSelectorController; });
    Storyboard::define("Main", "TextSelectionController", [] { return new TextSelectionController; });
    Storyboard::define("Main", "ImageEditorVC", [] { return new ImageEditorVC; });
}

}  // namespace inkvale
