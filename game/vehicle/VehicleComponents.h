#pragma once

// Registers the vehicle components under their class names for scene and template files.
// Call once at start-up, with eng::RegisterEngineComponents(), before loading any vehicle template.
void RegisterVehicleComponents();
