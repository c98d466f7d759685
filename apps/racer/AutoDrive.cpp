/*
 * Retries the handover each frame and disables itself once it succeeds.
 */
#include "AutoDrive.h"

#include "game/scenes/RacerTemplates.h"

namespace racer {

void AutoDrive::Update()
{
    if (HandPlayerToComputer(world())) SetEnabled(false);
}

} // namespace racer
