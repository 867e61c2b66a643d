#pragma once

namespace inkvale {

// The drawing screen's panels, each under its own class name in the "Main" storyboard, where
// the screen instantiates them by name.
void definePanelStoryboards();

}  // namespace inkvale
