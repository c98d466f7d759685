/*
 * Forwards whatever the chase sphere touches to its driver, provided the handle still resolves.
 */
#include "game/ai/DRV_AIDetector.h"

#include "engine/physics/Contacts.h"

void DRV_AIDetector::OnTriggerEnter(const eng::TriggerContact& contact)
{
    if (DRV_AICarController* waypointDriver = driver.Get()) waypointDriver->DetectorEntered(contact.other);
}
