#pragma once

/// Registers the game's sound component types for scene and template files under their class names.
void RegisterAudioComponents();
