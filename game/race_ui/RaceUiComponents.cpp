/*
 * Ties the component classes of the race screen to the strings that stand for them in the engine's
 * component registry. One function makes the entries one after another; it keeps no state of its
 * own and returns nothing. The list covers the screen itself, the racer markers, the cameras and
 * the input controls.
 */
#include "game/race_ui/RaceUiComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/race_ui/CameraDragArea.h"
#include "game/race_ui/CameraManager.h"
#include "game/race_ui/ChildCameraPosition.h"
#include "game/race_ui/DRV_Camera.h"
#include "game/race_ui/DRV_CinematicCamera.h"
#include "game/race_ui/DRV_FixedCamera.h"
#include "game/race_ui/DRV_HoodCamera.h"
#include "game/race_ui/DRV_InputDevices.h"
#include "game/race_ui/DRV_MobileButtons.h"
#include "game/race_ui/DRV_UIController.h"
#include "game/race_ui/DRV_UIDashboardButton.h"
#include "game/race_ui/DRV_UIJoystick.h"
#include "game/race_ui/DRV_UISteeringWheelController.h"
#include "game/race_ui/DRV_WheelCamera.h"
#include "game/race_ui/GridCameraSweep.h"
#include "game/race_ui/InputManager.h"
#include "game/race_ui/MinimapFollowTarget.h"
#include "game/race_ui/MobileControlManager.h"
#include "game/race_ui/PlayerCamera.h"
#include "game/race_ui/RaceUI.h"
#include "game/race_ui/RacerName.h"
#include "game/race_ui/RacerPointer.h"
#include "game/race_ui/UIButton.h"

// Has to run before anything looks one of these types up by name, since the entries exist only
// once it has been called.
void RegisterRaceUiComponents()
{
    // The class and the string are separate arguments that the compiler does not compare. Renaming
    // the class alone leaves "RaceUI" as the key, while changing the string cuts off files that
    // still use the old one.
    eng::ComponentRegistry::Register<RaceUI>("RaceUI");
    eng::ComponentRegistry::Register<CameraManager>("CameraManager");
    eng::ComponentRegistry::Register<RacerName>("RacerName");
    eng::ComponentRegistry::Register<RacerPointer>("RacerPointer");
    // The prefix is part of the key, so the string has to carry it too.
    eng::ComponentRegistry::Register<DRV_Camera>("DRV_Camera");
    eng::ComponentRegistry::Register<DRV_HoodCamera>("DRV_HoodCamera");
    eng::ComponentRegistry::Register<DRV_WheelCamera>("DRV_WheelCamera");
    eng::ComponentRegistry::Register<DRV_FixedCamera>("DRV_FixedCamera");
    eng::ComponentRegistry::Register<DRV_CinematicCamera>("DRV_CinematicCamera");
    eng::ComponentRegistry::Register<PlayerCamera>("PlayerCamera");
    eng::ComponentRegistry::Register<ChildCameraPosition>("ChildCameraPosition");
    eng::ComponentRegistry::Register<MinimapFollowTarget>("MinimapFollowTarget");
    eng::ComponentRegistry::Register<GridCameraSweep>("GridCameraSweep");
    eng::ComponentRegistry::Register<CameraDragArea>("CameraDragArea");
    eng::ComponentRegistry::Register<DRV_InputDevices>("DRV_InputDevices");
    eng::ComponentRegistry::Register<DRV_MobileButtons>("DRV_MobileButtons");
    eng::ComponentRegistry::Register<DRV_UIController>("DRV_UIController");
    eng::ComponentRegistry::Register<DRV_UIDashboardButton>("DRV_UIDashboardButton");
    eng::ComponentRegistry::Register<DRV_UIJoystick>("DRV_UIJoystick");
    eng::ComponentRegistry::Register<DRV_UISteeringWheelController>("DRV_UISteeringWheelController");
    eng::ComponentRegistry::Register<InputManager>("InputManager");
    eng::ComponentRegistry::Register<MobileControlManager>("MobileControlManager");
    // A further component needs its header included above and a line of its own here.
    eng::ComponentRegistry::Register<UIButton>("UIButton");
}
