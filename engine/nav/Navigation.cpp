#include "engine/nav/Navigation.h"

#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathQueue.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace eng {

namespace {

constexpr float kCrowdAgentRadius = 2.0f;   // sizes Detour's neighbour grid and recovery search
constexpr float kSeparationWeight = 2.0f;   // Detour's own choice; priority 99 gets all of it
constexpr int kCorridorPolygons = 256;      // what dtCrowd sizes every agent's corridor to
constexpr int kPlanPolygons = 4096;

struct FreeCrowd { void operator()(dtCrowd* crowd) const { dtFreeCrowd(crowd); } };

float Clean(float value, float low, float fallback)
{
    return std::isfinite(value) ? std::max(value, low) : fallback;
}

bool IsFinite(glm::vec3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

glm::vec3 ToVec(const float* p)
{
    return glm::vec3(p[0], p[1], p[2]);
}

dtCrowdAgentParams ParamsFor(const NavMeshAgent& agent)
{
    dtCrowdAgentParams params;
    std::memset(&params, 0, sizeof(params));
    params.radius = Clean(agent.radius, 0.01f, 1.0f);
    params.height = Clean(agent.height, 0.01f, 1.0f);
    // No acceleration: the crowd never moves its agents, each is exactly where its object is.
    params.maxAcceleration = 0.0f;
    params.maxSpeed = Clean(agent.speed, 0.0f, 0.0f);
    // Separation reaches only agents whose discs overlap this one: cars racing side by side
    // keep their lines, cars on top of each other steer apart.
    params.collisionQueryRange = 2.0f * params.radius;
    params.pathOptimizationRange = 30.0f * params.radius;
    const float yield = static_cast<float>(std::clamp(agent.avoidancePriority, 0, 99)) / 99.0f;
    params.separationWeight = kSeparationWeight * yield;
    // No turn anticipation (the velocity aims at the next corner) and no obstacle avoidance:
    // that samples velocities up to `speed` against the crowd's own simulated velocities,
    // which for agents carried by cars say nothing about where the cars go.
    int flags = DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    if (yield > 0.0f) flags |= DT_CROWD_SEPARATION;
    params.updateFlags = static_cast<unsigned char>(flags);
    params.obstacleAvoidanceType = 0;
    params.queryFilterType = 0;
    params.userData = nullptr;
    return params;
}

} // namespace

struct Navigation::Crowd {
    std::unique_ptr<dtCrowd, FreeCrowd> detour;
    std::vector<dtPolyRef> plan = std::vector<dtPolyRef>(kPlanPolygons);
    std::vector<dtPolyRef> cut;   // a corridor's remainder while it is rebuilt

    const dtQueryFilter* filter() const { return detour->getFilter(0); }
};

Navigation::Navigation(World& world) : home(&world) {}

Navigation::~Navigation()
{
    for (const Handle<NavMeshAgent>& handle : agents) {
        if (NavMeshAgent* agent = handle.Get()) {
            agent->seat.Drop();
            agent->seat.service = nullptr;
        }
    }
}

Status Navigation::SetMesh(NavMesh mesh)
{
    Clear();
    auto next = std::make_unique<NavMesh>(std::move(mesh));
    auto state = std::make_unique<Crowd>();
    state->detour.reset(dtAllocCrowd());
    if (!state->detour || !state->detour->init(kMaxAgents, kCrowdAgentRadius, next->detourMesh())) {
        return Error{Error::Kind::Invalid, {}, 0, "navigation: out of memory for the crowd"};
    }
    active = std::move(next);
    crowd = std::move(state);
    warnedFull = false;
    for (const Handle<NavMeshAgent>& handle : agents) {
        if (NavMeshAgent* agent = handle.Get()) Seat(*agent);
    }
    return {};
}

void Navigation::Clear()
{
    for (const Handle<NavMeshAgent>& handle : agents) {
        if (NavMeshAgent* agent = handle.Get()) agent->seat.Drop();
    }
    crowd.reset();
    active.reset();
}

void Navigation::SceneUnloading(Scene&)
{
    Clear();
}

void Navigation::BeginFrame()
{
    if (!crowd) return;
    for (const Handle<NavMeshAgent>& handle : agents) {
        if (NavMeshAgent* agent = handle.Get()) Seat(*agent);
    }
    crowd->detour->update(home->time().deltaTime(), nullptr);
    for (const Handle<NavMeshAgent>& handle : agents) {
        if (NavMeshAgent* agent = handle.Get()) Publish(*agent);
    }
}

void Navigation::Register(NavMeshAgent& agent)
{
    if (agent.seat.service == this) return;
    agent.seat.Drop();
    agent.seat.service = this;
    agents.push_back(Handle<NavMeshAgent>(&agent));
    if (crowd) Seat(agent);
}

void Navigation::Unregister(NavMeshAgent& agent)
{
    if (crowd && agent.seat.crowdSlot >= 0) crowd->detour->removeAgent(agent.seat.crowdSlot);
    agent.seat.Drop();
    agent.seat.service = nullptr;
    std::erase_if(agents, [&](const Handle<NavMeshAgent>& h) { return h.Get() == &agent || !h; });
}

bool Navigation::SetDestination(NavMeshAgent& agent, glm::vec3 point)
{
    NavMeshAgent::Seat& seat = agent.seat;
    if (!crowd || !IsFinite(point)) {
        Forget(agent);
        return false;
    }
    // Games often repeat the same destination every frame; the corridor already leads there.
    const bool sameGoal = seat.hasPath && seat.goal == point;
    if (!sameGoal) seat.hasPath = seat.hasDestination = false;   // no re-plan toward the old goal
    Seat(agent);
    if (!seat.onMesh || seat.crowdSlot < 0) {
        Forget(agent);
        return false;
    }
    if (sameGoal && seat.hasPath) return true;
    seat.goal = point;
    if (!Plan(agent)) {
        Forget(agent);
        return false;
    }
    return true;
}

void Navigation::ResetPath(NavMeshAgent& agent)
{
    Forget(agent);
}

glm::vec3 Navigation::PlacementExtents(const NavMeshAgent& agent) const
{
    const NavMeshSettings& built = active->settings();
    // The mesh stops agentRadius short of every edge (to within a cell), so an object anywhere
    // on the road is that close to it.
    const float horizontal = std::max(Clean(agent.radius, 0.01f, 1.0f), built.agentRadius) + built.cellSize;
    const float vertical = Clean(agent.height, 0.01f, 1.0f) + built.cellHeight;
    return glm::vec3(horizontal, vertical, horizontal);
}

// Puts the crowd agent where the object is. While the object stays in the polygon it stood in
// last time, the corridor is kept (cut to start there); once it enters another polygon (moving
// on, changing lanes, spinning round, respawning) the path is planned again from there, which
// on track-sized polygons happens a few times a second per agent. Detour's own slide
// (movePosition) suits agents that follow their corridor; a car only roughly does, and
// carrying the old corridor along sideways or far leaves back-steps and bends in it.
void Navigation::Seat(NavMeshAgent& agent)
{
    NavMeshAgent::Seat& seat = agent.seat;
    dtCrowd& detour = *crowd->detour;
    dtNavMeshQuery* query = active->detourQuery();
    const glm::vec3 position = agent.transform().position();
    const glm::vec3 reach = PlacementExtents(agent);
    const float center[3] = {position.x, position.y, position.z};
    const float extents[3] = {reach.x, reach.y, reach.z};
    dtPolyRef ref = 0;
    float nearest[3] = {0.0f, 0.0f, 0.0f};
    if (seat.hasLookup && seat.lookedUpAt == position && seat.lookedUpReach == reach) {
        ref = static_cast<dtPolyRef>(seat.lookedUpPolygon);
        dtVcopy(nearest, &seat.lookedUpNearest.x);
    } else if (IsFinite(position)) {
        if (dtStatusFailed(query->findNearestPoly(center, extents, crowd->filter(), &ref, nearest))) ref = 0;
        // The mesh and the filter stay while the crowd lives, so the same spot gets the same answer.
        seat.hasLookup = true;
        seat.lookedUpAt = position;
        seat.lookedUpReach = reach;
        seat.lookedUpPolygon = ref;
        seat.lookedUpNearest = ToVec(nearest);
    }
    if (ref == 0) {
        if (seat.crowdSlot >= 0) detour.removeAgent(seat.crowdSlot);
        seat.crowdSlot = -1;
        seat.onMesh = false;
        seat.hasPath = false;
        seat.velocity = glm::vec3(0.0f);
        seat.remaining = 0.0f;
        return;
    }
    const bool samePolygon = seat.onMesh && seat.polygon == ref;
    seat.onMesh = true;
    seat.polygon = ref;
    seat.position = ToVec(nearest);
    const dtCrowdAgentParams params = ParamsFor(agent);
    if (seat.crowdSlot < 0) {
        seat.crowdSlot = detour.addAgent(nearest, &params);
        seat.hasPath = false;
        if (seat.crowdSlot < 0) {
            if (!warnedFull) {
                log::Warning("Navigation: more than {} agents at once; \"{}\" gets no path", kMaxAgents,
                             agent.object().name());
                warnedFull = true;
            }
            seat.velocity = glm::vec3(0.0f);
            return;
        }
        if (seat.hasDestination && !Plan(agent)) Forget(agent);
        return;
    }

    detour.updateAgentParameters(seat.crowdSlot, &params);
    dtCrowdAgent& crowdAgent = *detour.getEditableAgent(seat.crowdSlot);
    dtVcopy(crowdAgent.npos, nearest);
    dtPathCorridor& corridor = crowdAgent.corridor;
    const dtPolyRef* path = corridor.getPath();
    const dtPolyRef* pathEnd = path + corridor.getPathCount();
    // The crowd may have nudged its agent into a neighbour while separating overlaps.
    const dtPolyRef* lookEnd = std::min(pathEnd, path + 3);
    const dtPolyRef* found = std::find(path, lookEnd, ref);
    if (seat.hasPath && samePolygon && found != lookEnd) {
        std::vector<dtPolyRef>& rest = crowd->cut;
        rest.assign(found, pathEnd);
        float target[3];
        dtVcopy(target, corridor.getTarget());
        corridor.reset(ref, nearest);
        corridor.setCorridor(target, rest.data(), static_cast<int>(rest.size()));
        return;
    }
    corridor.reset(ref, nearest);
    if (seat.hasPath && !Plan(agent)) Forget(agent);
}

// A full search from the seated position; the found polygons become the crowd agent's
// corridor directly, so the crowd steers along them from its next update without planning the
// same path again. A path longer than a crowd corridor holds is cut; the next re-plan cuts it
// afresh, and the crowd extends a cut corridor that runs short.
bool Navigation::Plan(NavMeshAgent& agent)
{
    NavMeshAgent::Seat& seat = agent.seat;
    dtCrowdAgent* crowdAgent = crowd->detour->getEditableAgent(seat.crowdSlot);
    dtNavMeshQuery* query = active->detourQuery();
    const glm::vec3 reach = 2.0f * PlacementExtents(agent);
    const float goal[3] = {seat.goal.x, seat.goal.y, seat.goal.z};
    const float extents[3] = {reach.x, reach.y, reach.z};
    dtPolyRef endRef = 0;
    float end[3] = {0.0f, 0.0f, 0.0f};
    if (dtStatusFailed(query->findNearestPoly(goal, extents, crowd->filter(), &endRef, end)) || endRef == 0) return false;

    std::vector<dtPolyRef>& polys = crowd->plan;
    int count = 0;
    const dtStatus status = active->FindPolygonPath(crowdAgent->corridor.getFirstPoly(), endRef,
                                                    crowdAgent->corridor.getPos(), end, crowd->filter(), polys.data(),
                                                    &count, static_cast<int>(polys.size()));
    if (dtStatusFailed(status) || count == 0 || polys[static_cast<std::size_t>(count - 1)] != endRef) return false;

    float corridorEnd[3];
    dtVcopy(corridorEnd, end);
    if (count >= kCorridorPolygons) {
        count = kCorridorPolygons - 1;
        if (dtStatusFailed(query->closestPointOnPoly(polys[static_cast<std::size_t>(count - 1)], end, corridorEnd,
                                                     nullptr))) {
            return false;
        }
    }
    crowdAgent->corridor.setCorridor(corridorEnd, polys.data(), count);
    crowdAgent->boundary.reset();
    crowdAgent->partial = false;
    crowdAgent->targetRef = endRef;
    dtVcopy(crowdAgent->targetPos, end);
    crowdAgent->targetPathqRef = DT_PATHQ_INVALID;
    crowdAgent->targetReplan = false;
    crowdAgent->targetReplanTime = 0.0f;
    crowdAgent->targetState = DT_CROWDAGENT_TARGET_VALID;
    seat.target = ToVec(end);
    seat.hasPath = true;
    seat.hasDestination = true;
    return true;
}

void Navigation::Forget(NavMeshAgent& agent)
{
    NavMeshAgent::Seat& seat = agent.seat;
    seat.hasPath = false;
    seat.hasDestination = false;
    seat.velocity = glm::vec3(0.0f);
    seat.remaining = 0.0f;
    if (crowd && seat.crowdSlot >= 0) {
        crowd->detour->resetMoveTarget(seat.crowdSlot);
        dtCrowdAgent* crowdAgent = crowd->detour->getEditableAgent(seat.crowdSlot);
        crowdAgent->corridor.reset(crowdAgent->corridor.getFirstPoly(), crowdAgent->corridor.getPos());
    }
}

void Navigation::Publish(NavMeshAgent& agent)
{
    NavMeshAgent::Seat& seat = agent.seat;
    if (seat.crowdSlot < 0 || !seat.onMesh || !seat.hasPath) {
        seat.velocity = glm::vec3(0.0f);
        seat.remaining = 0.0f;
        return;
    }
    const dtCrowdAgent* crowdAgent = crowd->detour->getAgent(seat.crowdSlot);
    if (crowdAgent->state != DT_CROWDAGENT_STATE_WALKING || crowdAgent->targetState == DT_CROWDAGENT_TARGET_NONE ||
        crowdAgent->targetState == DT_CROWDAGENT_TARGET_FAILED) {
        Forget(agent);   // the crowd lost the path (its target left the mesh)
        return;
    }
    seat.velocity = ToVec(crowdAgent->dvel);
    seat.steering = crowdAgent->ncorners > 0 ? ToVec(crowdAgent->cornerVerts) : seat.position;

    float length = 0.0f;
    glm::vec3 from = seat.position;
    for (int i = 0; i < crowdAgent->ncorners; ++i) {
        const glm::vec3 corner = ToVec(&crowdAgent->cornerVerts[i * 3]);
        length += glm::distance(from, corner);
        from = corner;
    }
    const int last = crowdAgent->ncorners - 1;
    const bool endInSight = crowdAgent->ncorners == 0 ||
                            ((crowdAgent->cornerFlags[last] & DT_STRAIGHTPATH_END) &&
                             crowdAgent->corridor.getLastPoly() == crowdAgent->targetRef);
    seat.remaining = endInSight ? length : std::numeric_limits<float>::infinity();
}

} // namespace eng
