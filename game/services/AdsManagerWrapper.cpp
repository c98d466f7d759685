/*
 * Holds the shared Instance slot: the first component created takes it, and only that holder
 * empties it.
 */
#include "game/services/AdsManagerWrapper.h"


void AdsManagerWrapper::OnCreate()
{
    if (!Instance) Instance = this;
}

void AdsManagerWrapper::OnDestroy()
{
    if (Instance == this) Instance = nullptr;
}
