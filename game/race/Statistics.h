#pragma once
#include "engine/core/Component.h"
#include "game/race/Checkpoint.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

// The racer record, one per racer vehicle (on its root object, next to its ProgressTracker):
// route nodes and laps, time checkpoints, the lap and race timers with their texts, the best
// lap (kept per track for the player), wrong-way detection, automatic respawn, finishing and
// knock-out, and handing the vehicle to the computer driver and back.
//
// Every frame, in this order: route nodes, timers, wrong way, respawn. Finish-line and
// checkpoint entries arrive as trigger contacts during the physics steps before that.
class Statistics final : public eng::Component {
public:
    struct RacerDetails {
        std::string racerName;    // overwritten by the race manager with the player or an opponent name
        std::string vehicleName;

        void Describe(eng::FieldVisitor& v)
        {
            eng::Field(v, "racerName", racerName);
            eng::Field(v, "vehicleName", vehicleName);
        }
    };

    RacerDetails racerDetails;
    int rank = 0;          // 1 = leader; written by the standings twice a second
    int lap = 1;
    int checkpoint = 0;    // time checkpoints passed in the whole race

    // Time texts, "MM:SS:HH". currentLapTime shows the lap timer, which counts down in count-down
    // races; prevLapTime and bestLapTime are lap durations in every race type. The two running
    // clocks are written out only when read (as of the last frame; empty before the first): a
    // race without a screen would otherwise format them for every racer every frame.
    std::string currentLapTime() const;
    std::string prevLapTime;
    std::string totalRaceTime() const;
    std::string bestLapTime;

    eng::Handle<eng::Object> lastPassedNode;   // where a respawn puts the racer back
    eng::Handle<eng::Object> target;           // the ProgressTracker's look-ahead node
    int currentNodeNumber = 0;                 // index in path of the next node to pass
    std::vector<eng::Handle<eng::Object>> path;
    std::vector<bool> passednodes;             // per path node, in this lap
    std::vector<eng::Handle<eng::Object>> checkpoints;
    std::vector<bool> passedcheckpoints;       // per checkpoint, in this lap

    bool finishedRace = false;
    bool knockedOut = false;
    bool goingWrongway = false;
    bool passedAllNodes = false;   // a finish-line crossing counts only once this is set
    bool infiniteLaps = false;
    float speedRecord = 0.0f;      // speed-trap total; nothing adds to it
    int respawns = 0;              // times the race manager put this racer back on the route

    /// Seconds of race time this racer has run (the number behind totalRaceTime).
    float TotalSeconds() const { return totalTimeCounter; }
    /// Best lap of this race in seconds (the number behind bestLapTime); 0 = none yet.
    float BestLapSeconds() const { return bestLapCounter; }
    /// When this racer's race ended, on the physics clock (Time::fixedTime): the moment it crossed
    /// the line, to a fraction of a step; infinity while it races. Places at the finish follow it.
    double FinishMoment() const { return finishMoment; }

    /// Ends this racer's race; the player's ends the race for the race manager too.
    void FinishRace();
    /// Hands the vehicle to the computer driver.
    void AIMode();
    /// Gives the vehicle back to the player's input.
    void PlayerMode();

    // Steps of a lap end, public for the race tools.
    void NewLap();
    void RegisterCheckpoint(CheckpointType type, float timeAdd);
    void CheckForBestTime();
    void GhostVehicleLogic(bool firstLap, bool beatLastLap);

    void Describe(eng::FieldVisitor& v) override;

protected:
    void Start() override;
    void Update() override;
    void OnTriggerEnter(const eng::TriggerContact& contact) override;

private:
    void FindPath();
    void FindCheckpoints();
    void Initialize();
    void GetPath();
    void CalculateRaceTimes();
    /// `yaw`: the racer's, in degrees (0..360).
    void CheckForWrongway(float yaw);
    /// `roll`: the racer's, in degrees (0..360).
    void CheckForRespawn(float roll);
    void StoreBestTime(float lapSeconds);
    /// When the collider entering the line crossed its near face, within the step just simulated.
    double CrossingMoment(const eng::TriggerContact& contact) const;
    eng::Routine EndRaceAfterThisStep();
    void ShowInfo(std::string_view text, float seconds) const;

    float lapTimeCounter = 0.0f;    // seconds; counts down in count-down races
    float totalTimeCounter = 0.0f;
    float prevLapCounter = 0.0f;    // duration of the previous lap
    float bestLapCounter = 0.0f;    // duration of the best lap of this race; 0 = none yet
    float registerDistance = 10.0f;
    float reviveTimer = 0.0f;       // seconds flipped or wrong-way
    float wrongwayTimer = 0.0f;     // seconds driving against the route
    // Seconds since the lap began, counting up in every race type: lap times, the best lap and
    // the ghost's choice of lap are lap durations, which the lap timer of a count-down race is not.
    float lapDuration = 0.0f;
    // The clocks as of the last frame, what the running time texts show.
    float shownLapTime = 0.0f;
    float shownTotalTime = 0.0f;
    bool timesShown = false;
    double finishMoment = std::numeric_limits<double>::infinity();
    // Set while a finish-line entry is handled: the moment the racer crossed the line.
    std::optional<double> lineCrossing;
};
