#include "game/race/Statistics.h"

#include "engine/core/World.h"
#include "engine/math/MathUtil.h"
#include "engine/math/Rotation.h"
#include "engine/math/Vector.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contacts.h"
#include "engine/physics/Rigidbody.h"
#include "game/common/GameStore.h"
#include "game/common/SceneNames.h"
#include "game/common/StoredKeys.h"
#include "game/race/GhostVehicle.h"
#include "game/race/OpponentControl.h"
#include "game/race/RaceManager.h"
#include "game/race/RaceScreen.h"
#include "game/race/RaceSounds.h"
#include "game/race/RankManager.h"
#include "game/vehicle/DRV_CarControllerV3.h"

#include <cmath>
#include <optional>
#include <string>

namespace {
constexpr float kRespawnAfter = 5.0f;         // seconds stuck before a respawn
constexpr float kRespawnIgnoreCollision = 3.0f;
constexpr float kWrongwayAfter = 1.0f;        // seconds against the route before it shows
constexpr float kWrongwayMinSpeed = 5.0f;     // m/s
// Heading against the route: the racer's yaw and its look-ahead node's differ by 120° to 230°,
// a wide band around 180° so that a car taking a corner wide is not told it is going back, and
// lopsided because the yaws are compared as read (0..360), without folding.
constexpr float kWrongwayYawFrom = 120.0f;    // degrees
constexpr float kWrongwayYawTo = 230.0f;
// On its side or roof: rolled more than 80° either way (roll read as 0..360).
constexpr float kOnItsSideRollFrom = 80.0f;   // degrees
constexpr float kOnItsSideRollTo = 280.0f;

float BodySpeed(const eng::Object& vehicle)
{
    const auto* body = vehicle.GetComponent<eng::Rigidbody>();
    return body ? eng::Magnitude(body->velocity()) : 0.0f;
}
} // namespace

void Statistics::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "racerDetails", racerDetails);
    eng::Field(v, "infiniteLaps", infiniteLaps);
}

void Statistics::Start()
{
    if (!RaceManager::instance) {
        SetEnabled(false);
        return;
    }
    FindPath();
    FindCheckpoints();
    Initialize();
}

void Statistics::FindPath()
{
    const eng::Object* container = RaceManager::instance->pathContainer.Get();
    if (!container) return;
    path.clear();
    for (eng::Object* node : container->Descendants()) path.emplace_back(node);
    passednodes.assign(path.size(), false);
    if (!path.empty()) lastPassedNode = path.front();
}

void Statistics::FindCheckpoints()
{
    const RaceManager& race = *RaceManager::instance;
    const eng::Object* container = race.checkpointContainer.Get();
    if (!container) return;
    checkpoints.clear();
    for (Checkpoint* c : container->GetComponentsInChildren<Checkpoint>()) {
        if (race._raceType == RaceType::Checkpoints && c->checkpointType == CheckpointType::TimeCheckpoint) {
            checkpoints.emplace_back(&c->object());
        }
    }
    passedcheckpoints.assign(checkpoints.size(), false);
}

void Statistics::Initialize()
{
    const RaceManager& race = *RaceManager::instance;
    lap = 1;
    if (race._raceType == RaceType::Checkpoints) lapTimeCounter = race.initialCheckpointTime;
    if (race._raceType == RaceType::Elimination) lapTimeCounter = race.eliminationTime;
}

void Statistics::Update()
{
    GetPath();
    CalculateRaceTimes();
    // Read once: neither check below turns the racer, and the angles cost a few inverse tangents.
    const eng::Vec2 yawRoll = eng::EulerYawRoll(transform().rotation());
    CheckForWrongway(yawRoll.x);
    CheckForRespawn(yawRoll.y);
}

void Statistics::GetPath()
{
    const eng::Object* tracker = target.Get();
    if (path.empty() || !tracker) return;
    const auto n = static_cast<std::size_t>(currentNodeNumber);
    if (const eng::Object* node = n < path.size() ? path[n].Get() : nullptr) {
        const eng::Vec3 local = tracker->transform().InverseTransformPoint(node->transform().position());
        // Nodes register before the car reaches them: the tracker runs 20 m or more ahead.
        if (eng::Magnitude(local) <= registerDistance) {
            currentNodeNumber += 1;
            passednodes[n] = true;
            // The respawn node is the one before the node just passed.
            lastPassedNode = n == 0 ? path.back() : path[n - 1];
        }
    }
    passedAllNodes = passednodes.back();
    if (currentNodeNumber >= static_cast<int>(path.size())) currentNodeNumber = 0;
}

void Statistics::CalculateRaceTimes()
{
    RaceManager* race = RaceManager::instance;
    if (race && race->raceStarted && !knockedOut && !finishedRace) {
        const float dt = world().time().deltaTime();
        if (race->timerType == TimerType::CountUp) {
            lapTimeCounter += dt;
        } else {
            lapTimeCounter -= dt;
            // In Elimination the lap timer runs on below zero; the race-wide clock decides.
            if (lapTimeCounter <= 0.0f && race->_raceType == RaceType::Checkpoints) {
                knockedOut = true;
                race->KnockoutRacer(this);
            }
        }
        totalTimeCounter += dt;
        lapDuration += dt;
    }
    shownLapTime = lapTimeCounter;
    shownTotalTime = totalTimeCounter;
    timesShown = true;
}

std::string Statistics::currentLapTime() const
{
    return timesShown ? RaceManager::FormatTime(shownLapTime) : std::string();
}

std::string Statistics::totalRaceTime() const
{
    return timesShown ? RaceManager::FormatTime(shownTotalTime) : std::string();
}

void Statistics::CheckForWrongway(float yaw)
{
    const eng::Object* tracker = target.Get();
    const float trackerYaw = tracker ? eng::EulerYaw(tracker->transform().rotation()) : 0.0f;
    const float d = std::fabs(trackerYaw - yaw);
    goingWrongway = wrongwayTimer >= kWrongwayAfter;
    if (d >= kWrongwayYawFrom && d <= kWrongwayYawTo && BodySpeed(object()) >= kWrongwayMinSpeed) {
        wrongwayTimer += world().time().deltaTime();
    } else {
        wrongwayTimer = 0.0f;
    }
}

void Statistics::CheckForRespawn(float roll)
{
    if (finishedRace && knockedOut) return;
    RaceManager* race = RaceManager::instance;
    const bool onItsSide = roll > kOnItsSideRollFrom && roll < kOnItsSideRollTo;
    const bool stuck = onItsSide || (race && race->forceWrongwayRespawn && goingWrongway);
    if (!stuck) {
        reviveTimer = 0.0f;
        return;
    }
    reviveTimer += world().time().deltaTime();
    if (reviveTimer >= kRespawnAfter) {
        if (race) race->RespawnRacer(object(), lastPassedNode.Get(), kRespawnIgnoreCollision);
        reviveTimer = 0.0f;
    }
}

void Statistics::OnTriggerEnter(const eng::TriggerContact& contact)
{
    eng::Object* other = &contact.other.object();
    if ((other->CompareTag("FinishLine") || other->CompareTag("Finish")) && passedAllNodes) {
        lineCrossing = CrossingMoment(contact);
        NewLap();
        lineCrossing.reset();
    }
    if (const Checkpoint* c = other->GetComponent<Checkpoint>()) {
        for (std::size_t k = 0; k < checkpoints.size(); ++k) {
            if (checkpoints[k].Get() != other || passedcheckpoints[k]) continue;
            passedcheckpoints[k] = true;
            RegisterCheckpoint(c->checkpointType, c->timeToAdd);
        }
    }
}

void Statistics::NewLap()
{
    if (finishedRace || knockedOut) return;
    RaceManager* race = RaceManager::instance;
    if (!race) return;

    // Lap times are lap durations in every race type: the lap timer of a count-down race holds
    // the time left instead, which stays in currentLapTime for the count-down display.
    prevLapCounter = lapDuration;
    prevLapTime = RaceManager::FormatTime(prevLapCounter);
    CheckForBestTime();

    passednodes.assign(passednodes.size(), false);
    passedcheckpoints.assign(passedcheckpoints.size(), false);
    // Cleared here and not only by the next frame's node check: another entry into the finish
    // line before then (a second collider of the same car) must not count one more lap.
    passedAllNodes = false;
    lap += 1;
    lapDuration = 0.0f;

    if (!infiniteLaps) {
        if (lap == race->totalLaps && object().CompareTag(tags::Player) && race->showRaceInfoMessages) {
            ShowInfo("Final Lap!", 2.0f);
        }
        if (lap > race->totalLaps && !knockedOut && !finishedRace) FinishRace();
    }

    if (race->timerType != TimerType::CountDown) lapTimeCounter = 0.0f;

    // The racer in second-to-last place has just completed a lap: the last one drops out.
    const RankManager* standings = RankManager::instance;
    if (race->_raceType == RaceType::LapKnockout && standings && rank == standings->currentRacers - 1) {
        race->KnockoutRacer(race->GetLastPlace());
    }
}

void Statistics::CheckForBestTime()
{
    if (bestLapCounter == 0.0f) {
        bestLapCounter = prevLapCounter;
        bestLapTime = RaceManager::FormatTime(bestLapCounter);
        GhostVehicleLogic(true, false);
    } else if (prevLapCounter < bestLapCounter) {
        bestLapCounter = prevLapCounter;
        bestLapTime = RaceManager::FormatTime(bestLapCounter);
        GhostVehicleLogic(false, true);
    } else if (prevLapCounter > bestLapCounter) {
        GhostVehicleLogic(false, false);
    }

    if (object().CompareTag(tags::Player)) StoreBestTime(prevLapCounter);
}

void Statistics::StoreBestTime(float lapSeconds)
{
    if (!(lapSeconds > 0.0f) || !std::isfinite(lapSeconds)) return;
    eng::SettingsStore& store = GameStore::Of(world());
    const std::string& scene = world().activeScene().name();
    const std::string timeKey = keys::BestTime(scene);
    const std::string floatKey = keys::BestTimeFloat(scene);
    const bool showInfo = RaceManager::instance && RaceManager::instance->showRaceInfoMessages;

    // A stored best that is no lap time (not a float, not finite, not above 0) counts as none:
    // kept, it would stand unbeaten for ever.
    const std::optional<float> stored = store.FindFloat(floatKey);
    const bool hasBest = stored && std::isfinite(*stored) && *stored > 0.0f;
    if (!hasBest || *stored > lapSeconds) {
        store.SetString(timeKey, RaceManager::FormatTime(lapSeconds));
        store.SetFloat(floatKey, lapSeconds);
        if (showInfo) ShowInfo("New best time!", 2.0f);
    }
}

void Statistics::GhostVehicleLogic(bool firstLap, bool beatLastLap)
{
    RaceManager* race = RaceManager::instance;
    GhostVehicle* ghost = GetComponent<GhostVehicle>();
    if (!race || !race->enableGhostVehicle || !ghost) return;
    if (firstLap || beatLastLap) {
        ghost->CacheValues();
    } else {
        ghost->UseCachedValues();
    }
    race->CreateGhostVehicle(object());
    ghost->ClearValues();
}

double Statistics::CrossingMoment(const eng::TriggerContact& contact) const
{
    const eng::Time& clock = world().time();
    const eng::Rigidbody* body = contact.self.attachedRigidbody();
    eng::Vec3 across = contact.other.transform().forward();
    float speed = body ? eng::Dot(body->velocity(), across) : 0.0f;
    if (speed < 0.0f) {
        across = -across;
        speed = -speed;
    }
    if (!(speed > 0.0f)) return clock.fixedTime();
    // The depth past the line's near face, at the speed across the line, says how long ago the
    // racer's leading face reached it. The physics finds an overlap on the poses a step ends
    // with: the face reached the line during that step, no more than one step ago.
    const float depth = contact.self.Support(across) + contact.other.Support(-across);
    const float ago = eng::Clamp(depth / speed, 0.0f, clock.fixedDeltaTime());
    return clock.fixedTime() - static_cast<double>(ago);
}

void Statistics::FinishRace()
{
    if (finishedRace) return;
    finishedRace = true;
    finishMoment = lineCrossing.value_or(world().time().fixedTime());
    RaceManager* race = RaceManager::instance;
    if (!race) return;
    if (RankManager::instance) RankManager::instance->RankFinishers();
    if (object().CompareTag(tags::Player)) {
        // Another racer may cross the line earlier within this same step and be reported after
        // this one: the player's place is settled once the step's contacts are all in.
        if (world().time().inPhysicsStep()) {
            StartRoutine(EndRaceAfterThisStep());
        } else {
            race->EndRace(rank);
        }
    }
    if (race->continueAfterFinish) {
        AIMode();
    } else {
        race->DisableRacerInput(object());
    }
}

eng::Routine Statistics::EndRaceAfterThisStep()
{
    co_await eng::NextPhysicsStep{};   // resumes right after this step's contacts
    if (RankManager::instance) RankManager::instance->RankFinishers();
    if (RaceManager::instance) RaceManager::instance->EndRace(rank);
}

void Statistics::AIMode()
{
    if (auto* controller = GetComponent<DRV_CarControllerV3>()) controller->externalController = true;
    if (auto* driver = GetComponent<OpponentControl>()) {
        driver->SetEnabled(true);
    } else {
        object().AddComponent<OpponentControl>();
    }
}

void Statistics::PlayerMode()
{
    if (auto* controller = GetComponent<DRV_CarControllerV3>()) controller->externalController = false;
    if (auto* driver = GetComponent<OpponentControl>()) driver->SetEnabled(false);
}

void Statistics::RegisterCheckpoint(CheckpointType type, float timeAdd)
{
    if (type != CheckpointType::TimeCheckpoint || finishedRace || knockedOut) return;
    checkpoint += 1;
    lapTimeCounter += timeAdd;
    if (RaceSounds* sounds = RaceSounds::current; sounds && object().CompareTag(tags::Player)) sounds->CheckpointPassed();
    if (RaceManager::instance && RaceManager::instance->showRaceInfoMessages) {
        ShowInfo("+ " + RaceManager::FormatTime(timeAdd), 1.0f);
    }
}

void Statistics::ShowInfo(std::string_view text, float seconds) const
{
    if (RaceScreen* screen = RaceScreen::current) screen->ShowRaceInfo(text, seconds, RaceScreen::kMessageColour);
}
