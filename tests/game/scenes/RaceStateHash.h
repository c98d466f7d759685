#pragma once
// The whole state of a race folded into one hash: every racer's pose, velocities, progress,
// laps, times and place, the race's clock and state, and the outcome's standings and rewards.
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "game/race/ProgressTracker.h"
#include "game/race/RaceManager.h"
#include "game/race/Statistics.h"
#include "game/scenes/HeadlessRace.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace racetest {

// 64-bit FNV-1a over the exact bytes of every value: equal hashes mean equal races, bit for bit.
class StateHash {
public:
    template <typename T>
    void Add(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        AddBytes(bytes, sizeof(T));
    }
    void Add(std::string_view text)
    {
        Add(text.size());
        AddBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }
    void Add(const std::string& text) { Add(std::string_view(text)); }
    void Add(glm::vec3 v) { Add(v.x), Add(v.y), Add(v.z); }
    void Add(glm::quat q) { Add(q.x), Add(q.y), Add(q.z), Add(q.w); }
    std::uint64_t value() const { return state; }

private:
    void AddBytes(const unsigned char* bytes, std::size_t count)
    {
        for (std::size_t k = 0; k < count; ++k) {
            state ^= bytes[k];
            state *= 0x100000001b3ull;
        }
    }
    std::uint64_t state = 0xcbf29ce484222325ull;
};

// The state of the race in the world as it stands: every racer in hierarchy order, then the race.
inline std::uint64_t WorldStateHash(const eng::World& world)
{
    StateHash h;
    h.Add(world.time().time());
    h.Add(world.time().frameCount());
    for (const Statistics* record : world.FindObjectsOfType<Statistics>()) {
        const eng::Object& car = record->object();
        h.Add(car.name());
        h.Add(car.transform().position());
        h.Add(car.transform().rotation());
        if (const auto* body = car.GetComponent<eng::Rigidbody>()) {
            h.Add(body->velocity());
            h.Add(body->angularVelocity());
        }
        if (const auto* progress = car.GetComponent<ProgressTracker>()) {
            h.Add(progress->progressDistance);
            h.Add(progress->raceCompletion);
        }
        h.Add(record->racerDetails.racerName);
        h.Add(record->rank);
        h.Add(record->lap);
        h.Add(record->checkpoint);
        h.Add(record->currentNodeNumber);
        h.Add(record->TotalSeconds());
        h.Add(record->BestLapSeconds());
        h.Add(record->currentLapTime());
        h.Add(record->prevLapTime);
        h.Add(record->totalRaceTime());
        h.Add(record->bestLapTime);
        h.Add(record->finishedRace);
        h.Add(record->knockedOut);
        h.Add(record->goingWrongway);
        h.Add(record->respawns);
    }
    if (const RaceManager* race = RaceManager::instance) {
        h.Add(race->_raceState);
        h.Add(race->raceStarted);
        h.Add(race->raceCompleted);
        h.Add(race->eliminationCounter);
    }
    return h.value();
}

inline std::uint64_t OutcomeHash(std::uint64_t worldState, const HeadlessRaceOutcome& outcome)
{
    StateHash h;
    h.Add(worldState);
    h.Add(outcome.simulatedSeconds);
    for (const RacerResult& r : outcome.results) {
        h.Add(r.place);
        h.Add(r.name);
        h.Add(r.vehicle);
        h.Add(r.player);
        h.Add(r.status);
        h.Add(r.totalSeconds);
        h.Add(r.bestLapSeconds);
        h.Add(r.respawns);
    }
    h.Add(outcome.rewards.currency);
    h.Add(outcome.rewards.vehicle);
    h.Add(outcome.rewards.track);
    return h.value();
}

} // namespace racetest
