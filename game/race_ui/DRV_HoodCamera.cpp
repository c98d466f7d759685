/*
 * Saves the point's local pose on creation, so FixShake restores it relative to its parent,
 * wherever that has moved.
 */
#include "game/race_ui/DRV_HoodCamera.h"

#include "engine/core/Object.h"
#include "engine/core/Transform.h"

void DRV_HoodCamera::OnCreate()
{
    authoredPosition = transform().localPosition();
    authoredRotation = transform().localRotation();
}

void DRV_HoodCamera::FixShake()
{
    transform().SetLocalPosition(authoredPosition);
    transform().SetLocalRotation(authoredRotation);
}
