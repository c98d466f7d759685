#include "engine/platform/EngineComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/ui/UiComponents.h"

namespace eng {

void RegisterEngineComponents()
{
    RegisterPhysicsComponents();
    ComponentRegistry::Register<NavMeshAgent>("NavMeshAgent");
    RegisterUiComponents();
}

} // namespace eng
