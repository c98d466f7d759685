/*
 * Builds a small race in code and drives it without player input. The constructor prepares a world
 * with its services, layers and default race settings; the caller then adjusts the setup, and
 * Build makes the vehicle templates, registers a scene builder and loads it. From then on
 * TestDriver steers each racer at every physics step along the same kRoute that the scene's nodes
 * are made from, while RecordingRaceUI appends what the race shows to lists a test can read. The
 * lookup methods search the running scene on each call, so they are of use only after Build.
 */
#include "TestTrack.h"

#include "engine/core/Log.h"
#include "engine/math/Rotation.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/SimulationServices.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/StoreService.h"
#include "game/ai/DRV_AICarController.h"
#include "game/common/PlayerData.h"
#include "game/race/Checkpoint.h"
#include "game/race/CheckpointContainer.h"
#include "game/race/GhostVehicle.h"
#include "game/race/OpponentControl.h"
#include "game/race/ProgressTracker.h"
#include "game/race/RankManager.h"
#include "game/race/SpawnpointContainer.h"
#include "game/race/Statistics.h"
#include "game/race/WaypointArrow.h"
#include "game/race/WaypointCircuit.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/PlayerControl.h"

#include <algorithm>
#include <cmath>

namespace race_test {

namespace {

using eng::Vec3;

// Driven with the inside on the right: up the left side through the start at the first node,
// across the top, down the right side and back along the 100 m bottom straight.
const std::vector<Vec3> kRoute{{0, 0.5f, 0},    {0, 0.5f, 20},   {0, 0.5f, 40},   {0, 0.5f, 60},  {20, 0.5f, 60},
                               {40, 0.5f, 60},  {60, 0.5f, 60},  {80, 0.5f, 60},  {100, 0.5f, 60}, {100, 0.5f, 40},
                               {100, 0.5f, 20}, {100, 0.5f, 0},  {100, 0.5f, -20}, {80, 0.5f, -20}, {60, 0.5f, -20},
                               {40, 0.5f, -20}, {20, 0.5f, -20}, {0, 0.5f, -20}};
// Staggered behind the finish line, each in a lane of its own.
const std::vector<Vec3> kGrid{{-1, 0.5f, -3}, {1, 0.5f, -5},  {-3, 0.5f, -7},
                              {3, 0.5f, -9},  {-5, 0.5f, -11}, {5, 0.5f, -13}};

// Drops the height, so that distances and headings are measured on the ground plane whatever
// height a car rides at.
Vec3 Flat(Vec3 v) { return {v.x, 0.0f, v.z}; }

// Makes a box that reports overlaps instead of blocking cars. The "Triggers" layer is looked up by
// name, so it has to be declared first, which the TestTrack constructor does.
eng::Object& Trigger(eng::World& world, std::string_view name, Vec3 position, Vec3 size, eng::Object* parent = nullptr)
{
    eng::Object& object = world.CreateObject(name, parent);
    object.SetLayer(world.layers().NameToLayer("Triggers"));
    object.transform().SetPosition(position);
    auto& box = object.AddComponent<eng::BoxCollider>();
    box.size = size;
    box.isTrigger = true;
    return object;
}

} // namespace

// ---------------------------------------------------------------- the recording screen

void RecordingRaceUI::SetCountDownText(std::string_view value)
{
    // Stamped with the game clock rather than real time, so a test can check the spacing of the
    // countdown however fast the frames run.
    countdown.push_back({world().time().time(), std::string(value)});
}

void RecordingRaceUI::SetFinishedText(std::string_view word) { finishedTexts.emplace_back(word); }

void RecordingRaceUI::SetRewardText(std::string_view currency, std::string_view vehicleUnlock,
                                    std::string_view trackUnlock)
{
    rewardTexts.push_back(std::string(currency) + "|" + std::string(vehicleUnlock) + "|" + std::string(trackUnlock));
}

void RecordingRaceUI::SetFailRace(std::string_view title, std::string_view reason)
{
    failTexts.push_back(std::string(title) + "|" + std::string(reason));
}

void RecordingRaceUI::UpdateUIPanels()
{
    // Records the state at the moment of the refresh, which gives a history of states. A refresh
    // that comes while no race manager is registered leaves no entry.
    if (RaceManager::instance) panelStates.push_back(RaceManager::instance->_raceState);
}

// The co_return makes this a coroutine even though it waits for nothing: it ends without sitting
// out the display time it is given. The text is taken by value, so the routine owns its copy.
eng::Routine RecordingRaceUI::RaceInfo(std::string info, float, eng::Vec4)
{
    messages.push_back(std::move(info));
    co_return;
}

// ---------------------------------------------------------------- the test driver

int TestDriver::NearestNodeAhead() const
{
    // Finds the closest node on the ground plane, then goes one further in the driving direction
    // so the car does not turn back to a node it may have passed. Repeat wraps the result: with 18
    // nodes, 17 + 1 becomes 0, and 0 - 1 becomes 17. On a tie the lower index wins.
    const int n = static_cast<int>(kRoute.size());
    int nearest = 0;
    for (int k = 1; k < n; ++k) {
        if (eng::Distance(Flat(kRoute[static_cast<std::size_t>(k)]), Flat(transform().position())) <
            eng::Distance(Flat(kRoute[static_cast<std::size_t>(nearest)]), Flat(transform().position()))) {
            nearest = k;
        }
    }
    return eng::Repeat(mode == Mode::WrongWay ? nearest - 1 : nearest + 1, n);
}

// Overwrites the body's velocity and heading at each step instead of using engine forces, so the
// pace is exactly the configured speed and lap times can be predicted. The order matters: the lane
// is captured first, then the reasons to stand still are checked, and only then is the car
// steered.
void TestDriver::FixedUpdate()
{
    auto* body = GetComponent<eng::Rigidbody>();
    const auto* car = GetComponent<DRV_CarControllerV3>();
    if (!body || !car) return;
    const int n = static_cast<int>(kRoute.size());
    const Vec3 position = transform().position();
    if (!started) {
        started = true;
        // The signed distance to the right of the first leg. That leg runs along +z, so its right
        // is +x, and a car in the first grid slot at x = -1 gets lane -1. It is measured once,
        // before the control check below, while the car is still where the grid put it.
        lane = eng::Dot(position - kRoute[0], eng::Cross(eng::Up, eng::Normalize(kRoute[1] - kRoute[0])));
        // A normal driver starts from behind the line and heads for node 0 on it. A wrong-way
        // driver heads for the last node, 20 m behind the line.
        next = mode == Mode::WrongWay ? n - 1 : 0;
    }
    const Vec3 velocity = body->velocity();
    // Stops travel and spin but keeps the vertical speed, so the car can still fall and settle on
    // the ground.
    const auto hold = [&] {
        body->SetVelocity({0.0f, velocity.y, 0.0f});
        body->SetAngularVelocity(eng::Zero);
    };
    if (!car->canControl || mode == Mode::Hold) return hold();

    // On its first step with control the car is rolled onto its roof, keeping its yaw, and from
    // then on it waits. The flipped flag makes this happen once; without it the car would be
    // turned over again after being righted.
    if (mode == Mode::Flip) {
        const float roll = transform().eulerAngles().z;
        if (!flipped) {
            flipped = true;
            transform().SetRotation(eng::Euler(0.0f, transform().eulerAngles().y, 180.0f));
            return hold();
        }
        // A roll between 80 and 280 degrees counts as still lying on the side or roof. Upright
        // readings near 0 or just under 360 fall outside and let the car go on.
        if (roll > 80.0f && roll < 280.0f) return hold();
        // Put back on its wheels by the race: drive on from where it was put.
        mode = Mode::Drive;
        next = NearestNodeAhead();
    }

    // Lanes follow the route's corners along the bisector, so they never cross.
    const auto target = [&](int k) {
        // Worked for the corner at node 3: in is +z and out is +x, so the miter comes to (1, 0,
        // -1). Lane -1 then aims at (-1, 61), one metre outside both legs, and lane 3 at (3, 57),
        // inside them. The division by the dot product stretches the offset at corners to keep the
        // distance to each leg; on a straight it divides by 1.
        const Vec3 in = eng::Normalize(Flat(kRoute[static_cast<std::size_t>(k)] - kRoute[static_cast<std::size_t>(eng::Repeat(k - 1, n))]));
        const Vec3 out = eng::Normalize(Flat(kRoute[static_cast<std::size_t>(eng::Repeat(k + 1, n))] - kRoute[static_cast<std::size_t>(k)]));
        const Vec3 bisector = eng::Normalize(in + out);
        const Vec3 miter = eng::Cross(eng::Up, bisector) / eng::Dot(bisector, out);
        return Flat(kRoute[static_cast<std::size_t>(k)] + miter * lane);
    };
    Vec3 aim = target(next);
    // Moves on before the aim is reached. Closer in, the direction would be taken from a tiny
    // vector, and after an overshoot it would point backwards. Nodes are 20 m apart, so one
    // advance per step is enough.
    if (eng::Distance(aim, Flat(position)) < 1.5f) {
        next = eng::Repeat(mode == Mode::WrongWay ? next - 1 : next + 1, n);
        aim = target(next);
    }
    const Vec3 direction = eng::Normalize(aim - Flat(position));
    body->SetVelocity(direction * speed + Vec3(0.0f, velocity.y, 0.0f));
    body->SetAngularVelocity(eng::Zero);
    body->MoveRotation(eng::LookRotation(direction));
}

// ---------------------------------------------------------------- the track

float TestTrack::LapSeconds(float speed, int slot)
{
    // Each metre of offset lengthens or shortens the loop by 2 m at each of its four corners,
    // hence the factor 8. Slot 1 has lane -1, so its lap is 368 m, or 18.4 s at 20 m/s; slot 2 has
    // lane 1 and takes 352 m, or 17.6 s. The slot must be from 1 to 6, as it indexes the grid
    // unchecked.
    const float lane = kGrid[static_cast<std::size_t>(slot - 1)].x;
    return (kLapLength - 8.0f * lane) / speed;
}

TestTrack::TestTrack(std::uint64_t seed) : store(eng::SettingsStore::InMemory()), world(seed)
{
    world.AddSubsystem<eng::StoreService>(*store);
    eng::AddSimulationServices(world);
    // An empty scene for the destructor to switch to, which unloads the track.
    world.AddScene("Empty", nullptr);
    eng::Layers& layers = world.layers();
    const int parts = layers.Declare("CarParts");
    layers.Declare("Triggers");
    const int ignore = layers.NameToLayer("IgnoreCollision");
    // Objects on the IgnoreCollision layer pass through the default layer, car parts and each
    // other. The pairing with "Triggers" is left as it was.
    for (const int other : {eng::Layers::kDefault, ignore, parts}) layers.SetCollides(ignore, other, false);

    RaceManager& r = raceSetup();
    // Defaults a test can override through raceSetup() before Build: a fixed first grid place for
    // the player, opponents in listed order, two laps and a short countdown step.
    r._playerSpawnPosition = PlayerSpawnPosition::Selected;
    r._aiSpawnType = AISpawnType::Order;
    r.playerStartRank = 1;
    r.totalLaps = 2;
    r.countdownDelay = 0.5f;
}

TestTrack::~TestTrack()
{
    // Tear the scene down while the store it writes to still exists.
    if (const eng::Status unloaded = world.LoadSceneNow("Empty"); !unloaded) eng::log::Error("{}", unloaded.error().ToString());
}

eng::Object& TestTrack::VehicleTemplate(std::string_view name, std::string_view tag, const RacerSetup& racer,
                                        bool twoColliders)
{
    eng::Object& car = world.CreateTemplate(name);
    car.SetTag(tag);
    car.AddComponent<eng::Rigidbody>().mass = 1000.0f;
    car.AddComponent<Statistics>().racerDetails = {std::string(name), std::string(name) + " model"};
    car.AddComponent<ProgressTracker>();
    // Starts locked, so TestDriver holds the car still until something gives the vehicle control.
    car.AddComponent<DRV_CarControllerV3>().canControl = false;
    auto& driver = car.AddComponent<TestDriver>();
    driver.speed = racer.speed;
    driver.mode = racer.mode;

    eng::Object& body = world.CreateObject("Body", &car);
    body.AddComponent<eng::BoxCollider>().size = {1.0f, 1.0f, 2.0f};
    eng::Object& trim = world.CreateObject("Trim", &body);
    trim.SetLayer(world.layers().NameToLayer("CarParts"));
    if (twoColliders) {
        eng::Object& bumper = world.CreateObject("Bumper", &car);
        // Flush with the body's front, so both enter a trigger in the same physics step.
        bumper.transform().SetLocalPosition({0.0f, 0.0f, 0.8f});
        bumper.AddComponent<eng::BoxCollider>().size = {1.0f, 0.5f, 0.4f};
    }
    return car;
}

// Settings, player and opponents must be filled in before this call, since they are read here. The
// templates are made first because the scene builder hands them to the race manager by reference.
void TestTrack::Build()
{
    eng::Object& playerTemplate = VehicleTemplate("Player Car", "Player", player, playerHasTwoColliders);
    playerTemplate.AddComponent<PlayerControl>();
    playerTemplate.AddComponent<GhostVehicle>();
    playerTemplate.AddComponent<WaypointArrow>();
    std::vector<eng::Object*> rivals;
    for (std::size_t k = 0; k < opponents.size(); ++k) {
        eng::Object& rival = VehicleTemplate("Rival " + std::to_string(k + 1), "Opponent", opponents[k], false);
        rival.AddComponent<OpponentControl>();
        rival.AddComponent<DRV_AICarController>();
        rivals.push_back(&rival);
    }

    // The list of rivals is captured by copy because the local one ends with this function, while
    // the player template is an object owned by the world.
    world.AddScene(kSceneName, [this, &playerTemplate, rivals](eng::World& w) {
        w.CreateObject("Standings").AddComponent<RankManager>();
        screen = &w.CreateObject("RaceUI").AddComponent<RecordingRaceUI>();
        w.CreateObject("WaypointArrow");

        eng::Object& ground = w.CreateObject("Ground");
        ground.SetLayer(w.layers().NameToLayer("Ground"));
        // The box is 1 m high and centred at -0.5, so its top lies at height 0. It spans x from
        // -30 to 130 and z from -50 to 90, which leaves 30 m around the route on each side.
        ground.transform().SetPosition({50.0f, -0.5f, 20.0f});
        ground.AddComponent<eng::BoxCollider>().size = {160.0f, 1.0f, 140.0f};

        route = &w.CreateObject("Route");
        for (std::size_t k = 0; k < kRoute.size(); ++k) {
            w.CreateObject("Node " + std::to_string(k), route).transform().SetPosition(kRoute[k]);
        }
        // Added once the nodes are in place, because the circuit caches their positions when it is
        // created.
        route->AddComponent<WaypointCircuit>();

        eng::Object& grid = w.CreateObject("Grid");
        grid.AddComponent<SpawnpointContainer>();
        for (std::size_t k = 0; k < kGrid.size(); ++k) {
            w.CreateObject("Slot " + std::to_string(k + 1), &grid).transform().SetPosition(kGrid[k]);
        }

        // 16 m wide, so it reaches from x = -8 to 8 and takes in the grid lanes, which lie between
        // -5 and 5.
        Trigger(w, "Finish", {0.0f, 1.0f, 0.0f}, {16.0f, 2.0f, 1.0f}).SetTag("FinishLine");
        eng::Object& checkpoints = w.CreateObject("Checkpoints");
        checkpoints.AddComponent<CheckpointContainer>();
        for (const Vec3 at : {Vec3{0, 1, 30}, Vec3{100, 1, 30}}) {
            auto& gate = Trigger(w, "Checkpoint", at, {16.0f, 2.0f, 1.0f}, &checkpoints).AddComponent<Checkpoint>();
            gate.checkpointType = CheckpointType::TimeCheckpoint;
            gate.timeToAdd = checkpointTime;
        }

        // Works on a copy, so the scene's references never end up in the caller's setup. The
        // manager is created last, with its fields already filled in and the objects they point to
        // already built.
        RaceManager configured = *setup;
        configured.pathContainer = route;
        configured.spawnpointContainer = &grid;
        configured.checkpointContainer = &checkpoints;
        configured.playerCar = &playerTemplate;
        for (eng::Object* rival : rivals) configured.opponentCars.emplace_back(rival);
        w.CreateObject("RaceManager").AddComponent<RaceManager>(configured);
        return eng::Status{};
    });
    if (const eng::Status built = world.LoadSceneNow(kSceneName); !built) {
        eng::log::Error("The test track did not build: {}", built.error().ToString());
    }
}

// This is the scene's copy, not the object raceSetup() returns, so changes to the setup after
// Build do not reach it. It must not be called while no race manager is registered.
RaceManager& TestTrack::liveRace() const { return *RaceManager::instance; }

eng::Object* TestTrack::playerCar() const { return world.FindWithTag("Player"); }

Statistics* TestTrack::playerStats() const
{
    eng::Object* car = playerCar();
    return car ? car->GetComponent<Statistics>() : nullptr;
}

std::vector<Statistics*> TestTrack::racers() const { return world.FindObjectsOfType<Statistics>(); }

// Returns the first racer whose object has exactly this name, or null if there is none.
Statistics* TestTrack::Racer(std::string_view name) const
{
    for (Statistics* racer : racers()) {
        if (racer->object().name() == name) return racer;
    }
    return nullptr;
}

// Nodes are created in route order, so the index matches kRoute. Gives null before Build.
eng::Object* TestTrack::routeNode(std::size_t index) const { return route ? route->child(index) : nullptr; }

} // namespace race_test
