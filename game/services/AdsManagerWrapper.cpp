#include "game/services/AdsManagerWrapper.h"

AdsManagerWrapper* AdsManagerWrapper::Instance = nullptr;

void AdsManagerWrapper::OnCreate()
{
    if (!Instance) Instance = this;
}

void AdsManagerWrapper::OnDestroy()
{
    if (Instance == this) Instance = nullptr;
}
