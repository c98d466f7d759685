#pragma once
#include "engine/core/Component.h"

#include <limits>
#include <vector>

class ProgressTracker;

// The standings of a race scene. Every frame the racers are ordered by race completion, leader
// first, finished racers ahead of those still racing in the order they finished; twice a second
// each racer still in the race gets its place (Statistics::rank), a finisher at once. Racers
// still in the race come first, knocked-out racers after them, latest knock-out first, with the
// values they had when they dropped out.
class RankManager final : public eng::Component {
public:
    struct Ranker {
        eng::Handle<eng::Object> racer;   // the racer's vehicle; none until a racer is placed
        float raceCompletion = 0.0f;      // sort key
        float speedRecord = 0.0f;
        // A racer about to cross the line can read a little over 100 %; one that has finished
        // still belongs ahead of it.
        bool finishedRace = false;
        // Finishers are placed by when they crossed the line (physics clock), never by a
        // place given up to half a second earlier.
        double finishMoment = std::numeric_limits<double>::infinity();

        /// Unfinished before finished, finishers by their finishing moment, the latest first,
        /// then ascending by completion with NaN first: a total order, so sorting is always defined.
        static bool Less(const Ranker& x, const Ranker& y);
    };

    static constexpr std::size_t kMaxRacers = 100;

    /// The standings of the running scene; null when there is none.
    static inline thread_local RankManager* instance = nullptr;

    std::vector<Ranker> racerRanks = std::vector<Ranker>(kMaxRacers);   // index 0 is the leader
    std::vector<eng::Handle<ProgressTracker>> racerStats;               // racers still in the race
    int totalRacers = 0;     // racer records in the scene, knocked-out ones included
    int currentRacers = 0;   // racers still in the race

    /// Recounts the racers; called after spawning and after every knock-out.
    void RefreshRacerCount();
    /// Gives each racer still in the race its place.
    void SetCarRank();
    /// Orders the standings now and gives every finisher its place at once: called whenever a
    /// racer finishes, so that places at the finish follow the order of crossing the line.
    void RankFinishers();

protected:
    void OnCreate() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    eng::Routine RankEvery(float first, float interval);
    void Order();

    // Knocked-out racers in the order they dropped out, each with its values at that moment.
    std::vector<Ranker> knockedOut;
    bool reportedTooMany = false;
};
