#pragma once

namespace eng {
class World;
}

/// What a track scene adds of its own for a world that shows the race (one with the eng::Ui
/// service): the pause when the game loses focus. Nothing in other worlds.
void AddRacePresentation(eng::World& world);
