/*
 * Rebuilds the standings every frame from two lists: the trackers still racing and the frozen
 * entries of knocked-out racers. RefreshRacerCount files each racer under one of them and sets
 * currentRacers, which splits the standings: slots below it are sorted, the rest are filled from
 * the frozen list. It has to run again after a spawn or knock-out, because the per-frame ordering
 * relies on its count. The places written to Statistics::rank feed back into the next ordering as
 * its tie-break.
 */
#include "game/race/RankManager.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/race/ProgressTracker.h"
#include "game/race/Statistics.h"

#include <algorithm>
#include <cmath>


namespace {
constexpr float kFirstRanking = 0.1f;   // seconds after start
constexpr float kRankingInterval = 0.5f;
// Completions are rounded to 0.01, so this tie-break keeps equal racers in their previous places.
constexpr float kRankTieBreak = 10000.0f;
} // namespace

bool RankManager::Ranker::Less(const Ranker& x, const Ranker& y)
{
    if (x.finishedRace != y.finishedRace) return y.finishedRace;
    if (x.finishedRace && x.finishMoment != y.finishMoment) return x.finishMoment > y.finishMoment;
    // Plain < would make NaN equivalent to every number, so the sorted order would depend on the
    // input order.
    if (std::isnan(x.raceCompletion)) return !std::isnan(y.raceCompletion);
    if (std::isnan(y.raceCompletion)) return false;
    return x.raceCompletion < y.raceCompletion;
}

void RankManager::OnCreate() { instance = this; }

void RankManager::OnDestroy()
{
    // A manager that has published itself since then must stay published.
    if (instance == this) instance = nullptr;
}

void RankManager::Start() { StartRoutine(RankEvery(kFirstRanking, kRankingInterval)); }

eng::Routine RankManager::RankEvery(float first, float interval)
{
    // Due times are kept on the game clock so that the places change every 0.5 s exactly,
    // whatever the frame time.
    double due = world().time().time() + first;
    for (;;) {
        // A late wake-up shortens the next wait: due at 0.6 but woken at 0.63, the next ranking is
        // due at 1.1 and the wait is 0.47 s.
        co_await eng::WaitSeconds{static_cast<float>(due - world().time().time())};
        SetCarRank();
        due += interval;
    }
}

void RankManager::RefreshRacerCount()
{
    const std::vector<Statistics*> records = world().FindObjectsOfType<Statistics>();
    totalRacers = static_cast<int>(records.size());
    std::erase_if(racerStats, [](const eng::Handle<ProgressTracker>& h) { return !h; });

    for (Statistics* stats : records) {
        ProgressTracker* tracker = stats->GetComponent<ProgressTracker>();
        if (!tracker) continue;
        const eng::Handle<ProgressTracker> handle(tracker);
        const auto inRace = std::find(racerStats.begin(), racerStats.end(), handle);
        if (!stats->knockedOut) {
            if (inRace == racerStats.end()) racerStats.push_back(handle);
            continue;
        }
        if (inRace != racerStats.end()) racerStats.erase(inRace);
        eng::Object* vehicle = &stats->object();
        const bool known = std::any_of(knockedOut.begin(), knockedOut.end(),
                                       [&](const Ranker& r) { return r.racer.Get() == vehicle; });
        // A racer is frozen once; later recounts must not replace its values or its position in
        // the knock-out order.
        if (known) continue;
        // Its values as last ordered, so it keeps the place it had when it dropped out.
        Ranker frozen{vehicle, tracker->raceCompletion - static_cast<float>(stats->rank) / kRankTieBreak,
                      stats->speedRecord, stats->finishedRace, stats->FinishMoment()};
        // The entry built above remains only for a racer the standings do not list, such as one
        // knocked out before the first ordering.
        for (const Ranker& listed : racerRanks) {
            if (listed.racer.Get() == vehicle) frozen = listed;
        }
        knockedOut.push_back(frozen);
    }

    if (records.size() > kMaxRacers && !reportedTooMany) {
        reportedTooMany = true;
        eng::log::Error("{} racers in the scene; the standings list the first {} only.", records.size(), kMaxRacers);
    }
    // Done after the loop, which still reads the old entries to freeze them.
    if (racerRanks.size() > records.size()) racerRanks.resize(records.size());
    currentRacers = static_cast<int>(racerStats.size());
}

void RankManager::Update() { Order(); }

void RankManager::Order()
{
    const std::size_t slots = racerRanks.size();
    // The clamp to 0 matters before the cast: a negative count would turn into a huge unsigned
    // one.
    const std::size_t racing = std::min(static_cast<std::size_t>(std::max(currentRacers, 0)), slots);

    std::size_t filled = 0;
    for (std::size_t k = 0; k < racerStats.size() && filled < racing; ++k) {
        const ProgressTracker* tracker = racerStats[k].Get();
        if (!tracker) continue;
        const Statistics* stats = tracker->GetComponent<Statistics>();
        Ranker& entry = racerRanks[filled++];
        entry.racer = &tracker->object();
        // Two racers at 42.50 placed 2nd and 3rd get keys 42.4998 and 42.4997, so the 2nd stays
        // ahead.
        entry.raceCompletion = tracker->raceCompletion - (stats ? static_cast<float>(stats->rank) / kRankTieBreak : 0.0f);
        entry.speedRecord = stats ? stats->speedRecord : 0.0f;
        entry.finishedRace = stats && stats->finishedRace;
        entry.finishMoment = stats ? stats->FinishMoment() : std::numeric_limits<double>::infinity();
    }
    // Trackers can vanish between recounts; blanking the leftover slots keeps last frame's
    // vehicles from being listed twice.
    for (std::size_t k = filled; k < racing; ++k) racerRanks[k] = Ranker{};

    // Highest completion first. Insertion sort: stable, allocation-free, and linear on the
    // nearly sorted list every frame brings.
    for (std::size_t i = 1; i < filled; ++i) {
        Ranker moving = racerRanks[i];
        std::size_t j = i;
        while (j > 0 && Ranker::Less(racerRanks[j - 1], moving)) {
            racerRanks[j] = racerRanks[j - 1];
            --j;
        }
        racerRanks[j] = moving;
    }

    // With 5 slots, 3 racing and A knocked out before B, slot 3 gets B and slot 4 gets A.
    std::size_t next = racing;
    for (auto it = knockedOut.rbegin(); it != knockedOut.rend() && next < slots; ++it) racerRanks[next++] = *it;
}

// Uses the order left by the last Order call without sorting. Knocked-out racers lie beyond the
// racing slots, so their rank stays as it was.
void RankManager::SetCarRank()
{
    const std::size_t racing = std::min(static_cast<std::size_t>(std::max(currentRacers, 0)), racerRanks.size());
    for (std::size_t k = 0; k < racing; ++k) {
        const eng::Object* vehicle = racerRanks[k].racer.Get();
        if (Statistics* stats = vehicle ? vehicle->GetComponent<Statistics>() : nullptr) {
            stats->rank = static_cast<int>(k) + 1;
        }
    }
}

void RankManager::RankFinishers()
{
    // The last ordering predates this finish; the caller must already have set finishedRace and
    // the finish moment. Racers still driving keep their old places until the next SetCarRank.
    Order();
    const std::size_t racing = std::min(static_cast<std::size_t>(std::max(currentRacers, 0)), racerRanks.size());
    // Finishers fill the first slots, in the order they crossed the line.
    for (std::size_t k = 0; k < racing && racerRanks[k].finishedRace; ++k) {
        const eng::Object* vehicle = racerRanks[k].racer.Get();
        if (Statistics* stats = vehicle ? vehicle->GetComponent<Statistics>() : nullptr) {
            stats->rank = static_cast<int>(k) + 1;
        }
    }
}
