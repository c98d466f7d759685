/*
 * Needs the Ui service added beforehand; without it, no focus-loss pause object is created.
 */
#include "game/scenes/RacePresentation.h"

#include "engine/core/World.h"
#include "engine/ui/Ui.h"
#include "game/scenes/PauseOnFocusLoss.h"

void AddRacePresentation(eng::World& world)
{
    if (!world.GetSubsystem<eng::Ui>()) return;
    world.CreateObject("PauseOnFocusLoss").AddComponent<PauseOnFocusLoss>();
}
