#include "game/race_ui/CameraManager.h"

void CameraManager::OnCreate()
{
    instance = this;
    current = this;
}

void CameraManager::OnDestroy()
{
    if (instance == this) instance = nullptr;
    if (current == this) current = nullptr;
}
