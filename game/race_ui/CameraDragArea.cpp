/*
 * Passes each drag on to the player camera, searching the scene for one while none is set.
 */
#include "game/race_ui/CameraDragArea.h"

#include "engine/core/World.h"
#include "game/race_ui/DRV_Camera.h"

void CameraDragArea::OnDrag(const eng::PointerEvent& data)
{
    if (!playerCamera) playerCamera = world().FindObjectOfType<DRV_Camera>();
    if (DRV_Camera* camera = playerCamera.Get()) camera->OnDrag(data);
}
