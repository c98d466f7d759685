/*
 * Fills the component registry with the engine's physics, navigation, UI and audio component
 * types, partly through the registration functions of the physics and UI modules.
 */
#include "engine/platform/EngineComponents.h"

#include "engine/audio/AudioHighPassFilter.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioLowPassFilter.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/ui/UiComponents.h"

namespace eng {

void RegisterEngineComponents()
{
    RegisterPhysicsComponents();
    // The registered name is a string apart from the C++ type, so renaming the class leaves the
    // name as it is, and changing the string breaks files that use the old one.
    ComponentRegistry::Register<NavMeshAgent>("NavMeshAgent");
    RegisterUiComponents();
    ComponentRegistry::Register<AudioSource>("AudioSource");
    ComponentRegistry::Register<AudioListener>("AudioListener");
    ComponentRegistry::Register<AudioLowPassFilter>("AudioLowPassFilter");
    ComponentRegistry::Register<AudioHighPassFilter>("AudioHighPassFilter");
}

} // namespace eng
