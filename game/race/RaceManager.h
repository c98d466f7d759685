#pragma once
#include "engine/core/Component.h"
#include "game/ai/DRV_AIWaypointsContainer.h"
#include "game/common/AiDifficulty.h"
#include "game/common/RaceEnums.h"
#include "game/race/RaceRewards.h"
#include "game/race/Statistics.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Resources;
}

// The controller of a race scene: the race configuration, the grid, the countdown and the start,
// the elimination clock, knock-outs, the end of the player's race and its rewards, pausing,
// respawns and the ghost of the best lap.
//
// Created: publishes itself and applies the stored race set-up. First frame: start-up (race-type
// rules, route nodes, grid, names, countdown). Every frame: the countdown step, then the
// elimination clock.
class RaceManager : public eng::Component {
public:
    /// The most laps a race runs; more are cut to this.
    static constexpr int kMaxLaps = 1000;
    /// Racer names from outside (the player's, "RacerNames") are cut to this many characters.
    static constexpr std::size_t kMaxNameLength = 24;

    /// The race manager of the scene running on this thread; null when there is none.
    static inline thread_local RaceManager* instance = nullptr;

    AiDifficulty aiDifficulty = AiDifficulty::Easy;
    RaceType _raceType = RaceType::Circuit;
    RaceState _raceState = RaceState::StartingGrid;
    PlayerSpawnPosition _playerSpawnPosition = PlayerSpawnPosition::Randomized;
    AISpawnType _aiSpawnType = AISpawnType::Randomized;
    TimerType timerType = TimerType::CountUp;   // set from the race type at start-up
    int totalLaps = 3;
    int totalRacers = 4;        // player included
    int playerStartRank = 4;    // the player's grid slot, 1-based
    int countdownFrom = 3;
    float countdownDelay = 3.0f;          // seconds between the grid being ready and the countdown
    float initialCheckpointTime = 10.0f;  // starting lap timer of a Checkpoints race
    float eliminationTime = 30.0f;        // seconds between two eliminations
    float eliminationCounter = 0.0f;      // seconds until the next elimination
    float ghostAlpha = 0.3f;

    eng::Handle<eng::Object> pathContainer;         // route nodes are its descendants
    eng::Handle<eng::Object> spawnpointContainer;   // grid slots are its descendants
    eng::Handle<eng::Object> checkpointContainer;
    eng::Handle<eng::Object> playerCar;             // template; chosen from PlayerCars at start-up
    std::vector<eng::Handle<eng::Object>> PlayerCars;   // in the order of the menu's vehicle list
    eng::Handle<eng::Object> playerPointer;         // templates of the markers and labels
    eng::Handle<eng::Object> opponentPointer;
    eng::Handle<eng::Object> racerName;
    eng::Handle<eng::Object> activeGhostCar;
    std::vector<eng::Handle<eng::Object>> opponentCars;   // templates; some spawn modes consume them
    std::vector<eng::Handle<eng::Object>> spawnpoints;    // grid slots, filled at start-up
    std::vector<RaceRewards> raceRewards;                 // index = finishing place - 1
    std::vector<std::string> opponentNamesList;           // names still available
    std::vector<eng::Handle<Statistics>> eliminationList; // racers still in an Elimination race
    std::string playerName = "You";
    eng::Handle<eng::Object> player;                      // the player's vehicle on the grid

    bool continueAfterFinish = true;
    bool showRacerNames = true;
    bool showRacerPointers = true;
    bool showRaceInfoMessages = true;
    bool forceWrongwayRespawn = false;
    bool raceStarted = false;
    bool raceCompleted = false;
    bool loadRacePreferences = false;   // apply the stored race set-up when the scene starts
    bool allowDuplicateRacers = false;
    bool assignAiRacerNames = true;
    bool assignPlayerName = true;
    bool enableGhostVehicle = true;
    bool useGhostMaterial = false;
    bool enableReplay = true;
    bool autoStartReplay = false;
    bool showStartingGrid = false;
    bool timeTrialAutoDrive = true;
    eng::Handle<DRV_AIWaypointsContainer> AICarParth;   // route of every opponent's waypoint driver

    /// The start countdown, after `delay` seconds of game time.
    eng::Routine Countdown(float delay);
    /// Releases every vehicle.
    void StartRace();
    void SwitchRaceState(RaceState state);
    /// Pauses (time scale 0.01) or resumes to the state the race was in before the pause.
    void PauseRace();
    /// Ends the player's race, finishing in place `rank`; a race paused meanwhile is resumed.
    void EndRace(int rank);
    void KnockoutRacer(Statistics* racer);
    /// The racer in the last place still in the race, or null.
    Statistics* GetLastPlace() const;
    /// Once the race has started: puts `racer` on `target` and lets it ignore collisions for a while.
    void RespawnRacer(eng::Object& racer, eng::Object* target, float ignoreCollisionTime);
    /// Respawns the player's vehicle at its last passed route node.
    void Respawn();
    /// Stops a racer: its drivers off, its record finished, its vehicle braking without control.
    void DisableRacerInput(eng::Object& vehicle);
    /// Replaces the ghost on the track by a copy of `vehicle` replaying its kept lap.
    void CreateGhostVehicle(eng::Object& vehicle);
    static std::string FormatTime(float seconds);
    /// Puts every descendant of `racer` (not `racer` itself) on the named layer.
    void ChangeLayer(eng::Object& racer, std::string_view layerName);
    static std::string ReplaceString(std::string_view value, std::string_view toRemove);

    void Describe(eng::FieldVisitor& v) override;

protected:
    void OnCreate() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    // The layers of a racer's descendants before its first respawn still in flight.
    struct RespawnLayers {
        eng::Handle<eng::Object> racer;
        std::vector<std::pair<eng::Handle<eng::Object>, int>> layers;
        int inFlight = 0;
    };

    void PrepareRouteNodes();
    void SpawnRacers();
    void NameRacers();
    void LoadRacerNames();
    eng::Object* SpawnOpponent(eng::Object& gridSlot);
    void CountdownStep();
    void CalculateEliminationTime();
    void GrantRewards(int rank);
    eng::Routine ClearCountdownText();
    eng::Routine EndRaceRoutine();
    void StartAutoReplay();
    eng::Routine RespawnRoutine(eng::Handle<eng::Object> racer, eng::Handle<eng::Object> target, float seconds);
    /// Undoes a pause: normal time scale and the stored master volume.
    void RestoreTimeAndVolume();

    int currentCountdownTime = 0;
    float countdownTimer = 1.0f;
    bool startCountdown = false;
    RaceState stateBeforePause = RaceState::Racing;
    std::vector<RespawnLayers> respawning;
};
