#include "game/scenes/HeadlessRace.h"

#include "engine/audio/Audio.h"
#include "engine/core/BakeCache.h"
#include "engine/core/World.h"
#include "engine/platform/FixedFrameSource.h"
#include "engine/platform/ProcessClock.h"
#include "engine/platform/SimulationServices.h"
#include "engine/resources/ResourceCache.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/StoreService.h"
#include "game/common/PlayerData.h"
#include "game/common/SceneNames.h"
#include "game/common/StoredKeys.h"
#include "game/common/TimeText.h"
#include "game/race/RaceManager.h"
#include "game/race/Statistics.h"
#include "game/scenes/GameComponents.h"
#include "game/scenes/RacerTemplates.h"
#include "game/scenes/TrackBuilder.h"
#include "game/vehicle/DRV_Settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <iterator>

namespace {

// One frame per physics step: nothing is drawn, so more frames would only add work.
constexpr float kFrame = eng::Time::kDefaultFixedDeltaTime;

eng::Error SetupError(const std::string& track, std::string what)
{
    return eng::Error{eng::Error::Kind::Invalid, track, 0, std::move(what)};
}

RacerResult ResultOf(const Statistics& record)
{
    const eng::Object& car = record.object();
    RacerResult r;
    r.place = record.rank;
    r.name = record.racerDetails.racerName.empty() ? car.name() : record.racerDetails.racerName;
    r.vehicle = record.racerDetails.vehicleName;
    r.player = car.tag() == tags::Player;
    r.status = record.knockedOut ? RacerStatus::KnockedOut : record.finishedRace ? RacerStatus::Finished : RacerStatus::Running;
    r.totalTime = record.totalRaceTime();
    r.totalSeconds = record.TotalSeconds();
    r.bestLap = record.bestLapTime;
    r.bestLapSeconds = record.BestLapSeconds();
    r.respawns = record.respawns;
    return r;
}

// The rewards a track can grant that the player does not own yet, and the balance before.
struct UnownedRewards {
    int currencyBefore = 0;
    std::vector<std::string> vehicles;
    std::vector<std::string> tracks;
};

UnownedRewards FindUnownedRewards(const eng::SettingsStore& store, const RaceManager& race)
{
    UnownedRewards unowned;
    unowned.currencyBefore = store.GetInt(keys::Currency, 0);
    for (const RaceRewards& reward : race.raceRewards) {
        if (!reward.vehicleUnlock.empty() && store.GetInt(reward.vehicleUnlock, 0) != stored::Owned) {
            unowned.vehicles.push_back(reward.vehicleUnlock);
        }
        if (!reward.trackUnlock.empty() && store.GetInt(reward.trackUnlock, 0) != stored::Owned) {
            unowned.tracks.push_back(reward.trackUnlock);
        }
    }
    return unowned;
}

// What the race put into the store, against what was unowned before it.
RewardsGranted Granted(const eng::SettingsStore& store, const UnownedRewards& before)
{
    RewardsGranted granted;
    granted.currency = store.GetInt(keys::Currency, 0) - before.currencyBefore;
    for (const std::string& name : before.vehicles) {
        if (granted.vehicle.empty() && store.GetInt(name, 0) == stored::Owned) granted.vehicle = name;
    }
    for (const std::string& name : before.tracks) {
        if (granted.track.empty() && store.GetInt(name, 0) == stored::Owned) granted.track = name;
    }
    return granted;
}

// Steps the world until every racer has finished or been knocked out, or until the time
// limit. Returns the frames run, counting the grid's first one.
std::int64_t RunToTheEnd(eng::World& world, const std::vector<eng::Handle<Statistics>>& racers, double timeLimit,
                         const RaceObserver& observer)
{
    const auto over = [&] {
        for (const eng::Handle<Statistics>& racer : racers) {
            const Statistics* record = racer.Get();
            if (record && !record->finishedRace && !record->knockedOut) return false;
        }
        return true;
    };
    // Counted in frames: a double summed from floats would drift from the world's own clock.
    std::int64_t frames = 1;
    const auto frameLimit = static_cast<std::int64_t>(timeLimit / kFrame);
    if (!over()) {
        eng::FixedFrameSource source(kFrame, std::max<std::int64_t>(0, frameLimit - frames));
        frames += eng::RunLoop(world, source, [&] {
            if (observer) observer(world);
            return over();
        });
    }
    return frames;
}

// The final classification. The race's own places cannot serve as they are: a racer knocked out
// mid-field keeps the place it had, which a running racer then takes too.
void Classify(std::vector<RacerResult>& results)
{
    const auto group = [](const RacerResult& r) {
        return r.status == RacerStatus::Finished ? 0 : r.status == RacerStatus::Running ? 1 : 2;
    };
    std::stable_sort(results.begin(), results.end(), [&](const RacerResult& a, const RacerResult& b) {
        if (group(a) != group(b)) return group(a) < group(b);
        // The knocked out by how long they lasted; the others by their place in the race.
        if (group(a) == 2) return a.totalSeconds > b.totalSeconds;
        return a.place < b.place;
    });
    for (std::size_t k = 0; k < results.size(); ++k) results[k].place = static_cast<int>(k) + 1;
}

} // namespace

void WriteRaceSetup(eng::SettingsStore& store, const HeadlessRaceSetup& setup)
{
    store.SetString(keys::RaceType, eng::EnumNames<RaceType>::names[static_cast<std::size_t>(setup.type)]);
    store.SetString(keys::AiDifficulty, AiDifficultyText(setup.difficulty));
    store.SetInt(keys::Opponents, setup.opponents);
    store.SetInt(keys::Laps, setup.laps);
    store.SetString(keys::PlayerName, setup.playerName);
    store.SetInt(keys::SelectedVehicle, setup.vehicle);
}

std::string_view RacerStatusText(RacerStatus status)
{
    switch (status) {
    case RacerStatus::Finished: return "finished";
    case RacerStatus::KnockedOut: return "knocked_out";
    case RacerStatus::Running: return "running";
    }
    return "running";
}

std::optional<SetupProblem> ValidateHeadlessRace(const eng::Resources& resources, const HeadlessRaceSetup& setup)
{
    const std::vector<std::string> tracks = TrackNames(resources);
    if (std::find(tracks.begin(), tracks.end(), setup.track) == tracks.end()) {
        return SetupProblem{"track", "no such track"};
    }
    const auto type = static_cast<std::size_t>(setup.type);
    if (type >= std::size(eng::EnumNames<RaceType>::names)) return SetupProblem{"type", "unknown race type"};
    if (AiDifficultyText(setup.difficulty).empty()) return SetupProblem{"difficulty", "unknown difficulty"};

    // The data the race reads, each failing under its own name.
    if (eng::Result<DRV_Settings> settings = DRV_Settings::Load(resources); !settings) {
        return SetupProblem{"", settings.error().ToString()};
    }
    const eng::Result<Track> track = Track::Load(resources, fmt::format("{}/{}", Track::kFolder, setup.track));
    if (!track) return SetupProblem{"", track.error().ToString()};

    // The race cuts what it cannot hold; asked for more, it must say so rather than race less.
    const int maxOpponents = TrackDescription::kGridSlots - 1;
    const bool needsOpponents = setup.type == RaceType::LapKnockout || setup.type == RaceType::Elimination;
    const int minOpponents = needsOpponents ? 1 : 0;
    if (setup.opponents < minOpponents || setup.opponents > maxOpponents) {
        return SetupProblem{"opponents", fmt::format("must be from {} to {}{}, not {}", minOpponents, maxOpponents,
                                                     needsOpponents ? fmt::format(" in {} races", eng::EnumNames<RaceType>::names[type]) : "",
                                                     setup.opponents)};
    }
    // A LapKnockout runs one lap per opponent whatever the laps say; the outcome tells.
    if (setup.type != RaceType::LapKnockout && (setup.laps < 1 || setup.laps > RaceManager::kMaxLaps)) {
        return SetupProblem{"laps", fmt::format("must be from 1 to {}, not {}", RaceManager::kMaxLaps, setup.laps)};
    }
    const int vehicles = static_cast<int>(track->description.race.playerCars.size());
    if (setup.vehicle < 0 || setup.vehicle >= vehicles) {
        return SetupProblem{"vehicle", fmt::format("must be from 0 to {} (the track's {} player vehicles), not {}",
                                                   vehicles - 1, vehicles, setup.vehicle)};
    }
    if (!(setup.timeLimit > 0.0 && setup.timeLimit <= HeadlessRaceSetup::kMaxTimeLimit)) {
        return SetupProblem{"timeLimit", fmt::format("must be above 0 and at most {:g} seconds, not {:g}",
                                                     HeadlessRaceSetup::kMaxTimeLimit, setup.timeLimit)};
    }
    return std::nullopt;
}

eng::Result<HeadlessRaceOutcome> RunHeadlessRace(const eng::Resources& resources, eng::SettingsStore& store,
                                                 const HeadlessRaceSetup& setup, const RaceObserver& observer)
{
    if (std::optional<SetupProblem> problem = ValidateHeadlessRace(resources, setup)) {
        if (problem->field.empty()) return SetupError(setup.track, std::move(problem->what));
        return SetupError(setup.track, fmt::format("{}: {}", problem->field, problem->what));
    }

    HeadlessRaceOutcome outcome;
    PlayerData::LoadCurrency(store);
    WriteRaceSetup(store, setup);

    RegisterGameComponents();

    eng::World world(setup.seed);
    if (setup.bakeDirectory) world.AddSubsystem<eng::BakeCache>(*setup.bakeDirectory, setup.builtBakes);
    world.AddSubsystem<eng::ResourceCache>(&resources);
    // Nobody sees skid marks here: the wheels lay none and the world makes no strips to hold them.
    DRV_Settings::Of(world).dontUseSkidmarks = true;
    world.AddSubsystem<eng::StoreService>(store);
    eng::AddSimulationServices(world);
    world.GetSubsystem<eng::Audio>()->SetAssetsDir(resources.AssetsDir());
    world.AddSubsystem<eng::SceneFiles>(world, resources);
    world.AddScene("Empty", nullptr);
    AddTrackScenes(world, resources);
    // Leave the track before the world goes, so its objects are torn down while the services live.
    struct LeaveTrack {
        eng::World& world;
        ~LeaveTrack() { (void)world.LoadSceneNow("Empty"); }
    } leave{world};

    if (const eng::Status loaded = world.LoadSceneNow(setup.track); !loaded) return loaded.error();
    world.Step(1, kFrame);   // the race manager spawns the grid on its first frame
    RaceManager* race = RaceManager::instance;
    if (!race) return SetupError(setup.track, "the track has no race manager");
    race->enableGhostVehicle = setup.ghostVehicle;
    if (!HandPlayerToComputer(world)) return SetupError(setup.track, "no player car on the grid");
    outcome.laps = race->totalLaps;
    outcome.opponents = race->totalRacers - 1;

    const UnownedRewards unowned = FindUnownedRewards(store, *race);

    std::vector<eng::Handle<Statistics>> racers;
    for (Statistics* record : world.FindObjectsOfType<Statistics>()) racers.emplace_back(record);
    outcome.startSeconds = eng::SecondsSinceProcessStart();
    const auto wallStart = std::chrono::steady_clock::now();
    const std::int64_t frames = RunToTheEnd(world, racers, setup.timeLimit, observer);
    outcome.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    outcome.simulatedSeconds = static_cast<double>(frames) * kFrame;

    for (const eng::Handle<Statistics>& racer : racers) {
        if (const Statistics* record = racer.Get()) outcome.results.push_back(ResultOf(*record));
    }
    Classify(outcome.results);
    outcome.rewards = Granted(store, unowned);
    return outcome;
}
