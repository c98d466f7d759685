#include "game/race_ui/RaceUiComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/race_ui/CameraManager.h"
#include "game/race_ui/DRV_InputDevices.h"
#include "game/race_ui/DRV_MobileButtons.h"
#include "game/race_ui/DRV_UIController.h"
#include "game/race_ui/DRV_UIDashboardButton.h"
#include "game/race_ui/DRV_UIJoystick.h"
#include "game/race_ui/DRV_UISteeringWheelController.h"
#include "game/race_ui/InputManager.h"
#include "game/race_ui/MobileControlManager.h"
#include "game/race_ui/RaceUI.h"
#include "game/race_ui/RacerName.h"
#include "game/race_ui/RacerPointer.h"
#include "game/race_ui/UIButton.h"

void RegisterRaceUiComponents()
{
    eng::ComponentRegistry::Register<RaceUI>("RaceUI");
    eng::ComponentRegistry::Register<CameraManager>("CameraManager");
    eng::ComponentRegistry::Register<RacerName>("RacerName");
    eng::ComponentRegistry::Register<RacerPointer>("RacerPointer");
    eng::ComponentRegistry::Register<DRV_InputDevices>("DRV_InputDevices");
    eng::ComponentRegistry::Register<DRV_MobileButtons>("DRV_MobileButtons");
    eng::ComponentRegistry::Register<DRV_UIController>("DRV_UIController");
    eng::ComponentRegistry::Register<DRV_UIDashboardButton>("DRV_UIDashboardButton");
    eng::ComponentRegistry::Register<DRV_UIJoystick>("DRV_UIJoystick");
    eng::ComponentRegistry::Register<DRV_UISteeringWheelController>("DRV_UISteeringWheelController");
    eng::ComponentRegistry::Register<InputManager>("InputManager");
    eng::ComponentRegistry::Register<MobileControlManager>("MobileControlManager");
    eng::ComponentRegistry::Register<UIButton>("UIButton");
}
