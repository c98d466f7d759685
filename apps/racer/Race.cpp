/*
 * Carries out the race command from parsed options to exit status: it lists tracks, runs one race
 * in this process, or checks the batch options and passes the seeds on to RunRaceBatch. The
 * arguments are checked before console logging is turned off and before a store is opened, so a
 * bad option ends the run with nothing raced. A single race writes its rewards to the given store
 * or an in-memory one, then the outcome goes to stdout as text or JSON while troubles go to
 * stderr. The JSON form is shared with the batch workers, whose parent process reads the same keys
 * back.
 */
#include "Race.h"

#include "RaceBatch.h"

#include "engine/core/BakeCache.h"
#include "engine/core/Log.h"
#include "engine/core/PrintableText.h"
#include "engine/resources/Resources.h"
#include "engine/store/SettingsStore.h"
#include "game/scenes/HeadlessRace.h"
#include "game/scenes/TrackBuilder.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace racer {
namespace {

// Names from files and options, and messages quoting them, reach the terminal only as printable text.
std::string Printable(std::string_view text) { return eng::PrintableText(text, 80); }
std::string PrintableMessage(std::string_view text) { return eng::PrintableText(text, 2000); }

// Returns the status for bad arguments, so a caller can report and leave in one statement.
int BadArgument(const std::string& message)
{
    std::fprintf(stderr, "racer race: %s\n", PrintableMessage(message).c_str());
    return 2;
}

// Rounds half up for values from zero upwards, because the cast cuts off the fraction: 12.346 at
// scale 100 becomes 1234.6, then 1235.1, then 1235, giving 12.35.
double Round(double value, double scale) { return static_cast<double>(static_cast<long long>(value * scale + 0.5)) / scale; }

// The seed is passed on its own because in a batch options.setup.seed is not the seed of the race
// at hand. Batch::Take and Batch::Count look these keys up by name and fall back to defaults for
// missing racer fields, so renaming a key here must be matched there. A top-level "error" key
// would make the batch count the race as failed.
nlohmann::ordered_json RaceObject(const RaceOptions& options, std::uint64_t seed, const HeadlessRaceOutcome& outcome,
                                  bool isSaved)
{
    nlohmann::ordered_json out;
    out["track"] = Printable(options.setup.track);
    out["type"] = options.setup.type;
    // Laps and opponents come from the outcome, since the options need not name them; track, type
    // and difficulty come from the options.
    out["laps"] = outcome.laps;
    out["opponents"] = outcome.opponents;
    out["difficulty"] = options.setup.difficulty;
    out["seed"] = seed;
    out["simulated_seconds"] = Round(outcome.simulatedSeconds, 10.0);
    out["wall_seconds"] = Round(outcome.wallSeconds, 100.0);
    out["start_seconds"] = Round(outcome.startSeconds, 1000.0);
    out["results"] = nlohmann::ordered_json::array();
    for (const RacerResult& s : outcome.results) {
        nlohmann::ordered_json r;
        r["place"] = s.place;
        r["name"] = Printable(s.name);
        r["vehicle"] = Printable(s.vehicle);
        r["player"] = s.player;
        r["status"] = RacerStatusText(s.status);
        // Times appear twice: as the outcome's own text for reading, and as rounded seconds for
        // calculation, which is what the batch tallies use.
        r["total_time"] = s.totalTime;
        r["total_seconds"] = Round(s.totalSeconds, 100.0);
        r["best_lap"] = s.bestLap;
        r["best_lap_seconds"] = Round(s.bestLapSeconds, 100.0);
        r["respawns"] = s.respawns;
        out["results"].push_back(std::move(r));
    }
    // The JSON library turns a braced list of pairs that start with a string into an object, not
    // an array.
    out["rewards"] = {{"currency", outcome.rewards.currency},
                      {"vehicle", Printable(outcome.rewards.vehicle)},
                      {"track", Printable(outcome.rewards.track)},
                      {"saved", isSaved}};
    return out;
}

void PrintText(const RaceSetupOptions& options, const HeadlessRaceOutcome& outcome, std::string_view savedNote)
{
    std::printf("%s, %s, %d lap%s, %d opponent%s, %s, seed %llu: %.1f s simulated in %.2f s\n", Printable(options.track).c_str(),
                options.type.c_str(), outcome.laps, outcome.laps == 1 ? "" : "s", outcome.opponents,
                outcome.opponents == 1 ? "" : "s", options.difficulty.c_str(),
                static_cast<unsigned long long>(options.seed), outcome.simulatedSeconds, outcome.wallSeconds);
    for (const RacerResult& s : outcome.results) {
        // A racer without a total time or best lap has an empty text there, shown as "-" so the
        // columns stay filled.
        std::printf("  %2d. %-20s %-14s %-11s total %-9s best lap %-9s respawns %d%s\n", s.place, Printable(s.name).c_str(),
                    Printable(s.vehicle).c_str(), std::string(RacerStatusText(s.status)).c_str(),
                    s.totalTime.empty() ? "-" : s.totalTime.c_str(), s.bestLap.empty() ? "-" : s.bestLap.c_str(),
                    s.respawns, s.player ? "  (player)" : "");
    }
    const RewardsGranted& rewards = outcome.rewards;
    // A string_view need not end in a zero byte, so the note is printed with its length as the
    // precision, which printf takes as an int.
    std::printf("Rewards: %d currency, vehicle %s, track %s%.*s\n", rewards.currency,
                rewards.vehicle.empty() ? "none" : Printable(rewards.vehicle).c_str(),
                rewards.track.empty() ? "none" : Printable(rewards.track).c_str(), static_cast<int>(savedNote.size()),
                savedNote.data());
}

} // namespace

// With indent -1 the result holds no raw newline, as line breaks inside strings are escaped; the
// batch relies on this to split its workers' output into races.
std::string RaceJson(const RaceOptions& options, std::uint64_t seed, const HeadlessRaceOutcome& outcome, bool isSaved,
                     int indent)
{
    // Every text is printable already; replacing bad bytes rather than throwing keeps it so.
    return RaceObject(options, seed, outcome, isSaved).dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

int RunRace(const eng::Resources& resources, const RaceOptions& options)
{
    // Listing comes first and returns, so the other options are not looked at.
    if (options.listTracks) {
        for (const std::string& name : TrackNames(resources)) std::printf("%s\n", Printable(name).c_str());
        return 0;
    }
    int status = 0;
    // On failure the setup is empty and status holds the exit status to return.
    std::optional<HeadlessRaceSetup> setup = ChooseRaceSetup(resources, options.setup, "race", status);
    if (!setup) return status;
    setup->bakeDirectory = eng::BakeCache::DefaultDirectory();
    setup->builtBakes = eng::BakeCache::BuiltDirectory();

    // Either option alone makes a batch, even --batch 1.
    const bool isBatch = options.batch || options.seeds;
    if (!isBatch && options.jobs) return BadArgument("--jobs: only a batch has workers; give --batch N or --seeds FROM..TO too");
    if (options.jobs && (*options.jobs < 1 || *options.jobs > 1024)) {
        return BadArgument(fmt::format("--jobs: must be from 1 to 1024, not {}", *options.jobs));
    }
    std::vector<std::uint64_t> seeds;
    if (isBatch) {
        if (options.store) {
            return BadArgument(fmt::format("{}: a batch races on throwaway stores, each race on its own; leave the "
                                           "store out",
                                           options.storeSource));
        }
        std::string problem;
        // The set-up's seed is the starting point when --seeds is absent. An empty list means
        // refusal, with the reason in problem.
        seeds = BatchSeeds(options.batch, options.seeds, options.setup.seed, problem);
        if (seeds.empty()) return BadArgument(problem);
    }

    // The results go to stdout; the simulation's diagnostics would only get in their way.
    // What matters of them (the store's troubles) is said below in so many words.
    eng::log::SetConsoleEnabled(false);
    // Turns the console back on along whichever return path is taken below. Batch workers are
    // forked while it is off and leave through _exit, so this destructor runs in the parent alone.
    struct ConsoleGuard {
        ~ConsoleGuard() { eng::log::SetConsoleEnabled(true); }
    } console;

    if (isBatch) return RunRaceBatch(resources, options, *setup, seeds, options.jobs.value_or(DefaultJobs()));

    std::unique_ptr<eng::SettingsStore> store;
    if (options.store) {
        // What the store finds wrong (a damaged file moved aside, a file it cannot use) is said
        // here whatever the log does.
        eng::log::Capture said;
        // The capture has to exist before the store is opened, or the messages from opening would
        // be missed.
        store = eng::SettingsStore::Open(*options.store);
        for (const eng::log::Line& line : said.Lines()) {
            if (line.level >= eng::log::Level::Warning) {
                std::fprintf(stderr, "racer race: %s: %s\n", options.storeSource.c_str(), PrintableMessage(line.text).c_str());
            }
        }
        // Checked before racing, so that a whole race is not run for rewards that could not be
        // kept.
        if (!store->IsPersistent()) {
            std::fprintf(stderr, "racer race: %s: the settings store '%s' cannot be used; nothing was raced\n",
                         options.storeSource.c_str(), PrintableMessage(options.store->string()).c_str());
            return 1;
        }
    } else {
        store = eng::SettingsStore::InMemory();
    }

    const eng::Result<HeadlessRaceOutcome> ran = RunHeadlessRace(resources, *store, *setup);
    if (!ran) {
        std::fprintf(stderr, "racer race: %s\n", PrintableMessage(ran.error().ToString()).c_str());
        return 1;
    }
    // Asked after the race, since the race is what writes the rewards to the store.
    const bool isSaved = store->IsSaved();
    if (options.json) {
        std::printf("%s\n", RaceJson(options, options.setup.seed, *ran, isSaved, 2).c_str());
    } else {
        // Three cases: no store given, store given and saved (no note), store given but not saved.
        const std::string note = !options.store ? " (not saved: no store was given)" : isSaved ? "" : " (NOT saved)";
        PrintText(options.setup, *ran, note);
    }
    // The standings have been printed by now; a failed save still turns the exit status into 1. A
    // run without a store does not count as a failed save.
    if (options.store && !isSaved) {
        std::fprintf(stderr, "racer race: %s: the store '%s' refused the writes; the rewards were not saved\n",
                     options.storeSource.c_str(), PrintableMessage(options.store->string()).c_str());
        return 1;
    }
    return 0;
}

} // namespace racer
