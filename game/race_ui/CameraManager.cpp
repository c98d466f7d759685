#include "game/race_ui/CameraManager.h"


void CameraManager::OnCreate() { instance = this; }

void CameraManager::OnDestroy()
{
    if (instance == this) instance = nullptr;
}
