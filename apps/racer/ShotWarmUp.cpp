/*
 * Switches the camera on its object off until game time reaches `from`, then switches it on and
 * disables itself.
 */
#include "ShotWarmUp.h"

#include "engine/core/World.h"
#include "engine/render/Camera.h"

namespace racer {

// Checks at once, so the camera need not wait for the first LateUpdate to be switched off.
void ShotWarmUp::OnEnable() { LateUpdate(); }

void ShotWarmUp::LateUpdate()
{
    auto* camera = GetComponent<eng::Camera>();
    if (!camera) return;
    const bool draw = world().time().time() >= from;
    if (camera->enabled() != draw) camera->SetEnabled(draw);
    if (draw) SetEnabled(false);
}

} // namespace racer
