/*
 * Ties a path agent to the world's Navigation service: enabling registers it, which sets
 * seat.service, and destination requests go through that pointer until disabling clears it.
 */
#include "engine/nav/NavMeshAgent.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/Navigation.h"

namespace eng {

namespace {

Navigation* NavigationOf(World& world)
{
    return world.GetSubsystem<Navigation>();
}

} // namespace

bool NavMeshAgent::SetDestination(glm::vec3 point)
{
    // Null before enabling and after disabling; the point is then not remembered for later.
    return seat.service ? seat.service->SetDestination(*this, point) : false;
}

void NavMeshAgent::ResetPath()
{
    if (seat.service) seat.service->ResetPath(*this);
}

void NavMeshAgent::Describe(FieldVisitor& visitor)
{
    Field(visitor, "radius", radius, Limits{0.01, 100});
    Field(visitor, "height", height, Limits{0.01, 100});
    Field(visitor, "speed", speed, Limits{0, 1000});
    Field(visitor, "angularSpeed", angularSpeed, Limits{0, 1e5});
    Field(visitor, "acceleration", acceleration, Limits{0, 1e5});
    // No limits here: the service clamps it to 0..99, so 150 separates like 99.
    Field(visitor, "avoidancePriority", avoidancePriority);
}

void NavMeshAgent::OnEnable()
{
    if (Navigation* navigation = NavigationOf(world())) {
        navigation->Register(*this);
    } else {
        log::Warning("NavMeshAgent on \"{}\": the world has no Navigation service; the agent stays off the mesh",
                     object().name());
    }
}

void NavMeshAgent::OnDisable()
{
    // Already null if the service was destroyed first, as its destructor clears each registered
    // agent's pointer.
    if (seat.service) seat.service->Unregister(*this);
}

} // namespace eng
