#include "game/race_ui/RaceUiComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/race_ui/CameraManager.h"
#include "game/race_ui/RaceUI.h"
#include "game/race_ui/RacerName.h"
#include "game/race_ui/RacerPointer.h"

void RegisterRaceUiComponents()
{
    eng::ComponentRegistry::Register<RaceUI>("RaceUI");
    eng::ComponentRegistry::Register<CameraManager>("CameraManager");
    eng::ComponentRegistry::Register<RacerName>("RacerName");
    eng::ComponentRegistry::Register<RacerPointer>("RacerPointer");
}
