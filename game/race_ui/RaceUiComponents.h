#pragma once

/// Registers the race screen's component types (the screen, the camera, racer labels and
/// markers) for scene and template files under their class names.
void RegisterRaceUiComponents();
