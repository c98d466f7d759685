#include "engine/nav/Navigation.h"

#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>
#include <DetourProximityGrid.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng {

namespace {

constexpr float kCrowdAgentRadius = 2.0f;   // sizes the neighbour grid and where a new agent may stand
constexpr float kSeparationWeight = 2.0f;   // Detour's own choice; priority 99 gets all of it
constexpr int kCorridorPolygons = 256;      // every agent's corridor holds this many polygons
constexpr int kPlanPolygons = 4096;
constexpr int kMaxNeighbours = 6;           // the nearest others an agent separates from
constexpr int kMaxCorners = 4;              // corners of the corridor looked ahead to
constexpr float kTopologyInterval = 0.5f;   // s between two re-searches of one agent's corridor start
constexpr int kCollisionIterations = 4;
constexpr float kCollisionResolveFactor = 0.7f;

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

} // namespace

// One agent of the crowd, as the crowd steers it. The steering is Detour's crowd's, for the
// agents this service makes: no acceleration (the crowd never moves an agent: its object is
// where it stands), no obstacle avoidance, no turn anticipation, no off-mesh links; separation
// from overlapping agents, and the corridor straightened by sight lines and short re-searches.
struct Navigation::CrowdAgent {
    struct Neighbour {
        int slot;
        float distanceSquared;
    };

    bool active = false;
    bool corridorReady = false;
    dtPathCorridor corridor;
    float position[3] = {0.0f, 0.0f, 0.0f};   // seated; moved only where agents overlap
    float displacement[3] = {0.0f, 0.0f, 0.0f};
    float desiredVelocity[3] = {0.0f, 0.0f, 0.0f};

    float radius = 1.0f;
    float height = 1.0f;
    float maxSpeed = 0.0f;
    float neighbourRange = 2.0f;      // separation reaches only agents whose discs overlap this one
    float optimizationRange = 30.0f;  // how far ahead a straight shortcut of the corridor is tried
    float separationWeight = 0.0f;

    bool hasTarget = false;
    dtPolyRef targetRef = 0;
    float topologyTime = 0.0f;        // s since the corridor's start was last searched again

    int cornerCount = 0;
    float corners[kMaxCorners * 3] = {};
    unsigned char cornerFlags[kMaxCorners] = {};
    dtPolyRef cornerPolygons[kMaxCorners] = {};
    int neighbourCount = 0;
    Neighbour neighbours[kMaxNeighbours] = {};

    void SetParameters(const NavMeshAgent& agent)
    {
        radius = Clean(agent.radius, 0.01f, 1.0f);
        height = Clean(agent.height, 0.01f, 1.0f);
        maxSpeed = Clean(agent.speed, 0.0f, 0.0f);
        // Cars racing side by side keep their lines, cars on top of each other steer apart.
        neighbourRange = 2.0f * radius;
        optimizationRange = 30.0f * radius;
        const float yield = static_cast<float>(std::clamp(agent.avoidancePriority, 0, 99)) / 99.0f;
        separationWeight = kSeparationWeight * yield;
    }

    // Kept nearest first, the nearest kMaxNeighbours.
    void AddNeighbour(int slot, float distanceSquared)
    {
        int at = neighbourCount;
        if (neighbourCount > 0 && distanceSquared >= neighbours[neighbourCount - 1].distanceSquared) {
            if (neighbourCount >= kMaxNeighbours) return;
        } else if (neighbourCount > 0) {
            at = 0;
            while (at < neighbourCount && distanceSquared > neighbours[at].distanceSquared) ++at;
            const int moved = std::min(neighbourCount - at, kMaxNeighbours - (at + 1));
            for (int i = at + moved; i > at; --i) neighbours[i] = neighbours[i - 1];
        }
        neighbours[at] = Neighbour{slot, distanceSquared};
        neighbourCount = std::min(neighbourCount + 1, kMaxNeighbours);
    }
};

struct Navigation::Crowd {
    std::unique_ptr<CrowdAgent[]> slots = std::make_unique<CrowdAgent[]>(kMaxAgents);
    std::vector<int> inUse;   // slots, in slot order
    dtProximityGrid grid;
    dtNavMeshQuery* query = nullptr;
    const dtNavMesh* detourMesh = nullptr;
    const dtQueryFilter* filter = nullptr;
    std::vector<dtPolyRef> plan = std::vector<dtPolyRef>(kPlanPolygons);
    std::vector<dtPolyRef> cut;   // a corridor's remainder while it is rebuilt

    CrowdAgent& operator[](int slot) { return slots[static_cast<std::size_t>(slot)]; }

    int Add(const float* at, const NavMeshAgent& agent);
    void Remove(int slot) { (*this)[slot].active = false; }
    void Step(float dt);

private:
    void OptimizeTopology(float dt);
    void FindNeighbours();
    void Steer(CrowdAgent& agent);
    void ResolveOverlaps();
    void Move(CrowdAgent& agent);
    bool StaysInFirstPolygon(const CrowdAgent& agent) const;
};

// The first free slot, its agent standing at the mesh point nearest `at` (itself a point of the
// mesh, so the search finds it); -1 when the crowd is full or out of memory.
int Navigation::Crowd::Add(const float* at, const NavMeshAgent& agent)
{
    int slot = 0;
    while (slot < kMaxAgents && (*this)[slot].active) ++slot;
    if (slot == kMaxAgents) return -1;
    CrowdAgent& added = (*this)[slot];
    if (!added.corridorReady) added.corridorReady = added.corridor.init(kCorridorPolygons);
    if (!added.corridorReady) return -1;
    const float reach[3] = {kCrowdAgentRadius * 2.0f, kCrowdAgentRadius * 1.5f, kCrowdAgentRadius * 2.0f};
    dtPolyRef ref = 0;
    float nearest[3] = {0.0f, 0.0f, 0.0f};
    if (dtStatusFailed(query->findNearestPoly(at, reach, filter, &ref, nearest)) || ref == 0) return -1;
    added.corridor.reset(ref, nearest);
    added.SetParameters(agent);
    added.topologyTime = 0.0f;
    added.neighbourCount = 0;
    added.cornerCount = 0;
    dtVset(added.desiredVelocity, 0.0f, 0.0f, 0.0f);
    dtVcopy(added.position, nearest);
    added.hasTarget = false;
    added.targetRef = 0;
    added.active = true;
    return slot;
}

// One update of every agent in use, in slot order; the stages run for all agents in turn, as
// each reads what the one before left for the others.
void Navigation::Crowd::Step(float dt)
{
    inUse.clear();
    for (int slot = 0; slot < kMaxAgents; ++slot) {
        if ((*this)[slot].active) inUse.push_back(slot);
    }
    OptimizeTopology(dt);
    FindNeighbours();
    for (int slot : inUse) {
        CrowdAgent& agent = (*this)[slot];
        if (!agent.hasTarget) continue;
        agent.cornerCount = agent.corridor.findCorners(agent.corners, agent.cornerFlags, agent.cornerPolygons,
                                                       kMaxCorners, query, filter);
        if (agent.cornerCount > 0) {
            // The corner after the next one may be in plain sight: straighten the corridor to it.
            const float* next = &agent.corners[std::min(1, agent.cornerCount - 1) * 3];
            agent.corridor.optimizePathVisibility(next, agent.optimizationRange, query, filter);
        }
    }
    for (int slot : inUse) {
        CrowdAgent& agent = (*this)[slot];
        if (agent.hasTarget) Steer(agent);
    }
    ResolveOverlaps();
    for (int slot : inUse) Move((*this)[slot]);
}

// Searches again, for the one agent that waited longest (and at least the interval), from the
// start of its corridor a little way along it: a better way round may have opened since it planned.
void Navigation::Crowd::OptimizeTopology(float dt)
{
    CrowdAgent* longest = nullptr;
    for (int slot : inUse) {
        CrowdAgent& agent = (*this)[slot];
        if (!agent.hasTarget) continue;
        agent.topologyTime += dt;
        if (agent.topologyTime >= kTopologyInterval && (!longest || agent.topologyTime > longest->topologyTime)) {
            longest = &agent;
        }
    }
    if (!longest) return;
    longest->corridor.optimizePathTopology(query, filter);
    longest->topologyTime = 0.0f;
}

void Navigation::Crowd::FindNeighbours()
{
    grid.clear();
    for (std::size_t i = 0; i < inUse.size(); ++i) {
        const CrowdAgent& agent = (*this)[inUse[i]];
        const float* p = agent.position;
        const float r = agent.radius;
        grid.addItem(static_cast<unsigned short>(i), p[0] - r, p[2] - r, p[0] + r, p[2] + r);
    }
    constexpr int kMostFound = 32;
    unsigned short found[kMostFound];
    for (int slot : inUse) {
        CrowdAgent& agent = (*this)[slot];
        const float* p = agent.position;
        const float range = agent.neighbourRange;
        const int count = grid.queryItems(p[0] - range, p[2] - range, p[0] + range, p[2] + range, found, kMostFound);
        agent.neighbourCount = 0;
        for (int i = 0; i < count; ++i) {
            const int otherSlot = inUse[found[i]];
            if (otherSlot == slot) continue;
            const CrowdAgent& other = (*this)[otherSlot];
            float diff[3];
            dtVsub(diff, p, other.position);
            if (std::fabs(diff[1]) >= (agent.height + other.height) / 2.0f) continue;
            diff[1] = 0.0f;
            const float distanceSquared = dtVlenSqr(diff);
            if (distanceSquared > dtSqr(range)) continue;
            agent.AddNeighbour(otherSlot, distanceSquared);
        }
    }
}

// Full speed at the next corner, easing off over the last two radii before the end, then pushed
// away from the overlapping neighbours by how far they overlap.
void Navigation::Crowd::Steer(CrowdAgent& agent)
{
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    if (agent.cornerCount > 0) {
        dtVsub(velocity, &agent.corners[0], agent.position);
        velocity[1] = 0.0f;
        dtVnormalize(velocity);
    }
    const float slowDownRadius = agent.radius * 2.0f;
    float toGoal = slowDownRadius;
    if (agent.cornerCount > 0 && (agent.cornerFlags[agent.cornerCount - 1] & DT_STRAIGHTPATH_END)) {
        toGoal = std::min(dtVdist2D(agent.position, &agent.corners[(agent.cornerCount - 1) * 3]), slowDownRadius);
    }
    const float speedScale = toGoal / slowDownRadius;
    dtVscale(velocity, velocity, agent.maxSpeed * speedScale);

    if (agent.separationWeight > 0.0f) {
        const float separationDistance = agent.neighbourRange;
        const float inverseDistance = 1.0f / separationDistance;
        float weights = 0.0f;
        float push[3] = {0.0f, 0.0f, 0.0f};
        for (int j = 0; j < agent.neighbourCount; ++j) {
            const CrowdAgent& other = (*this)[agent.neighbours[j].slot];
            float diff[3];
            dtVsub(diff, agent.position, other.position);
            diff[1] = 0.0f;
            const float distanceSquared = dtVlenSqr(diff);
            if (distanceSquared < 0.00001f) continue;
            if (distanceSquared > dtSqr(separationDistance)) continue;
            const float distance = std::sqrt(distanceSquared);
            const float weight = agent.separationWeight * (1.0f - dtSqr(distance * inverseDistance));
            dtVmad(push, push, diff, weight / distance);
            weights += 1.0f;
        }
        if (weights > 0.0001f) {
            dtVmad(velocity, velocity, push, 1.0f / weights);
            const float speedSquared = dtVlenSqr(velocity);
            const float desiredSquared = dtSqr(agent.maxSpeed);
            if (speedSquared > desiredSquared) dtVscale(velocity, velocity, desiredSquared / speedSquared);
        }
    }
    dtVcopy(agent.desiredVelocity, velocity);
}

// Overlapping agents are pushed half their overlap apart, a few rounds; agents exactly on top
// of each other part sideways to their desired velocities, each to its own side.
void Navigation::Crowd::ResolveOverlaps()
{
    for (int round = 0; round < kCollisionIterations; ++round) {
        for (int slot : inUse) {
            CrowdAgent& agent = (*this)[slot];
            dtVset(agent.displacement, 0.0f, 0.0f, 0.0f);
            float weights = 0.0f;
            for (int j = 0; j < agent.neighbourCount; ++j) {
                const int otherSlot = agent.neighbours[j].slot;
                const CrowdAgent& other = (*this)[otherSlot];
                float diff[3];
                dtVsub(diff, agent.position, other.position);
                diff[1] = 0.0f;
                float distance = dtVlenSqr(diff);
                if (distance > dtSqr(agent.radius + other.radius)) continue;
                distance = std::sqrt(distance);
                float push = (agent.radius + other.radius) - distance;
                if (distance < 0.0001f) {
                    if (slot > otherSlot) {
                        dtVset(diff, -agent.desiredVelocity[2], 0.0f, agent.desiredVelocity[0]);
                    } else {
                        dtVset(diff, agent.desiredVelocity[2], 0.0f, -agent.desiredVelocity[0]);
                    }
                    push = 0.01f;
                } else {
                    push = (1.0f / distance) * (push * 0.5f) * kCollisionResolveFactor;
                }
                dtVmad(agent.displacement, agent.displacement, diff, push);
                weights += 1.0f;
            }
            if (weights > 0.0001f) dtVscale(agent.displacement, agent.displacement, 1.0f / weights);
        }
        for (int slot : inUse) {
            CrowdAgent& agent = (*this)[slot];
            dtVadd(agent.position, agent.position, agent.displacement);
        }
    }
}

// The corridor follows its agent along the mesh. An agent nobody pushed stands where it was
// seated, inside its first polygon: the move would leave the corridor as it is (it only settles
// the height, and the next seat places the agent afresh), so it is skipped.
void Navigation::Crowd::Move(CrowdAgent& agent)
{
    if (agent.neighbourCount > 0 || !StaysInFirstPolygon(agent)) {
        agent.corridor.movePosition(agent.position, query, filter);
        dtVcopy(agent.position, agent.corridor.getPos());
    }
    if (!agent.hasTarget) agent.corridor.reset(agent.corridor.getFirstPoly(), agent.position);
}

// Whether a move along the surface to where the agent stands would visit its first polygon only.
bool Navigation::Crowd::StaysInFirstPolygon(const CrowdAgent& agent) const
{
    const dtPolyRef* path = agent.corridor.getPath();
    const int count = agent.corridor.getPathCount();
    if (count == 0) return false;
    // A corridor that comes back through its first polygon is shortened by any move.
    if (std::find(path + 1, path + count, path[0]) != path + count) return false;
    const dtMeshTile* tile = nullptr;
    const dtPoly* polygon = nullptr;
    if (dtStatusFailed(detourMesh->getTileAndPolyByRef(path[0], &tile, &polygon))) return false;
    float vertices[DT_VERTS_PER_POLYGON * 3];
    for (int i = 0; i < polygon->vertCount; ++i) dtVcopy(&vertices[i * 3], &tile->verts[polygon->verts[i] * 3]);
    return dtPointInPolygon(agent.position, vertices, polygon->vertCount);
}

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
    // Cells of three agent radii: a query reaching two radii round an agent reads a few cells.
    if (!state->grid.init(kMaxAgents * 4, kCrowdAgentRadius * 3.0f)) {
        return Error{Error::Kind::Invalid, {}, 0, "navigation: out of memory for the crowd"};
    }
    state->inUse.reserve(kMaxAgents);
    state->query = next->detourQuery();
    state->detourMesh = next->detourMesh();
    state->filter = next->detourFilter();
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
    crowd->Step(home->time().deltaTime());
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
    if (crowd && agent.seat.crowdSlot >= 0) crowd->Remove(agent.seat.crowdSlot);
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
    dtNavMeshQuery* query = crowd->query;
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
        if (dtStatusFailed(query->findNearestPoly(center, extents, crowd->filter, &ref, nearest))) ref = 0;
        // The mesh and the filter stay while the crowd lives, so the same spot gets the same answer.
        seat.hasLookup = true;
        seat.lookedUpAt = position;
        seat.lookedUpReach = reach;
        seat.lookedUpPolygon = ref;
        seat.lookedUpNearest = ToVec(nearest);
    }
    if (ref == 0) {
        if (seat.crowdSlot >= 0) crowd->Remove(seat.crowdSlot);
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
    if (seat.crowdSlot < 0) {
        seat.crowdSlot = crowd->Add(nearest, agent);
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

    CrowdAgent& crowdAgent = (*crowd)[seat.crowdSlot];
    crowdAgent.SetParameters(agent);
    dtVcopy(crowdAgent.position, nearest);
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
// same path again. A path longer than a crowd corridor holds is cut; the next re-plan (the agent
// entering another polygon) cuts it afresh, so the corridor never runs out before its end.
bool Navigation::Plan(NavMeshAgent& agent)
{
    NavMeshAgent::Seat& seat = agent.seat;
    CrowdAgent* crowdAgent = &(*crowd)[seat.crowdSlot];
    dtNavMeshQuery* query = crowd->query;
    const glm::vec3 reach = 2.0f * PlacementExtents(agent);
    const float goal[3] = {seat.goal.x, seat.goal.y, seat.goal.z};
    const float extents[3] = {reach.x, reach.y, reach.z};
    dtPolyRef endRef = 0;
    float end[3] = {0.0f, 0.0f, 0.0f};
    if (seat.hasGoalLookup && seat.goalLookedUpAt == seat.goal && seat.goalLookedUpReach == reach) {
        endRef = static_cast<dtPolyRef>(seat.goalLookedUpPolygon);
        dtVcopy(end, &seat.goalLookedUpNearest.x);
    } else {
        if (dtStatusFailed(query->findNearestPoly(goal, extents, crowd->filter, &endRef, end))) endRef = 0;
        seat.hasGoalLookup = true;
        seat.goalLookedUpAt = seat.goal;
        seat.goalLookedUpReach = reach;
        seat.goalLookedUpPolygon = endRef;
        seat.goalLookedUpNearest = ToVec(end);
    }
    if (endRef == 0) return false;

    std::vector<dtPolyRef>& polys = crowd->plan;
    int count = 0;
    const dtStatus status = active->FindPolygonPath(crowdAgent->corridor.getFirstPoly(), endRef,
                                                    crowdAgent->corridor.getPos(), end, crowd->filter, polys.data(),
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
    crowdAgent->hasTarget = true;
    crowdAgent->targetRef = endRef;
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
        CrowdAgent& crowdAgent = (*crowd)[seat.crowdSlot];
        crowdAgent.hasTarget = false;
        crowdAgent.targetRef = 0;
        crowdAgent.corridor.reset(crowdAgent.corridor.getFirstPoly(), crowdAgent.corridor.getPos());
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
    const CrowdAgent& crowdAgent = (*crowd)[seat.crowdSlot];
    seat.velocity = ToVec(crowdAgent.desiredVelocity);
    seat.steering = crowdAgent.cornerCount > 0 ? ToVec(crowdAgent.corners) : seat.position;

    float length = 0.0f;
    glm::vec3 from = seat.position;
    for (int i = 0; i < crowdAgent.cornerCount; ++i) {
        const glm::vec3 corner = ToVec(&crowdAgent.corners[i * 3]);
        length += glm::distance(from, corner);
        from = corner;
    }
    const int last = crowdAgent.cornerCount - 1;
    const bool endInSight = crowdAgent.cornerCount == 0 ||
                            ((crowdAgent.cornerFlags[last] & DT_STRAIGHTPATH_END) &&
                             crowdAgent.corridor.getLastPoly() == crowdAgent.targetRef);
    seat.remaining = endInSight ? length : std::numeric_limits<float>::infinity();
}

} // namespace eng
