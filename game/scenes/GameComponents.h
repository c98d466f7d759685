#pragma once

/// Registers every component type a scene or template file may name: the engine's and each game
/// folder's. The first call registers them; later calls, from any thread, return at once, so
/// worlds started side by side never write the type table together.
void RegisterGameComponents();
