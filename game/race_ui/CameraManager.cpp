#include "game/race_ui/CameraManager.h"

CameraManager* CameraManager::instance = nullptr;

void CameraManager::OnCreate() { instance = this; }

void CameraManager::OnDestroy()
{
    if (instance == this) instance = nullptr;
}
