/*
 * Runs a race from set-up to finish. Start settles the rules for the race type, turns the route
 * nodes and spawns and names the racers; the countdown then hands over control and sets
 * raceStarted, which opens eliminations and respawns. Update drives the countdown and the
 * elimination clock, and knock-outs and the finish change the race state, on which pausing and the
 * panels depend. Waits run as routines on scaled time, so a pause slows them too. The screen,
 * sounds, cameras, standings and replay are looked up at each use and skipped when absent.
 */
#include "game/race/RaceManager.h"

#include "engine/audio/Audio.h"

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/PrintableText.h"
#include "engine/core/World.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Rigidbody.h"
#include "engine/resources/ResourceCache.h"
#include "engine/resources/Resources.h"
#include "game/ai/DRV_AICarController.h"
#include "game/common/GameStore.h"
#include "game/common/PlayerData.h"
#include "game/common/SceneNames.h"
#include "game/common/StoredKeys.h"
#include "game/common/TimeText.h"
#include "game/race/DataLoader.h"
#include "game/race/GhostVehicle.h"
#include "game/race/OpponentControl.h"
#include "game/race/RaceCameras.h"
#include "game/race/RaceScreen.h"
#include "game/race/RaceSounds.h"
#include "game/race/RacerMarker.h"
#include "game/race/RankManager.h"
#include "game/race/ReplayManager.h"
#include "game/race/Statistics.h"
#include "game/services/AdsManagerWrapper.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/PlayerControl.h"

#include <algorithm>
#include <string>


namespace {
constexpr std::string_view kRacerNamesPath = "RacerNames";

using NameLines = eng::Result<std::vector<std::string>>;

// Without resources it returns the same kind of result as a failed load, so LoadRacerNames has a
// single failure path.
NameLines ReadRacerNames(const eng::Resources* resources)
{
    return resources ? resources->LoadLines(kRacerNamesPath)
                     : NameLines(eng::Error{eng::Error::Kind::Missing, std::string(kRacerNamesPath), 0, ""});
}

constexpr float kPausedTimeScale = 0.01f;   // not 0: the scene keeps moving at 1 % speed
constexpr float kRespawnLift = 0.1f;        // metres above the route node

// Limits x to [lo, hi], testing the upper bound first.
int ClampUpperFirst(int x, int lo, int hi)
{
    // With 6 grid slots, a wish for 8 racers becomes 6 and a wish for 0 becomes 1.
    if (x > hi) return hi;
    if (x < lo) return lo;
    return x;
}

// Title and reason go to the player's fail screen. The suffix is appended to a racer's name in the
// info message, hence its leading space.
struct KnockoutTexts {
    std::string_view title;
    std::string_view reason;
    std::string_view suffix;
};

// Race types other than the two knock-out ones fall to the default and read as running out of
// time.
KnockoutTexts KnockoutTextsFor(RaceType type)
{
    switch (type) {
    case RaceType::Elimination: return {"ELIMINATED", "You were eliminated from the race.", " eliminated."};
    case RaceType::LapKnockout: return {"KNOCKED OUT", "You were knocked out of the race.", " knocked out."};
    default: return {"TIMED OUT", "You ran out of time.", " timed out."};
    }
}

// Clears both linear and angular motion; a vehicle without a rigid body is left as it is.
void StopBody(eng::Object& vehicle)
{
    if (auto* body = vehicle.GetComponent<eng::Rigidbody>()) {
        body->SetVelocity(eng::Zero);
        body->SetAngularVelocity(eng::Zero);
    }
}

// The body follows its transform at the next physics step.
void PlaceBody(eng::Object& vehicle, eng::Vec3 position, eng::Quat rotation)
{
    vehicle.transform().SetPositionAndRotation(position, rotation);
}
} // namespace

void RaceManager::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "aiDifficulty", aiDifficulty);
    eng::Field(v, "_raceType", _raceType);
    eng::Field(v, "_playerSpawnPosition", _playerSpawnPosition);
    eng::Field(v, "_aiSpawnType", _aiSpawnType);
    eng::Field(v, "timerType", timerType);
    eng::Field(v, "totalLaps", totalLaps);
    eng::Field(v, "totalRacers", totalRacers);
    eng::Field(v, "playerStartRank", playerStartRank);
    eng::Field(v, "countdownFrom", countdownFrom);
    eng::Field(v, "countdownDelay", countdownDelay);
    eng::Field(v, "initialCheckpointTime", initialCheckpointTime);
    eng::Field(v, "eliminationTime", eliminationTime);
    eng::Field(v, "ghostAlpha", ghostAlpha);
    eng::Field(v, "pathContainer", pathContainer);
    eng::Field(v, "spawnpointContainer", spawnpointContainer);
    eng::Field(v, "checkpointContainer", checkpointContainer);
    eng::Field(v, "playerCar", playerCar);
    eng::Field(v, "PlayerCars", PlayerCars);
    eng::Field(v, "playerPointer", playerPointer);
    eng::Field(v, "opponentPointer", opponentPointer);
    eng::Field(v, "racerName", racerName);
    eng::Field(v, "opponentCars", opponentCars);
    eng::Field(v, "raceRewards", raceRewards);
    eng::Field(v, "opponentNamesList", opponentNamesList);
    eng::Field(v, "playerName", playerName);
    eng::Field(v, "continueAfterFinish", continueAfterFinish);
    eng::Field(v, "showRacerNames", showRacerNames);
    eng::Field(v, "showRacerPointers", showRacerPointers);
    eng::Field(v, "showRaceInfoMessages", showRaceInfoMessages);
    eng::Field(v, "forceWrongwayRespawn", forceWrongwayRespawn);
    eng::Field(v, "loadRacePreferences", loadRacePreferences);
    eng::Field(v, "allowDuplicateRacers", allowDuplicateRacers);
    eng::Field(v, "assignAiRacerNames", assignAiRacerNames);
    eng::Field(v, "assignPlayerName", assignPlayerName);
    eng::Field(v, "enableGhostVehicle", enableGhostVehicle);
    eng::Field(v, "useGhostMaterial", useGhostMaterial);
    eng::Field(v, "enableReplay", enableReplay);
    eng::Field(v, "autoStartReplay", autoStartReplay);
    eng::Field(v, "showStartingGrid", showStartingGrid);
    eng::Field(v, "timeTrialAutoDrive", timeTrialAutoDrive);
    eng::Field(v, "AICarParth", AICarParth);
    // Set up by the race as it runs.
    eng::RuntimeField(v, "player", player);
    eng::RuntimeField(v, "activeGhostCar", activeGhostCar);
    eng::RuntimeField(v, "eliminationList", eliminationList);
    eng::RuntimeField(v, "spawnpoints", spawnpoints);
}

void RaceManager::OnCreate()
{
    instance = this;
    // The stored set-up goes in before anything else reads the configuration.
    if (loadRacePreferences && DataLoader::instance) DataLoader::instance->LoadRacePreferences();
}

void RaceManager::OnDestroy()
{
    // Leaving a paused race (restart, exit, any scene load) must not leave the game paused.
    if (_raceState == RaceState::Paused) RestoreTimeAndVolume();
    // Cleared only while it still points here, so a manager that has published itself in the
    // meantime stays current.
    if (instance == this) instance = nullptr;
}

// ---------------------------------------------------------------- start-up

void RaceManager::Start()
{
    if (!PlayerCars.empty()) {
        // The stored choice is an index into PlayerCars, 0 when nothing is stored. An index
        // outside the list leaves the configured playerCar in place and logs an error.
        const int selected = GameStore::Of(world()).GetInt(keys::SelectedVehicle, 0);
        if (selected >= 0 && static_cast<std::size_t>(selected) < PlayerCars.size()) {
            playerCar = PlayerCars[static_cast<std::size_t>(selected)];
        } else {
            eng::log::Error("Stored vehicle {} is not in the list of {} player vehicles.", selected, PlayerCars.size());
        }
    }

    // The race type overrides the configured timer direction and, for a lap knock-out, the lap
    // count. This must come before SpawnRacers, which limits the racer and lap counts to what the
    // race can hold.
    switch (_raceType) {
    case RaceType::Circuit:
        timerType = TimerType::CountUp;
        break;
    case RaceType::LapKnockout:
        if (totalRacers <= 1) totalRacers = 2;
        // One lap fewer than racers: 4 racers give 3 laps. The minimum of two racers above keeps
        // this from becoming zero.
        totalLaps = totalRacers - 1;
        timerType = TimerType::CountUp;
        break;
    case RaceType::Elimination:
        if (totalRacers <= 1) totalRacers = 2;
        // Starts with a full interval, so the first elimination falls one eliminationTime after
        // the race has started.
        eliminationCounter = eliminationTime;
        timerType = TimerType::CountDown;
        break;
    case RaceType::Checkpoints:
        timerType = TimerType::CountDown;
        break;
    }

    PrepareRouteNodes();
    SpawnRacers();
    if (AdsManagerWrapper::Instance) AdsManagerWrapper::Instance->ShowSmartBanner();
}

void RaceManager::PrepareRouteNodes()
{
    const eng::Object* container = pathContainer.Get();
    if (!container) return;
    const std::vector<eng::Object*> nodes = container->Descendants();
    // Each node faces the next, the last the first: the pose a respawn gives.
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        // The modulo closes the loop: with 5 nodes, node 4 looks at node (4 + 1) % 5 = 0.
        const eng::Object* next = nodes[(k + 1) % nodes.size()];
        eng::Transform& pose = nodes[k]->transform();
        pose.SetRotation(eng::LookRotation(next->transform().position() - pose.position()));
    }
}

// Fills the grid slot by slot and then starts the countdown or shows the grid. Without a player
// vehicle or any grid slot it logs an error and returns before spawning anything, so no countdown
// starts either.
void RaceManager::SpawnRacers()
{
    const eng::Object* carTemplate = playerCar.Get();
    if (!carTemplate) {
        eng::log::Error("Please add a player vehicle!");
        return;
    }

    spawnpoints.clear();
    if (const eng::Object* container = spawnpointContainer.Get()) {
        for (eng::Object* gridSlot : container->Descendants()) spawnpoints.emplace_back(gridSlot);
    }
    if (spawnpoints.empty()) {
        eng::log::Error("The race has no starting grid: add grid slots below the spawnpoint container.");
        return;
    }

    // The racer count is limited first because the player's rank is limited by it. It ends up at
    // least 1, which also keeps totalRacers - 1 below from going negative before its cast to an
    // unsigned type.
    totalRacers = ClampUpperFirst(totalRacers, 1, static_cast<int>(spawnpoints.size()));
    playerStartRank = ClampUpperFirst(playerStartRank, 1, totalRacers);
    totalLaps = ClampUpperFirst(totalLaps, 1, kMaxLaps);

    // Never the last grid slot by chance.
    if (_playerSpawnPosition == PlayerSpawnPosition::Randomized) playerStartRank = world().random().Range(1, totalRacers);

    // Too few templates for one each: 6 racers need 5 opponents, so a list of 3 switches to random
    // picks with repeats. In that mode SpawnOpponent takes nothing out of the list, so it cannot
    // run dry.
    if (static_cast<std::size_t>(totalRacers - 1) > opponentCars.size()) {
        _aiSpawnType = AISpawnType::Randomized;
        allowDuplicateRacers = true;
    }

    for (int k = 0; k < totalRacers; ++k) {
        eng::Object* gridSlot = spawnpoints[static_cast<std::size_t>(k)].Get();
        if (!gridSlot) continue;
        // Slots count from 0 and ranks from 1, so rank 1 is slot 0. A slot whose object is gone
        // was skipped above and stays empty.
        if (k == playerStartRank - 1) {
            player = &world().Instantiate(*carTemplate, gridSlot->transform().position(), gridSlot->transform().rotation());
        } else {
            SpawnOpponent(*gridSlot);
        }
    }

    // Spawning is finished by now, so the count, the standings and the names are worked out for
    // the complete field.
    if (RankManager::instance) RankManager::instance->RefreshRacerCount();
    if (RaceScreen* screen = RaceScreen::current) screen->RefreshInRaceStandings();
    NameRacers();

    // With the starting grid shown, the camera is switched and the countdown is not started from
    // here.
    if (showStartingGrid) {
        if (RaceCameras* cameras = RaceCameras::current) cameras->ActivateStartingGridCamera();
    } else {
        StartRoutine(Countdown(countdownDelay));
    }
}

// Puts one opponent on the slot. Ordered spawning takes the front template and removes it, so the
// next call gets the following one; random spawning removes its pick only when duplicates are not
// allowed. Returns null when the list is empty or the chosen template no longer exists.
eng::Object* RaceManager::SpawnOpponent(eng::Object& gridSlot)
{
    if (opponentCars.empty()) return nullptr;
    std::size_t index = 0;
    if (_aiSpawnType == AISpawnType::Randomized) {
        index = static_cast<std::size_t>(world().random().Range(0, static_cast<int>(opponentCars.size())));
    }
    // Copied out of the list, because the erase below would leave a reference into it pointing at
    // another entry or past the end.
    const eng::Handle<eng::Object> chosen = opponentCars[index];
    if (_aiSpawnType == AISpawnType::Order || !allowDuplicateRacers) {
        opponentCars.erase(opponentCars.begin() + static_cast<std::ptrdiff_t>(index));
    }
    const eng::Object* opponentTemplate = chosen.Get();
    if (!opponentTemplate) {
        eng::log::Error("An opponent vehicle template is missing; its grid slot stays empty.");
        return nullptr;
    }
    eng::Object& car = world().Instantiate(*opponentTemplate, gridSlot.transform().position(), gridSlot.transform().rotation());
    // The computer driver gets its waypoints from this race, as the template cannot know which
    // route it will be spawned on.
    if (auto* driver = car.GetComponent<DRV_AICarController>()) driver->waypointsContainer = AICarParth;
    return &car;
}

// Gives the spawned racers their display names, markers and difficulty. The player's branch ends
// with continue, so an opponent label, an opponent pointer or a difficulty is not applied to the
// player's vehicle.
void RaceManager::NameRacers()
{
    const std::vector<Statistics*> racers = world().FindObjectsOfType<Statistics>();
    if (opponentNamesList.empty()) LoadRacerNames();

    for (Statistics* racer : racers) {
        eng::Object& vehicle = racer->object();
        // Strips the "(Clone)" mark from the object's name; the racer's display name in
        // racerDetails is a separate field.
        vehicle.SetName(ReplaceString(vehicle.name(), "(Clone)"));

        if (vehicle.CompareTag(tags::Player)) {
            if (assignPlayerName) racer->racerDetails.racerName = playerName;
            if (const eng::Object* marker = playerPointer.Get(); marker && showRacerPointers) {
                if (auto* pointer = world().Instantiate(*marker).GetComponentInChildren<RacerMarker>()) pointer->Follow(vehicle);
            }
            continue;
        }

        // No name is used twice; without names left the opponent keeps its template's name.
        if (assignAiRacerNames && !opponentNamesList.empty()) {
            // The range excludes its upper end, so the pick is a valid index. Erasing it
            // afterwards is what keeps a name from being drawn again.
            const auto pick = static_cast<std::size_t>(world().random().Range(0, static_cast<int>(opponentNamesList.size())));
            racer->racerDetails.racerName = opponentNamesList[pick];
            opponentNamesList.erase(opponentNamesList.begin() + static_cast<std::ptrdiff_t>(pick));
        }
        if (const eng::Object* labelTemplate = racerName.Get(); labelTemplate && showRacerNames) {
            if (auto* label = world().Instantiate(*labelTemplate).GetComponentInChildren<RacerMarker>()) label->Follow(vehicle);
        }
        if (const eng::Object* marker = opponentPointer.Get(); marker && showRacerPointers) {
            if (auto* pointer = world().Instantiate(*marker).GetComponentInChildren<RacerMarker>()) pointer->Follow(vehicle);
        }
        if (auto* driver = vehicle.GetComponent<OpponentControl>()) driver->SetDifficulty(aiDifficulty);
    }
}

void RaceManager::LoadRacerNames()
{
    // The cache is asked by path and handed the reader to use for it. A failed read is an ordinary
    // result here: it logs a warning, leaves the list empty and lets the race go on.
    const NameLines& lines = eng::ResourceCache::Of(world()).Get<NameLines>(kRacerNamesPath, &ReadRacerNames);
    if (!lines) {
        eng::log::Warning("Names not found! Please add a .txt file named 'RacerNames' with a list of names to /Resources folder.");
        return;
    }
    // Line k is taken while the list holds fewer than k names: every line, empty ones included.
    std::size_t k = 0;
    for (const std::string& line : *lines) {
        ++k;
        // Starting from an empty list, each line is added. With two names already present, the
        // first two lines would be skipped and the third appended.
        if (opponentNamesList.size() < k) opponentNamesList.push_back(eng::PrintableText(line, kMaxNameLength));
    }
}

// ---------------------------------------------------------------- countdown and start

eng::Routine RaceManager::Countdown(float delay)
{
    // The state becomes Racing before the countdown has run, which lets PauseRace work during it.
    // Whether the vehicles may move is a separate matter, settled by StartRace.
    SwitchRaceState(RaceState::Racing);
    if (RaceCameras* cameras = RaceCameras::current) cameras->ActivatePlayerCamera();
    if (RaceSounds* sounds = RaceSounds::current) sounds->CountdownStarting();
    co_await eng::WaitSeconds{delay};   // scaled: a paused race holds the countdown
    // One more than the first number shown, because CountdownStep subtracts before it displays:
    // from 3 this is 4, and the first text is "3".
    currentCountdownTime = countdownFrom + 1;
    startCountdown = true;
}

// Advances the countdown by one frame. From 3, the texts "3", "2" and "1" appear a second apart;
// the next step goes to 0 without a text, and the frame after it shows "GO!" and starts the race.
// Time is scaled, so a pause slows it.
void RaceManager::CountdownStep()
{
    if (!startCountdown) return;
    // Never reset: a second countdown in the same scene goes on from the current value.
    countdownTimer -= world().time().deltaTime();
    if (currentCountdownTime >= 1) {
        // The small margin lets a number change up to a hundredth of a second early instead of
        // waiting for another frame.
        if (countdownTimer < 0.01f) {
            currentCountdownTime -= 1;
            countdownTimer = 1.0f;
            if (currentCountdownTime >= 1) {
                if (RaceScreen* screen = RaceScreen::current) screen->SetCountDownText(std::to_string(currentCountdownTime));
                if (RaceSounds* sounds = RaceSounds::current) sounds->CountdownStep(currentCountdownTime);
            }
        }
        return;
    }
    // Cleared before the race starts, so the steps below run once per countdown and later frames
    // leave at the top.
    startCountdown = false;
    if (RaceScreen* screen = RaceScreen::current) screen->SetCountDownText("GO!");
    if (RaceSounds* sounds = RaceSounds::current) sounds->StartSignal();
    StartRace();
    StartRoutine(ClearCountdownText());
}

eng::Routine RaceManager::ClearCountdownText()
{
    // Runs beside the race that has just started, so "GO!" stays up for a second without holding
    // anything back.
    co_await eng::WaitSeconds{1.0f};
    if (RaceScreen* screen = RaceScreen::current) screen->SetCountDownText("");
}

// Hands control to the vehicles and opens the race. For an elimination race it also lists the
// racers still in, which CalculateEliminationTime later thins out.
void RaceManager::StartRace()
{
    const std::vector<Statistics*> racers = world().FindObjectsOfType<Statistics>();
    for (Statistics* racer : racers) {
        if (auto* controller = racer->GetComponent<DRV_CarControllerV3>()) controller->canControl = true;
        if (_raceType == RaceType::Elimination) eliminationList.emplace_back(racer);
    }
    if (ReplayManager* replay = GetComponent<ReplayManager>(); replay && enableReplay) {
        // The recording gets the same racers that were just given control.
        replay->GetRacersAndStartRecording(racers);
    }
    if (RaceSounds* sounds = RaceSounds::current) sounds->RaceStarted();
    // Respawns and the elimination clock wait for this flag.
    raceStarted = true;
}

void RaceManager::SwitchRaceState(RaceState state)
{
    // Stored before the panels refresh, so a panel that reads the state sees the new one.
    _raceState = state;
    if (RaceScreen* screen = RaceScreen::current) screen->UpdateUIPanels();
}

// ---------------------------------------------------------------- every frame

void RaceManager::Update()
{
    // The countdown goes first, so the elimination clock already runs in the frame in which the
    // race starts.
    CountdownStep();
    if (_raceType == RaceType::Elimination) CalculateEliminationTime();
}

// Each time the interval runs out, knocks out the racer in last place, then checks whether the
// player is the only one left. Nothing happens before the start or once the state is Complete.
void RaceManager::CalculateEliminationTime()
{
    if (!raceStarted || _raceState == RaceState::Complete) return;
    // Runs on while the player is out, so the opponents go on being eliminated.
    eliminationCounter -= world().time().deltaTime();
    if (eliminationCounter > 0.0f) return;
    // Set back to the full interval, so any overshoot of the last frame is dropped and not carried
    // over.
    eliminationCounter = eliminationTime;

    // With a single racer left there is nobody to knock out.
    if (RankManager::instance && RankManager::instance->currentRacers >= 2) KnockoutRacer(GetLastPlace());

    // Done after the knock-out, so the racer just put out leaves the list in the same frame and
    // the player's win shows at once. Racers whose objects are gone are dropped as well.
    std::erase_if(eliminationList, [](const eng::Handle<Statistics>& racer) { return !racer || racer->knockedOut; });
    if (eliminationList.size() == 1 && eliminationList.front()->object().CompareTag(tags::Player)) {
        eliminationList.front()->FinishRace();   // the player is the last one left
    }
}

// ---------------------------------------------------------------- knock-outs and the finish

void RaceManager::KnockoutRacer(Statistics* racer)
{
    // GetLastPlace may find no one, so null is accepted and ignored.
    if (!racer) return;
    // Set before the standings are recounted at the end, so the recount can already see it.
    racer->knockedOut = true;
    const KnockoutTexts texts = KnockoutTextsFor(_raceType);
    if (racer->object().CompareTag(tags::Player)) {
        // Out during a pause: the race goes on at full speed for the others, as it would unpaused.
        const bool paused = _raceState == RaceState::Paused;
        SwitchRaceState(RaceState::KnockedOut);
        if (paused) RestoreTimeAndVolume();
        // The player's vehicle is switched to its AI mode, the fail screen appears and the
        // recording stops; for an opponent none of this happens.
        racer->AIMode();
        if (RaceScreen* screen = RaceScreen::current) screen->SetFailRace(texts.title, texts.reason);
        if (ReplayManager::instance) ReplayManager::instance->StopRecording();
    }
    if (RaceScreen* screen = RaceScreen::current; showRaceInfoMessages && screen) {
        screen->ShowRaceInfo(racer->racerDetails.racerName + std::string(texts.suffix), 2.0f, RaceScreen::kMessageColour);
    }
    // Out of the way of the others for the rest of the race.
    ChangeLayer(racer->object(), layerNames::IgnoreCollision);
    if (RankManager::instance) RankManager::instance->RefreshRacerCount();
}

Statistics* RaceManager::GetLastPlace() const
{
    const RankManager* standings = RankManager::instance;
    if (!standings) return nullptr;
    // Places count from 0 here: with 5 racers in the count, the last is entry 4. The check below
    // covers an empty count and a ranking list shorter than the count.
    const int last = standings->currentRacers - 1;
    if (last < 0 || static_cast<std::size_t>(last) >= standings->racerRanks.size()) return nullptr;
    const eng::Object* vehicle = standings->racerRanks[static_cast<std::size_t>(last)].racer.Get();
    return vehicle ? vehicle->GetComponent<Statistics>() : nullptr;
}

void RaceManager::EndRace(int rank)
{
    // Finished during a pause: the end of the race flows on at full speed, as it would unpaused.
    if (_raceState == RaceState::Paused) {
        // The state goes back first, because EndRaceRoutine waits on scaled time and its three
        // seconds would last 300 at the paused time scale.
        SwitchRaceState(stateBeforePause);
        RestoreTimeAndVolume();
    }
    StartRoutine(EndRaceRoutine());
    // From here on PauseRace does nothing, so a pause can no longer stretch the wait in
    // EndRaceRoutine.
    raceCompleted = true;
    GrantRewards(rank);
    if (ReplayManager::instance) ReplayManager::instance->StopRecording();
}

eng::Routine RaceManager::EndRaceRoutine()
{
    if (RaceScreen* screen = RaceScreen::current) {
        screen->DisableRacePanelChildren();
        screen->SetFinishedText("RACE COMPLETED");
    }
    // The state is not Complete yet during this wait, so eliminations can still take place in it.
    co_await eng::WaitSeconds{3.0f};
    if (autoStartReplay) StartAutoReplay();
    // Comes after StartAutoReplay, so Complete replaces the Replay state and this call is what
    // refreshes the panels.
    SwitchRaceState(RaceState::Complete);
}

void RaceManager::GrantRewards(int rank)
{
    // Ranks count from 1: rank 1 reads entry 0. A rank beyond the list earns nothing, so with 3
    // entries fourth place goes away empty-handed.
    if (rank < 1 || static_cast<std::size_t>(rank) > raceRewards.size()) return;
    const RaceRewards& reward = raceRewards[static_cast<std::size_t>(rank - 1)];
    RaceScreen* ui = RaceScreen::current;
    eng::SettingsStore& store = GameStore::Of(world());

    // Currency is added on every call with an amount of at least 1, while the two unlocks below
    // are skipped once their key is stored.
    if (reward.currency >= 1) {
        PlayerData::AddCurrency(store, reward.currency);
        if (ui) ui->SetRewardText(eng::FormatN0(reward.currency), "", "");
        eng::log::Debug("Reward Currency : {}", reward.currency);
    }
    // Whatever its value, a key that exists means the item was already granted.
    if (!reward.vehicleUnlock.empty() && !store.FindInt(reward.vehicleUnlock)) {
        PlayerData::Unlock(store, reward.vehicleUnlock);
        if (ui) ui->SetRewardText("", reward.vehicleUnlock, "");
        eng::log::Debug("Reward Vehicle : {}", reward.vehicleUnlock);
    }
    if (!reward.trackUnlock.empty() && !store.FindInt(reward.trackUnlock)) {
        PlayerData::Unlock(store, reward.trackUnlock);
        if (ui) ui->SetRewardText("", "", reward.trackUnlock);
        eng::log::Debug("Reward Track : {}", reward.trackUnlock);
    }
}

void RaceManager::StartAutoReplay()
{
    ReplayManager* replay = ReplayManager::instance;
    // Without a recorded frame there is nothing to show, so the state, the camera and the vehicles
    // stay as they are.
    if (!replay || replay->TotalFrames < 1) return;
    if (RaceScreen* screen = RaceScreen::current) screen->FadeOut(0.5f);
    _raceState = RaceState::Replay;   // no panel refresh: Complete follows at once
    replay->replayState = ReplayState::Playing;
    if (RaceCameras* cameras = RaceCameras::current) cameras->ActivateCinematicCamera();
    // The live inputs are switched off so that they do not compete with the playback for the
    // vehicles.
    for (const ReplayManager::Racer& recorded : replay->racers) {
        if (eng::Object* vehicle = recorded.racer.Get()) DisableRacerInput(*vehicle);
    }
}

// Takes a vehicle away from both its player and its computer driver and brakes it. Replays and the
// ghost use it, and each part is optional, so it works on a vehicle that lacks some of these
// components.
void RaceManager::DisableRacerInput(eng::Object& vehicle)
{
    if (auto* input = vehicle.GetComponent<PlayerControl>()) input->SetEnabled(false);
    if (auto* driver = vehicle.GetComponent<OpponentControl>()) driver->SetEnabled(false);
    // This also makes ProgressTracker report 100 % for the vehicle.
    if (auto* record = vehicle.GetComponent<Statistics>()) record->finishedRace = true;
    if (auto* controller = vehicle.GetComponent<DRV_CarControllerV3>()) {
        controller->canControl = false;
        // A computer-driven vehicle keeps whatever its driver wrote last: stop it for real.
        controller->gasInput = 0.0f;
        controller->steerInput = 0.0f;
        controller->boostInput = 0.0f;
        controller->brakeInput = 1.0f;
        // In reverse or neutral the automatic box would turn that brake into throttle.
        controller->LeaveReverse();
    }
}

// ---------------------------------------------------------------- pause

void RaceManager::PauseRace()
{
    // No pause on the starting grid or after the finish; knocked out or racing, it is allowed.
    if (raceCompleted || _raceState == RaceState::StartingGrid) return;
    if (_raceState == RaceState::Paused) {
        if (AdsManagerWrapper::Instance) AdsManagerWrapper::Instance->mtAnalytic("game_pause");
        // Back to the state before the pause: a knocked-out player stays out.
        SwitchRaceState(stateBeforePause);
        RestoreTimeAndVolume();
        return;
    }
    // Must be saved before the switch overwrites it, as both resuming and EndRace return to it.
    stateBeforePause = _raceState;
    SwitchRaceState(RaceState::Paused);
    // At this scale one second of game time takes 100 real seconds.
    world().time().SetTimeScale(kPausedTimeScale);
    if (auto* audio = world().GetSubsystem<eng::Audio>()) audio->SetMasterVolume(0.0f);
}

// Undoes both effects of a pause and leaves the race state to the caller. OnDestroy, KnockoutRacer
// and EndRace use it as well as PauseRace.
void RaceManager::RestoreTimeAndVolume()
{
    world().time().SetTimeScale(1.0f);
    // Without a sound manager nothing would ever unmute the scene.
    if (RaceSounds* sounds = RaceSounds::current) {
        sounds->SetVolume();
    } else {
        RaceSounds::ApplyStoredVolume(world());
    }
}

// ---------------------------------------------------------------- respawn

void RaceManager::RespawnRacer(eng::Object& racer, eng::Object* target, float ignoreCollisionTime)
{
    // Refused before the start, and when there is no node to go to, such as when Respawn finds no
    // last passed node.
    if (!raceStarted || !target) return;
    // Handles are passed because the routine outlives this call, and either object may be
    // destroyed while it waits.
    StartRoutine(RespawnRoutine(racer.handle(), target->handle(), ignoreCollisionTime));
}

void RaceManager::Respawn()
{
    eng::Object* vehicle = player.Get();
    const Statistics* record = vehicle ? vehicle->GetComponent<Statistics>() : nullptr;
    if (record) RespawnRacer(*vehicle, record->lastPassedNode.Get(), 3.0f);
}

eng::Routine RaceManager::RespawnRoutine(eng::Handle<eng::Object> racer, eng::Handle<eng::Object> target, float seconds)
{
    eng::Object* vehicle = racer.Get();
    const eng::Object* node = target.Get();
    if (!vehicle || !node) co_return;

    // Motion is cleared first, so the vehicle does not carry its old speed into the new place.
    StopBody(*vehicle);
    // The node's rotation points to the next node since PrepareRouteNodes, so the vehicle comes
    // back facing along the route.
    PlaceBody(*vehicle, node->transform().position() + eng::Vec3(0.0f, kRespawnLift, 0.0f), node->transform().rotation());
    if (Statistics* placed = vehicle->GetComponent<Statistics>()) placed->respawns += 1;

    // The layers to come back to are those from before the first of overlapping respawns.
    auto entry = std::find_if(respawning.begin(), respawning.end(), [&](const RespawnLayers& r) { return r.racer == racer; });
    if (entry == respawning.end()) {
        RespawnLayers saved{racer, {}, 0};
        // Read before ChangeLayer below overwrites them, part by part, since the parts may be on
        // different layers.
        for (eng::Object* part : vehicle->Descendants()) saved.layers.emplace_back(part, part->layer());
        respawning.push_back(std::move(saved));
        entry = respawning.end() - 1;
    }
    // Counts the respawns still waiting. If two of 3 seconds begin at 0 s and 1 s, the first ends
    // at 3 s and takes the count from 2 to 1; the second ends at 4 s, reaches 0 and restores the
    // layers.
    entry->inFlight += 1;
    ChangeLayer(*vehicle, layerNames::IgnoreCollision);

    co_await eng::WaitSeconds{seconds};

    // Searched again, because other respawns may have added or removed entries during the wait,
    // which makes the old iterator invalid.
    entry = std::find_if(respawning.begin(), respawning.end(), [&](const RespawnLayers& r) { return r.racer == racer; });
    if (entry == respawning.end() || --entry->inFlight > 0) co_return;
    // The vehicle may be gone after the wait, so its handle is tested again before use.
    const Statistics* record = racer ? racer->GetComponent<Statistics>() : nullptr;
    // A knocked-out racer stays out of the others' way for the rest of the race.
    if (racer && !(record && record->knockedOut)) {
        for (const auto& [part, layer] : entry->layers) {
            if (eng::Object* o = part.Get()) o->SetLayer(layer);
        }
    }
    // Removed even if the vehicle is gone or knocked out, so a later respawn saves the layers
    // afresh.
    respawning.erase(entry);
}

// ---------------------------------------------------------------- ghost

void RaceManager::CreateGhostVehicle(eng::Object& vehicle)
{
    // One ghost at a time: the previous one is destroyed before its handle is overwritten.
    if (eng::Object* previous = activeGhostCar.Get()) world().Destroy(*previous);

    // Readied as a template before it comes to life, so that making the ghost changes nothing
    // of the race: no draws from its random source, no body in its physics, no work per step.
    eng::Object& copy = world().CreateTemplateCopy(vehicle, "Ghost");
    copy.transform().SetPositionAndRotation(eng::Zero, eng::Identity);
    copy.SetTag("Untagged");
    // Played back, never driven: a copy that counted as driven by the player would announce
    // itself as the player's vehicle and take the controls and the camera from the real one.
    if (auto* controller = copy.GetComponent<DRV_CarControllerV3>()) controller->externalController = true;
    GhostVehicle::PrepareCopy(copy);
    // Tag, controller and ghost set-up are settled before this call, as the copy comes to life
    // here. The layer change and input shutdown follow on the live object.
    world().PromoteTemplate(copy);
    activeGhostCar = &copy;
    ChangeLayer(copy, layerNames::IgnoreCollision);
    DisableRacerInput(copy);
    if (auto* ghost = copy.GetComponent<GhostVehicle>()) ghost->StartGhost();
}

// ---------------------------------------------------------------- helpers

std::string RaceManager::FormatTime(float seconds) { return TimeText(seconds); }

void RaceManager::ChangeLayer(eng::Object& racer, std::string_view layerName)
{
    const int layer = world().layers().NameToLayer(layerName);
    // An unknown name leaves the vehicle's layers untouched.
    if (layer < 0) {
        eng::log::Error("There is no physics layer named \"{}\".", layerName);
        return;
    }
    for (eng::Object* part : racer.Descendants()) part->SetLayer(layer);
}

std::string RaceManager::ReplaceString(std::string_view value, std::string_view toRemove)
{
    return eng::RemoveAll(value, toRemove);
}
