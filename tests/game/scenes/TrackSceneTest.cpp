/*
 * Checks the shipped tracks as built scenes: geometry, physics, driver aids and race setup are
 * compared with one another and with the layout loaded separately from the same description.
 * BuiltTrack assembles a world, loads the track's scene and keeps the layout; ShippedTrackTest
 * caches one per track name, so its tests share a world that is never stepped and must be left
 * unchanged. TrackCharacterTest compares layouts without a world, while TrackRaceTest builds its
 * own world and steps it. The parameterised suites take their names from TrackNames, so a track it
 * newly lists is tested without an edit here.
 */
#include "game/scenes/GameComponents.h"
#include "game/scenes/TrackBuilder.h"

#include "engine/core/Layers.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/SimulationServices.h"
#include "engine/resources/ResourceCache.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/StoreService.h"
#include "game/ai/Brakezone.h"
#include "game/ai/DRV_AIBrakeZone.h"
#include "game/ai/DRV_AIBrakeZonesContainer.h"
#include "game/ai/DRV_AIWaypointsContainer.h"
#include "game/common/PlayerData.h"
#include "game/race/Checkpoint.h"
#include "game/race/RaceManager.h"
#include "game/race/ReplayManager.h"
#include "game/race/WaypointCircuit.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_GroundMaterials.h"
#include "game/vehicle/DRV_Settings.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using eng::Vec3;

const eng::Resources& Assets()
{
    // Constructed on the first call and kept until exit, so the address handed to the resource
    // caches stays valid while tests run.
    static const eng::Resources resources(RACER_ASSETS_DIR);
    return resources;
}

// Drops the height so that distances and headings are compared as seen from above and a slope does
// not count.
Vec3 Flat(Vec3 v) { return {v.x, 0.0f, v.z}; }

// The radius of the circle through three points seen from above; infinite when they line up.
float TurnRadius(Vec3 a, Vec3 b, Vec3 c)
{
    const float ab = eng::Distance(Flat(a), Flat(b));
    const float bc = eng::Distance(Flat(b), Flat(c));
    const float ca = eng::Distance(Flat(c), Flat(a));
    // The radius is the product of the sides over four times the area, and the cross product's y
    // is already twice the area. For the points (0, 0), (10, 0) and (10, 10) the sides are 10, 10
    // and 14.14 and twiceArea is 100, so the radius is 1414 / 200 = 7.07.
    const float twiceArea = std::abs(eng::Cross(Flat(b) - Flat(a), Flat(c) - Flat(a)).y);
    // Near-collinear points would divide by almost nothing. Infinity still works in the min and
    // sort calls further down, where it ranks as the gentlest bend.
    return twiceArea < 1e-4f ? std::numeric_limits<float>::infinity() : ab * bc * ca / (2.0f * twiceArea);
}

// One shipped track built into a world with every service a race scene uses.
struct BuiltTrack {
    // The services and track scenes are added before the load that uses them. A failed scene load
    // or layout load is kept in status or as an empty track instead of being asserted, since
    // GoogleTest's fatal assertions cannot be used in a constructor; Built() reports both.
    explicit BuiltTrack(const std::string& trackName) : name(trackName)
    {
        world.AddSubsystem<eng::ResourceCache>(&Assets());
        eng::AddSimulationServices(world);
        world.AddSubsystem<eng::SceneFiles>(world, Assets());
        AddTrackScenes(world, Assets());
        status = world.LoadSceneNow(name);
        eng::Result<Track> loaded = Track::Load(Assets(), std::string(Track::kFolder) + "/" + name);
        if (loaded) track = std::move(*loaded);
    }

    eng::Object& Named(std::string_view objectName) const
    {
        eng::Object* found = world.Find(objectName);
        EXPECT_NE(found, nullptr) << objectName;
        return *found;
    }
    // Returns the descendants as a flat list. The tests treat a position in it as the route node
    // or grid slot number, so they depend on its order.
    std::vector<eng::Object*> Children(std::string_view objectName) const { return Named(objectName).Descendants(); }
    eng::PhysicsWorld& physics() const { return *world.GetSubsystem<eng::PhysicsWorld>(); }

    // The collider straight below `point`, looking from a little above it.
    std::optional<eng::RaycastHit> GroundBelow(Vec3 point) const
    {
        // The ray starts 2 m above the point and is 10 m long, so it finds ground down to 8 m
        // below the point. A point lying exactly on the surface gives a hit distance of 2, the
        // figure several tests compare with. The mask leaves out colliders on other layers.
        return physics().Raycast(point + eng::Up * 2.0f, eng::Down, 10.0f, world.layers().Mask({"Ground"}));
    }
    // Road is told from other ground by the start of the object's name, so renaming the road
    // objects would break the tests that call this.
    static bool IsRoad(const eng::RaycastHit& hit) { return hit.collider->object().name().starts_with("Road"); }

    std::string name;
    // Mutable so that const members such as Named() can hand out non-const objects from a const
    // BuiltTrack.
    mutable eng::World world;
    eng::Status status;
    // Loaded apart from the scene, as the expected values to hold the built objects against; empty
    // when that load failed.
    std::optional<Track> track;
};

class ShippedTrackTest : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite()
    {
        // Runs once before the suite's first test, and so ahead of the first BuiltTrack.
        RegisterGameComponents();
    }
    // Destroys the worlds while Assets() still exists. The map is constructed before the
    // function-local resources, so at exit it would be destroyed after them, leaving the worlds
    // with a dangling pointer meanwhile.
    static void TearDownTestSuite() { built.clear(); }

    // Each track is built once for the whole suite: the tests only read it.
    const BuiltTrack& Built()
    {
        // The lookup inserts an empty slot for a new name and the next line fills it. A build that
        // failed stays cached too, so each later test of that track reports the same error instead
        // of building again.
        std::unique_ptr<BuiltTrack>& slot = built[GetParam()];
        if (!slot) slot = std::make_unique<BuiltTrack>(GetParam());
        EXPECT_TRUE(slot->status.ok()) << slot->status.error().ToString();
        EXPECT_TRUE(slot->track.has_value());
        return *slot;
    }

    static std::map<std::string, std::unique_ptr<BuiltTrack>> built;
};

std::map<std::string, std::unique_ptr<BuiltTrack>> ShippedTrackTest::built;

TEST_P(ShippedTrackTest, BuildsIntoASceneNamedAfterItselfWithTheLoaderBeforeTheRace)
{
    const BuiltTrack& t = Built();
    ASSERT_TRUE(t.status.ok());
    EXPECT_EQ(t.world.activeScene().name(), t.name);
    // Optionals keep a root that was not found apart from one found at index 0.
    std::optional<std::size_t> loader;
    std::optional<std::size_t> race;
    for (std::size_t k = 0; k < t.world.activeScene().rootCount(); ++k) {
        const std::string& root = t.world.activeScene().root(k)->name();
        if (root == "DataLoader") loader = k;
        if (root == TrackObjects::kRaceManager) race = k;
    }
    ASSERT_TRUE(loader && race);
    EXPECT_LT(*loader, *race);
}

TEST_P(ShippedTrackTest, CarsOnTheIgnoreCollisionLayerPassThroughRacersButNotThroughTheBarriers)
{
    // Reads the collision matrix and the barriers' layer; nothing is simulated. The barriers need
    // a layer of their own because the ignoring cars must pass through Default yet still hit them.
    const BuiltTrack& t = Built();
    const eng::Layers& layers = t.world.layers();
    const int ignore = layers.NameToLayer("IgnoreCollision");
    const int barriers = layers.NameToLayer(TrackObjects::kBarrierLayer);
    ASSERT_GE(barriers, 0);
    EXPECT_EQ(t.Named(TrackObjects::kBarriers).layer(), barriers);
    EXPECT_FALSE(layers.Collides(ignore, layers.NameToLayer("Default"))) << "racers";
    EXPECT_FALSE(layers.Collides(ignore, ignore)) << "a ghost and a racer just put back";
    EXPECT_TRUE(layers.Collides(ignore, barriers));
    EXPECT_TRUE(layers.Collides(ignore, layers.NameToLayer("Ground")));
    EXPECT_TRUE(layers.Collides(layers.NameToLayer("Default"), barriers));
}

TEST_P(ShippedTrackTest, OpponentsZonesHoldTheirSpeedForThePacesGripAndLeadInToWhereItIsDue)
{
    const BuiltTrack& t = Built();
    const auto* list = t.Named(TrackObjects::kBrakeZones).GetComponent<DRV_AIBrakeZonesContainer>();
    ASSERT_NE(list, nullptr);
    int leadIns = 0;
    for (const eng::Handle<eng::Object>& handle : list->brakeZones) {
        const eng::Object& zone = *handle;
        const auto* kit = zone.GetComponent<Brakezone>();
        const auto* box = zone.GetComponent<eng::BoxCollider>();
        ASSERT_TRUE(kit && box) << zone.name();
        EXPECT_EQ(kit->grip, TrackLayout::kCornerGrip);
        // A point 1 m short of the box's far end: from the centre, half the length forward, less
        // 1. In a zone 40 m long that is 19 m ahead of the centre. The due point must lie within 1
        // m of it, measured without height.
        const Vec3 end = zone.transform().position() + zone.transform().forward() * (0.5f * box->size.z - 1.0f);
        EXPECT_LT(eng::Distance(Vec3(kit->dueAt.x, 0.0f, kit->dueAt.z), Vec3(end.x, 0.0f, end.z)), 1.0f)
            << zone.name() << ": due where the zone ends";
        // The zone's descendants are further trigger pieces, each expected to carry the zone's own
        // target speed. The name prefix decides which due point is expected of a piece.
        for (const eng::Object* part : zone.Descendants()) {
            const auto* piece = part->GetComponent<Brakezone>();
            ASSERT_NE(piece, nullptr) << part->name();
            EXPECT_EQ(piece->targetSpeed, kit->targetSpeed);
            const bool leadIn = part->name().starts_with("Lead-in");
            leadIns += leadIn ? 1 : 0;
            // Before the zone the speed is due at its end; round the corner it holds all the way.
            EXPECT_EQ(piece->dueAt, leadIn ? kit->dueAt : eng::Zero) << part->name();
        }
    }
    // Guards against an empty pass: with no lead-in piece, the comparison with the zone's due
    // point would never have been made.
    EXPECT_GT(leadIns, 0);
}

TEST_P(ShippedTrackTest, LapIsBetweenOneAndAHalfAndFiveKilometres)
{
    const BuiltTrack& t = Built();
    auto* circuit = t.Named(TrackObjects::kRoute).GetComponent<WaypointCircuit>();
    ASSERT_NE(circuit, nullptr);
    ASSERT_FALSE(circuit->distances.empty());
    // The last entry is taken as the length of the whole lap.
    const float lap = circuit->distances.back();
    EXPECT_GE(lap, 1500.0f);
    EXPECT_LE(lap, 5000.0f);
    // The tolerance is one percent of the lap, so 30 m on a lap of 3000 m.
    EXPECT_NEAR(lap, t.track->layout.length, 0.01f * lap) << "the route follows the centre line";
}

TEST_P(ShippedTrackTest, RouteNodesRunInOrderRoundAClosedLoop)
{
    const BuiltTrack& t = Built();
    const std::vector<eng::Object*> nodes = t.Children(TrackObjects::kRoute);
    // The shortest lap allowed, 1500 m, at the longest step allowed, 20 m, still takes 75 nodes.
    ASSERT_GE(nodes.size(), 75u);
    const TrackLayout& layout = t.track->layout;
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        // Names are padded to three digits, so node 7 is "007".
        EXPECT_EQ(nodes[k]->name(), fmt::format("{:03}", k));
        const Vec3 here = nodes[k]->transform().position();
        // The modulo makes node 0 the successor of the last node, so the closing step of the loop
        // is held to the same limits.
        const Vec3 next = nodes[(k + 1) % nodes.size()]->transform().position();
        const float step = eng::Distance(here, next);
        EXPECT_GE(step, 10.0f) << "after node " << k;
        EXPECT_LE(step, 20.0f) << "after node " << k;
        // The next node lies ahead in the driving direction.
        const TrackSection s = layout.SectionAt(layout.length * static_cast<float>(k) / static_cast<float>(nodes.size()));
        // Assumes evenly spread nodes: of 200 nodes on a 3000 m lap, node 50 is compared with the
        // section at 750 m. A dot product of 0.8 allows about 37 degrees between the step and the
        // road's heading, which leaves room for bends.
        EXPECT_GT(eng::Dot(eng::Normalize(next - here), s.forward), 0.8f) << "after node " << k;
    }
    const auto* circuit = t.Named(TrackObjects::kRoute).GetComponent<WaypointCircuit>();
    EXPECT_EQ(circuit->Waypoints().size(), nodes.size());
}

TEST_P(ShippedTrackTest, NoPropStandsInTheWayOfTheRoute)
{
    const BuiltTrack& t = Built();
    // Looked up directly and not through Named(), because a track may have no props and that is a
    // skip, not a failure.
    const eng::Object* props = t.world.Find("Props");
    if (!props) GTEST_SKIP() << "no props on " << t.name;
    for (const eng::Object* node : t.Children(TrackObjects::kRoute)) {
        const Vec3 at = node->transform().position() + eng::Up * 0.7f;
        // A 2 m sphere centred 0.7 m above the node also reaches the road itself, so overlaps
        // count only for objects whose direct parent is the props root.
        for (const eng::Collider* hit : t.physics().OverlapSphere(at, 2.0f)) {
            EXPECT_FALSE(hit->object().parent() == props) << hit->object().name() << " stands on the road at node " << node->name();
        }
    }
}

TEST_P(ShippedTrackTest, GridSlotsStandBehindTheStartLineFacingTheRouteOnTheRoad)
{
    const BuiltTrack& t = Built();
    const std::vector<eng::Object*> route = t.Children(TrackObjects::kRoute);
    const Vec3 start = route[0]->transform().position();
    // The grid is measured from node 0 along the flattened step to node 1. Positions behind the
    // line therefore come out negative.
    const Vec3 ahead = eng::Normalize(Flat(route[1]->transform().position() - start));
    const std::vector<eng::Object*> slots = t.Children(TrackObjects::kGrid);
    ASSERT_GE(slots.size(), 8u);

    // Starting from 0 puts the first slot more than 1 m behind the start as well. After a slot at
    // -8, the next must lie below -9.
    float previous = 0.0f;
    for (std::size_t k = 0; k < slots.size(); ++k) {
        const eng::Transform& slot = slots[k]->transform();
        const float along = eng::Dot(Flat(slot.position() - start), ahead);
        const float lateral = eng::Dot(Flat(slot.position() - start), eng::Cross(eng::Up, ahead));
        EXPECT_LT(along, previous - 1.0f) << "slot " << k + 1 << " stands behind the slot before it";
        EXPECT_GT(along, -80.0f);
        // For ahead = (0, 0, 1) the sideways axis is (1, 0, 0). Even k must give a lateral value
        // below -1 and odd k one above 1, so neighbouring slots alternate sides and keep more than
        // 2 m apart across the road.
        EXPECT_GT(lateral * (k % 2 == 0 ? -1.0f : 1.0f), 1.0f) << "slot " << k + 1 << ": two staggered columns";
        // A dot product of 0.98 allows a little over 11 degrees of turn.
        EXPECT_GT(eng::Dot(slot.forward(), ahead), 0.98f) << "slot " << k + 1 << " faces the driving direction";
        previous = along;

        const std::optional<eng::RaycastHit> hit = t.GroundBelow(slot.position());
        ASSERT_TRUE(hit) << "slot " << k + 1;
        EXPECT_TRUE(BuiltTrack::IsRoad(*hit)) << "slot " << k + 1 << " is on " << hit->collider->object().name();
        EXPECT_NEAR(hit->point.y, slot.position().y, 0.05f) << "slot " << k + 1 << " stands on the surface";
    }
}

TEST_P(ShippedTrackTest, EveryRouteNodeHasAKnownGroundMaterialBelow)
{
    const BuiltTrack& t = Built();
    const auto& rows = DRV_GroundMaterials::Of(t.world).frictions;
    const int ground = t.world.layers().NameToLayer("Ground");
    for (const eng::Object* node : t.Children(TrackObjects::kRoute)) {
        const std::optional<eng::RaycastHit> hit = t.GroundBelow(node->transform().position());
        ASSERT_TRUE(hit) << "below node " << node->name();
        const eng::Collider& collider = *hit->collider;
        EXPECT_EQ(collider.object().layer(), ground);
        // The nodes float kNodeLift above the road and the ray starts 2 m higher still, so the two
        // add up to the expected distance.
        EXPECT_NEAR(hit->distance, 2.0f + TrackObjects::kNodeLift, 0.05f) << "node " << node->name();
        // The default material does not count as known even if a row of the table lists it.
        const bool known = std::any_of(rows.begin(), rows.end(), [&](const auto& row) {
            return row.groundMaterial == collider.material() && row.groundMaterial != eng::PhysicsMaterial::Default();
        });
        EXPECT_TRUE(known) << "node " << node->name() << " is over \"" << collider.material()->name << "\"";
    }
}

TEST_P(ShippedTrackTest, RoadIsWholeWithItsOwnSurfaceFromEdgeToEdgeAllRoundTheLap)
{
    // On every section line (where one strip of road meets the next) and midway between two,
    // across the width: the road collider of that stretch's surface, in the surface's plane.
    const BuiltTrack& t = Built();
    ASSERT_TRUE(t.track.has_value());
    const auto& sections = t.track->layout.sections;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const TrackSection& a = sections[i];
        const TrackSection& b = sections[(i + 1) % sections.size()];
        // The section's point index leads back to the description, which names the surface of the
        // stretch that starts at this section.
        const auto surface = DRV_GroundMaterials::Of(t.world).PhysicsMaterialNamed(
            t.track->description.points[static_cast<std::size_t>(a.point)].surface);
        // Fractions of the half width: with a half width of 5.5, 0.9 is 4.95 m from the centre
        // line, close to the edge but still on the road. Each end is scaled by its own section's
        // half width, so the sample follows a road that widens.
        for (const float across : {-0.9f, -0.45f, 0.0f, 0.45f, 0.9f}) {
            for (const float along : {0.0f, 0.5f}) {
                const Vec3 point = eng::Lerp(a.At(across * a.halfWidth), b.At(across * b.halfWidth), along);
                const std::optional<eng::RaycastHit> hit = t.GroundBelow(point);
                ASSERT_TRUE(hit) << "section " << i << " across " << across << " along " << along;
                EXPECT_TRUE(BuiltTrack::IsRoad(*hit)) << "section " << i << " is on " << hit->collider->object().name();
                EXPECT_NEAR(hit->distance, 2.0f, 0.05f) << "section " << i << " across " << across;
                EXPECT_GT(eng::Dot(hit->normal, a.normal), 0.98f) << "section " << i << " across " << across;
                // On the section line itself two strips meet and the ray may hit either one, so
                // the surface is compared at the midway sample, which belongs to a single strip.
                if (along > 0.0f) {
                    EXPECT_EQ(hit->collider->material(), surface) << "section " << i << " across " << across;
                }
            }
        }
    }
}

TEST_P(ShippedTrackTest, RouteCrossesTheFinishLine)
{
    const BuiltTrack& t = Built();
    EXPECT_EQ(t.world.FindWithTag("FinishLine"), &t.Named(TrackObjects::kFinishLine));
    auto* circuit = t.Named(TrackObjects::kRoute).GetComponent<WaypointCircuit>();
    // Lifts the segment 1 m off the route so that it passes through the trigger above the road
    // surface.
    const Vec3 lift = eng::Up * 1.0f;
    const Vec3 before = circuit->GetRoutePosition(-10.0f) + lift;
    const Vec3 after = circuit->GetRoutePosition(10.0f) + lift;
    // Triggers have to be asked for, as the finish line is one. All hits along the 10 m before and
    // after the route's start are collected, so another collider on the way cannot hide it.
    const std::vector<eng::RaycastHit> hits = t.physics().RaycastAll(before, after - before, eng::Distance(before, after),
                                                                      eng::Layers::kAll, eng::QueryTriggers::Collide);
    const bool crossed = std::any_of(hits.begin(), hits.end(), [](const eng::RaycastHit& hit) {
        return hit.collider->isTrigger && hit.collider->object().CompareTag("FinishLine");
    });
    EXPECT_TRUE(crossed);
}

TEST_P(ShippedTrackTest, BrakeZonesComeBeforeTheTightestCornersAndAreSlowerForTighterOnes)
{
    const BuiltTrack& t = Built();
    const std::vector<eng::Object*> nodes = t.Children(TrackObjects::kRoute);
    const std::size_t n = nodes.size();
    const auto at = [&](std::size_t k) { return nodes[k % n]->transform().position(); };
    std::vector<float> radius(n);
    // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero: for k = 0
    // and n = 200 the neighbours are nodes 199 and 1. Each radius thus spans three successive
    // nodes.
    for (std::size_t k = 0; k < n; ++k) radius[k] = TurnRadius(at(k + n - 1), at(k), at(k + 1));
    const auto nearestNode = [&](Vec3 p) {
        std::size_t best = 0;
        for (std::size_t k = 1; k < n; ++k) {
            if (eng::Distance(Flat(at(k)), Flat(p)) < eng::Distance(Flat(at(best)), Flat(p))) best = k;
        }
        return best;
    };

    struct Zone {
        std::size_t from;   // nearest route node to the zone's near end
        std::size_t to;     // and to its far end
        float speed;
        float cornerRadius;   // tightest radius within 90 m past its end
    };
    std::vector<Zone> zones;
    eng::Object& container = t.Named(TrackObjects::kBrakeZones);
    auto* list = container.GetComponent<DRV_AIBrakeZonesContainer>();
    ASSERT_NE(list, nullptr);
    // Two zones are the least that gives the speed comparison at the end a pair to look at.
    ASSERT_GE(list->brakeZones.size(), 2u);
    for (const eng::Handle<eng::Object>& handle : list->brakeZones) {
        const eng::Object& zone = *handle;
        ASSERT_EQ(zone.parent(), &container);
        const auto* box = zone.GetComponent<eng::BoxCollider>();
        const auto* drv = zone.GetComponent<DRV_AIBrakeZone>();
        const auto* kit = zone.GetComponent<Brakezone>();
        ASSERT_TRUE(box && drv && kit) << zone.name();
        EXPECT_TRUE(box->isTrigger);
        EXPECT_GT(drv->targetSpeed, 0.0f);
        // The two components on a zone hold the speed separately, so they must be kept equal.
        EXPECT_EQ(drv->targetSpeed, kit->targetSpeed);
        // The zone's length runs along its forward axis, so half the box size either way from the
        // centre gives the near end and the far end.
        const Vec3 half = zone.transform().forward() * (0.5f * box->size.z);
        Zone z{nearestNode(zone.transform().position() - half), nearestNode(zone.transform().position() + half), drv->targetSpeed,
               std::numeric_limits<float>::infinity()};
        // Six steps past the far node, at roughly 15 m a step, make up the 90 m.
        for (std::size_t k = 0; k <= 6; ++k) z.cornerRadius = std::min(z.cornerRadius, radius[(z.to + k) % n]);
        zones.push_back(z);
    }

    // The two tightest corners at least 100 m apart each have a zone ending shortly before them.
    std::vector<std::size_t> order(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = k;
    // Sorts node indices and not radii, because the position on the lap is needed next. Straight
    // stretches, with an infinite radius, go last.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return radius[a] < radius[b]; });
    std::vector<std::size_t> apexes;
    for (const std::size_t k : order) {
        // Walks from the tightest node up and keeps one if it is far enough from those already
        // kept; the first passes because all_of is true for an empty list. Without this, both
        // picks could be neighbouring nodes of the same corner.
        const bool apart = std::all_of(apexes.begin(), apexes.end(), [&](std::size_t a) {
            const std::size_t gap = k > a ? k - a : a - k;
            // The shorter way round the loop counts. With n = 200, nodes 3 and 198 are 195 apart
            // one way and 5 the other, so 5 * 15 = 75 m, too close; seven nodes, 105 m, is the
            // least that passes.
            return std::min(gap, n - gap) * 15 >= 100;
        });
        if (apart) apexes.push_back(k);
        if (apexes.size() == 2) break;
    }
    for (const std::size_t apex : apexes) {
        // The corner runs back from its tightest point while the radius stays within half as much again.
        std::size_t entry = apex;
        // For an apex of radius 20 m this steps back while the node before has a radius under 30
        // m. The bound on k ends the walk on a track where that holds all the way round.
        for (std::size_t k = 0; k < n && radius[(entry + n - 1) % n] < 1.5f * radius[apex]; ++k) entry = (entry + n - 1) % n;
        const std::size_t corner = (apex + n - entry) % n;
        const bool braked = std::any_of(zones.begin(), zones.end(), [&](const Zone& z) {
            const std::size_t lead = (apex + n - z.to) % n;   // nodes from the zone's end to the apex
            const std::size_t length = (z.to + n - z.from) % n;
            // The zone may end inside the corner or up to six nodes, about 90 m, before its entry;
            // an end past the apex wraps to a large lead and fails. The length test wants at least
            // one node step and rejects a zone that points backwards: from node 50 to node 48 of
            // 200 wraps to 198, more than half a lap.
            return lead <= corner + 6 && length >= 1 && length < n / 2;
        });
        EXPECT_TRUE(braked) << "no brake zone ends in the approach to the corner of radius " << radius[apex] << " m at node " << apex;
    }

    for (const Zone& a : zones) {
        for (const Zone& b : zones) {
            // Zones are compared only where the radii clearly differ. For 20 m against 40 m, 30 <=
            // 40, so the first must be slower; for 30 m against 40 m, 45 > 40, so either speed may
            // be higher.
            if (a.cornerRadius * 1.5f <= b.cornerRadius) {
                EXPECT_LT(a.speed, b.speed) << "radius " << a.cornerRadius << " m against " << b.cornerRadius << " m";
            }
        }
    }
}

TEST_P(ShippedTrackTest, NavigationMeshCoversTheRoute)
{
    const BuiltTrack& t = Built();
    const eng::NavMesh* mesh = t.world.GetSubsystem<eng::Navigation>()->mesh();
    ASSERT_NE(mesh, nullptr);
    for (const eng::Object* node : t.Children(TrackObjects::kRoute)) {
        const Vec3 p = node->transform().position();
        const std::optional<Vec3> nearest = mesh->NearestPoint(p, Vec3(2.0f));
        ASSERT_TRUE(nearest) << "node " << node->name();
        // The distance includes height, so the node's lift above the road uses up part of the 1 m.
        EXPECT_LE(eng::Distance(*nearest, p), 1.0f) << "node " << node->name();
    }
}

TEST_P(ShippedTrackTest, ComputerDriversFollowWaypointsOnTheRoad)
{
    const BuiltTrack& t = Built();
    auto* race = t.Named(TrackObjects::kRaceManager).GetComponent<RaceManager>();
    auto* container = t.Named(TrackObjects::kAIWaypoints).GetComponent<DRV_AIWaypointsContainer>();
    ASSERT_TRUE(race && container);
    // Compares addresses: the race manager must point at this very container, or the drivers would
    // follow another list than the one checked here.
    EXPECT_EQ(race->AICarParth.Get(), container);
    ASSERT_GE(container->waypoints.size(), 50u);
    for (std::size_t k = 0; k < container->waypoints.size(); ++k) {
        const Vec3 p = container->waypoints[k]->transform().position();
        // The last waypoint is measured against the first, so the drivers' path has to close like
        // the route does.
        const Vec3 next = container->waypoints[(k + 1) % container->waypoints.size()]->transform().position();
        EXPECT_GT(eng::Distance(p, next), 10.0f);
        EXPECT_LT(eng::Distance(p, next), 30.0f);
        const std::optional<eng::RaycastHit> hit = t.GroundBelow(p);
        ASSERT_TRUE(hit) << "waypoint " << k;
        EXPECT_TRUE(BuiltTrack::IsRoad(*hit)) << "waypoint " << k << " is over " << hit->collider->object().name();
    }
}

TEST_P(ShippedTrackTest, RaceManagerIsConfiguredFromTheDescription)
{
    const BuiltTrack& t = Built();
    const TrackRace& wanted = t.track->description.race;
    auto* race = t.Named(TrackObjects::kRaceManager).GetComponent<RaceManager>();
    ASSERT_NE(race, nullptr);
    EXPECT_TRUE(race->loadRacePreferences);
    EXPECT_NE(race->GetComponent<ReplayManager>(), nullptr);
    EXPECT_EQ(race->totalLaps, wanted.laps);
    EXPECT_EQ(race->totalRacers, wanted.racers);
    // The sizes are asserted first because the loop indexes both lists by the same k.
    ASSERT_EQ(race->raceRewards.size(), wanted.rewards.size());
    for (std::size_t k = 0; k < wanted.rewards.size(); ++k) {
        EXPECT_EQ(race->raceRewards[k].currency, wanted.rewards[k].currency);
        EXPECT_EQ(race->raceRewards[k].vehicleUnlock, wanted.rewards[k].vehicleUnlock);
        EXPECT_EQ(race->raceRewards[k].trackUnlock, wanted.rewards[k].trackUnlock);
    }
    // The manager's references must be the track's own objects, hence the comparison of addresses
    // and not of names.
    EXPECT_EQ(race->pathContainer.Get(), &t.Named(TrackObjects::kRoute));
    EXPECT_EQ(race->spawnpointContainer.Get(), &t.Named(TrackObjects::kGrid));
    EXPECT_EQ(race->checkpointContainer.Get(), &t.Named(TrackObjects::kCheckpoints));
    ASSERT_EQ(race->PlayerCars.size(), wanted.playerCars.size()) << "every vehicle template loaded";
    ASSERT_EQ(race->opponentCars.size(), wanted.opponentCars.size());
    // The entries must be templates to make cars from, not live cars standing in the scene.
    for (const auto& car : race->PlayerCars) EXPECT_TRUE(car.Get() && car->isTemplate());
    EXPECT_GT(race->initialCheckpointTime, 10.0f);

    const std::vector<Checkpoint*> checkpoints = t.Named(TrackObjects::kCheckpoints).GetComponentsInChildren<Checkpoint>();
    ASSERT_EQ(checkpoints.size(), static_cast<std::size_t>(wanted.checkpoints));
    for (const Checkpoint* c : checkpoints) {
        EXPECT_EQ(c->checkpointType, CheckpointType::TimeCheckpoint);
        EXPECT_GT(c->timeToAdd, 5.0f);
        const auto* box = c->GetComponent<eng::BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isTrigger);
    }
}

TEST_P(ShippedTrackTest, NitroTriggersSitOnLongStraights)
{
    const BuiltTrack& t = Built();
    const std::vector<eng::Object*> spots = t.world.FindObjectsWithTag("NitroTrigger");
    ASSERT_FALSE(spots.empty());
    auto* circuit = t.Named(TrackObjects::kRoute).GetComponent<WaypointCircuit>();
    for (const eng::Object* spot : spots) {
        const auto* box = spot->GetComponent<eng::BoxCollider>();
        ASSERT_TRUE(box && box->isTrigger);
        // GroundBelow starts its ray 2 m above the point it is given, so lowering the point by 2 m
        // makes the ray begin at the trigger's own position.
        const std::optional<eng::RaycastHit> hit = t.GroundBelow(spot->transform().position() - eng::Up * 2.0f);
        ASSERT_TRUE(hit && BuiltTrack::IsRoad(*hit)) << spot->name();
        // The route keeps its heading for the next 100 m.
        const TrackLayout& layout = t.track->layout;
        float distance = 0.0f;
        float best = std::numeric_limits<float>::infinity();
        // Turns the world position into a distance along the lap by finding the section whose
        // centre is nearest the spot on the road. The route can then be asked for its heading
        // there and 100 m further on.
        for (const TrackSection& s : layout.sections) {
            if (const float d = eng::Distance(s.centre, hit->point); d < best) {
                best = d;
                distance = s.distance;
            }
        }
        const Vec3 from = circuit->GetRoutePoint(distance).direction;
        const Vec3 to = circuit->GetRoutePoint(distance + 100.0f).direction;
        // The limit is cos 10 degrees, about 0.985, with both headings flattened so that a climb
        // does not count as a turn.
        EXPECT_GT(eng::Dot(Flat(from), Flat(to)), std::cos(10.0f * 3.14159f / 180.0f)) << spot->name();
    }
}

std::vector<std::string> ShippedTracks() { return TrackNames(Assets()); }

// The track name becomes the last part of the test's name. GoogleTest accepts only letters, digits
// and underscores there, so a track name has to keep to those.
INSTANTIATE_TEST_SUITE_P(Tracks, ShippedTrackTest, ::testing::ValuesIn(ShippedTracks()),
                         [](const auto& test) { return test.param; });

TEST(TrackNamesTest, ListsEveryShippedTrackSorted)
{
    const std::vector<std::string> names = TrackNames(Assets());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // These names must be present, but others may be too, so adding a track does not break the
    // test.
    for (const char* shipped : {"Coastway", "Longmoor", "Ridgeback"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), shipped), names.end()) << shipped;
    }
    // A directory that does not exist gives an empty list, not an error.
    EXPECT_TRUE(TrackNames(eng::Resources("/nonexistent")).empty());
}

TEST(TrackSceneLoadTest, AMissingDescriptionFailsTheSceneLoadNamingTheFile)
{
    eng::World world;
    // Adding the scene is expected to go through although its description does not exist; the
    // error is looked for in the load.
    world.AddScene("Nowhere", TrackScene("tracks/Nowhere", Assets()));
    const eng::Status loaded = world.LoadSceneNow("Nowhere");
    ASSERT_FALSE(loaded.ok());
    // The kind tells a missing file from one that is present but malformed, and the message must
    // carry the path so that the reader knows which file to supply.
    EXPECT_EQ(loaded.error().kind, eng::Error::Kind::Missing);
    EXPECT_NE(loaded.error().ToString().find("tracks/Nowhere"), std::string::npos) << loaded.error().ToString();
}

class TrackCharacterTest : public ::testing::Test {
protected:
    static Track Load(std::string_view name)
    {
        eng::Result<Track> track = Track::Load(Assets(), std::string(Track::kFolder) + "/" + std::string(name));
        EXPECT_TRUE(track.ok()) << (track.ok() ? "" : track.error().ToString());
        // The track is moved out of the result, so the caller owns the layout without a copy.
        return std::move(track).value();
    }
    // Average speed over one lap at the layout's own pace, with 3.6 turning m/s into km/h: 3000 m
    // in 100 s is 30 m/s, or 108 km/h.
    static float AverageKmh(const TrackLayout& layout) { return 3.6f * layout.length / layout.PaceSeconds(0.0f, layout.length); }
    static float TightestRadius(const TrackLayout& layout)
    {
        // A layout without brake zones keeps infinity, which counts as having no tight corner.
        float tightest = std::numeric_limits<float>::infinity();
        for (const TrackBrakeZone& zone : layout.brakeZones) tightest = std::min(tightest, zone.radius);
        return tightest;
    }
};

TEST_F(TrackCharacterTest, FastTechnicalAndLongCircuitsDiffer)
{
    const Track fast = Load("Coastway");
    const Track technical = Load("Ridgeback");
    const Track long_ = Load("Longmoor");

    // Together with the next line this fixes the order of average speeds: fast, then long, then
    // technical.
    EXPECT_GT(AverageKmh(fast.layout), AverageKmh(long_.layout));
    EXPECT_GT(AverageKmh(long_.layout), AverageKmh(technical.layout));
    EXPECT_GT(TightestRadius(fast.layout), 60.0f) << "no hairpin on the fast circuit";

    // Hairpins and climbs on the technical one.
    const auto hairpins = std::count_if(technical.layout.brakeZones.begin(), technical.layout.brakeZones.end(),
                                        [](const TrackBrakeZone& z) { return z.radius < 25.0f; });
    EXPECT_GE(hairpins, 2);
    // Finds the lowest and the highest section by centre height, so the check is on the total
    // height difference and not on a single climb.
    const auto [low, high] = std::minmax_element(technical.layout.sections.begin(), technical.layout.sections.end(),
                                                 [](const TrackSection& a, const TrackSection& b) { return a.centre.y < b.centre.y; });
    EXPECT_GE(high->centre.y - low->centre.y, 15.0f);

    // The long one: the longest lap, more than one road surface, and a chicane: two tight
    // corners in opposite directions within 100 m.
    EXPECT_GT(long_.layout.length, fast.layout.length);
    EXPECT_GT(long_.layout.length, technical.layout.length);
    std::set<std::string> surfaces;
    for (const TrackPoint& p : long_.description.points) surfaces.insert(p.surface);
    EXPECT_GE(surfaces.size(), 2u);
    bool chicane = false;
    const auto& sections = long_.layout.sections;
    for (std::size_t i = 0; i < sections.size() && !chicane; ++i) {
        // Curvature is signed and is one over the radius, so this passes over sections that do not
        // turn tighter than 40 m in the negative direction. A radius of 25 m gives -0.04, below
        // -0.025, and starts a search.
        if (sections[i].curvature > -1.0f / 40.0f) continue;
        // Looks for an equally tight turn the other way among the 50 sections from i on. The
        // window is cut at the end of the list and does not run on past the start line.
        for (std::size_t j = i; j < std::min(sections.size(), i + 50); ++j) chicane = chicane || sections[j].curvature > 1.0f / 40.0f;
    }
    EXPECT_TRUE(chicane);
}

// A race on each shipped track: the race manager puts real vehicles on the grid, where they rest
// on the road until the start.
class TrackRaceTest : public ::testing::TestWithParam<std::string> {};

TEST_P(TrackRaceTest, RacersStartOnTheGridAndRestOnTheRoad)
{
    RegisterGameComponents();
    // Declared before the world, which is given a reference to it, so that it is destroyed after
    // the world.
    const std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
    {
        eng::World world(3);
        world.AddSubsystem<eng::ResourceCache>(&Assets());
        world.AddSubsystem<eng::StoreService>(*store);
        eng::AddSimulationServices(world);
        world.AddSubsystem<eng::SceneFiles>(world, Assets());
        world.AddScene("Empty", nullptr);
        AddTrackScenes(world, Assets());
        const eng::Status loaded = world.LoadSceneNow(GetParam());
        ASSERT_TRUE(loaded.ok()) << loaded.error().ToString();
        world.Step(90);   // 1.5 s: the grid is placed on the first frame; the countdown is still to come

        const RaceManager* race = RaceManager::instance;
        ASSERT_NE(race, nullptr);
        const std::vector<eng::Object*> slots = world.Find(TrackObjects::kGrid)->Descendants();
        const std::vector<DRV_CarControllerV3*> cars = world.FindObjectsOfType<DRV_CarControllerV3>();
        // One car for each racer, the player included. With the count settled, the distinct slots
        // found below show that no two cars share a place.
        ASSERT_EQ(cars.size(), static_cast<std::size_t>(race->totalRacers));
        std::set<const eng::Object*> taken;
        for (const DRV_CarControllerV3* car : cars) {
            const Vec3 at = car->transform().position();
            // Matches a car with the slot nearest to it as seen from above. Inserting that slot
            // into the set fails if an earlier car already took it.
            const auto slot = std::min_element(slots.begin(), slots.end(), [&](const eng::Object* a, const eng::Object* b) {
                return eng::Distance(Flat(a->transform().position()), Flat(at)) < eng::Distance(Flat(b->transform().position()), Flat(at));
            });
            EXPECT_TRUE(taken.insert(*slot).second) << "two cars on " << (*slot)->name();
            // Position and height have separate limits: a car may settle up to 0.3 m in height but
            // must stay within 0.5 m of its slot on the ground.
            EXPECT_LT(eng::Distance(Flat((*slot)->transform().position()), Flat(at)), 0.5f) << car->object().name();
            EXPECT_NEAR(at.y, (*slot)->transform().position().y, 0.3f) << car->object().name() << " sits on the road";
        }
        // Swaps the race for an empty scene while the world, its services and the store are all
        // still in place.
        EXPECT_TRUE(world.LoadSceneNow("Empty").ok());
    }
}

INSTANTIATE_TEST_SUITE_P(Tracks, TrackRaceTest, ::testing::ValuesIn(ShippedTracks()), [](const auto& test) { return test.param; });

} // namespace
