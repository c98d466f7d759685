// Whole headless races, the way `racer race` runs them: 8 cars (the player's driven by the
// computer and 7 opponents) over 3 laps of each track. Reports the real-time factor (simulated
// race seconds per wall second; the simulation is single-threaded, so this is one core's) and
// the peak memory. Each track races in a child process of its own, so each peak is its own.
//
// On a shared machine the wall time of one run swings with the neighbours' load: --repeat N races
// each track N times and reports the median run (every run simulates the same race). allocs/step
// counts operator new in the race loop after its first second (what remains comes from lap events:
// a best lap's ghost, the store's writes).
//
// Then the player's view: the whole `racer race --json` process as a user runs it, its wall time,
// start time (to the first physics step) and peak memory as the kernel reports them at exit to
// the waiting parent, which is where /usr/bin/time reads its %e and %M. With --against OTHER, the
// `racer` executable of another build runs beside this one, run for run, on the same races. Each
// runs cold (an empty RACER_CACHE of its own: what the build did not bake into bakes/ beside that
// racer is built) and warm (a RACER_CACHE that a run before filled), the two start-ups a player
// meets.
//
// Last the scale: races a minute from `racer race --batch --jobs J` for 1, 2 and 4 workers and
// one per core, each batch 2×J one-lap races (--no-scale leaves it out).
//
//   bench_race_bench [--laps N] [--opponents N] [--seed S] [--difficulty Easy|Medium|Hard] [--repeat N]
//                    [--against RACER] [--no-scale] [TRACK ...]
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/resources/Resources.h"
#include "engine/store/SettingsStore.h"
#include "game/scenes/HeadlessRace.h"
#include "game/scenes/TrackBuilder.h"
#include "support/AllocationCounter.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

struct Measured {
    double simulated = 0.0;    // race seconds, countdown included
    double raceWall = 0.0;     // wall seconds stepping the race
    double totalWall = 0.0;    // wall seconds including building the track scene
    long peakKiB = 0;          // the process's peak resident set
    int finished = 0;
    int respawns = 0;
    int racers = 0;
    long long allocations = 0;   // operator new calls in the race loop after its first second
    bool ok = false;
};

// Steps in the first second of the race may still warm caches up (first contacts, first paths).
constexpr int kWarmSteps = 50;

Measured RaceOnce(const eng::Resources& resources, const HeadlessRaceSetup& setup)
{
    Measured m;
    const auto start = std::chrono::steady_clock::now();
    const std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
    int steps = 0;
    long long allocationsWhenWarm = 0;
    long long allocationsAtLastStep = 0;
    const auto countAllocations = [&](eng::World&) {
        if (++steps == kWarmSteps) allocationsWhenWarm = bench::allocations.load();
        allocationsAtLastStep = bench::allocations.load();
    };
    const eng::Result<HeadlessRaceOutcome> outcome = RunHeadlessRace(resources, *store, setup, countAllocations);
    m.allocations = steps >= kWarmSteps ? allocationsAtLastStep - allocationsWhenWarm : 0;
    m.totalWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!outcome) {
        std::fprintf(stderr, "%s\n", outcome.error().ToString().c_str());
        return m;
    }
    m.ok = true;
    m.simulated = outcome->simulatedSeconds;
    m.raceWall = outcome->wallSeconds;
    m.racers = static_cast<int>(outcome->results.size());
    for (const RacerResult& r : outcome->results) {
        m.finished += r.status == RacerStatus::Finished ? 1 : 0;
        m.respawns += r.respawns;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    m.peakKiB = usage.ru_maxrss;
    return m;
}

// Races in a child process and reads back what it measured.
Measured RaceInChild(const eng::Resources& resources, const HeadlessRaceSetup& setup)
{
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const Measured m = RaceOnce(resources, setup);
        const ssize_t written = write(channel[1], &m, sizeof m);
        _exit(written == static_cast<ssize_t>(sizeof m) ? 0 : 1);
    }
    close(channel[1]);
    Measured m;
    if (child < 0 || read(channel[0], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) m = {};
    close(channel[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return m;
}

// One run of a program as its user sees it: wall time from fork to exit, peak memory from wait4.
struct Process {
    double wall = 0.0;
    long peakKiB = 0;
    std::string out;
    bool ok = false;
};

Process RunProgram(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& environment = {})
{
    Process p;
    int channel[2];
    if (pipe(channel) != 0) return p;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        dup2(channel[1], STDOUT_FILENO);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDERR_FILENO);
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(channel[1]);
    if (child < 0) {
        close(channel[0]);
        return p;
    }
    std::array<char, 4096> buffer;
    for (ssize_t got; (got = read(channel[0], buffer.data(), buffer.size())) > 0;) p.out.append(buffer.data(), static_cast<std::size_t>(got));
    close(channel[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    p.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    p.peakKiB = usage.ru_maxrss;
    p.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return p;
}

double Median(std::vector<double> values)
{
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A directory of its own for a build's bakes, removed with it.
class BakeDirectory {
public:
    BakeDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "racer-bench-bakes-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~BakeDirectory()
    {
        std::error_code error;
        if (!path.empty()) std::filesystem::remove_all(path, error);
    }
    BakeDirectory(const BakeDirectory&) = delete;
    BakeDirectory& operator=(const BakeDirectory&) = delete;
    std::string path;
};

// The whole process, per track: this build's racer and, when given, another's, run by turns;
// each cold (an empty bake directory: the track's navigation mesh, collision and ray trees are
// built unless the build baked them beside that racer) and warm (the directory a run before filled).
void PlayersView(const std::vector<std::string>& racers, const std::vector<std::string>& tracks,
                 const HeadlessRaceSetup& setup, int repeat)
{
    std::printf("\nthe whole `racer race --json` process, median of %d run%s, /usr/bin/time's wall and peak; cold: an "
                "empty RACER_CACHE, warm: one a run before filled\n",
                repeat, repeat == 1 ? "" : "s");
    std::printf("%-10s %-8s %-5s %10s %9s %9s %13s %9s\n", "track", "build", "bakes", "simulated", "start s", "wall s",
                "real-time x", "peak MiB");
    constexpr std::array<const char*, 2> kBakes{"cold", "warm"};
    for (const std::string& track : tracks) {
        const std::vector<std::string> args{"race", "--track", track, "--laps", std::to_string(setup.laps), "--opponents",
                                            std::to_string(setup.opponents), "--difficulty",
                                            std::string(AiDifficultyText(setup.difficulty)), "--seed",
                                            std::to_string(setup.seed), "--json"};
        const auto command = [&](const std::string& racer) {
            std::vector<std::string> line{racer};
            line.insert(line.end(), args.begin(), args.end());
            return line;
        };
        const std::size_t rows = racers.size() * kBakes.size();
        std::vector<double> simulated(rows, 0.0);
        std::vector<std::vector<double>> walls(rows), starts(rows), peaks(rows);
        std::vector<std::unique_ptr<BakeDirectory>> warm;
        for (const std::string& racer : racers) {
            warm.push_back(std::make_unique<BakeDirectory>());
            (void)RunProgram(command(racer), {{"RACER_CACHE", warm.back()->path}});
        }
        for (int run = 0; run < repeat; ++run) {
            for (std::size_t r = 0; r < racers.size(); ++r) {
                for (std::size_t b = 0; b < kBakes.size(); ++b) {
                    const BakeDirectory cold;
                    const std::string& bakes = b == 0 ? cold.path : warm[r]->path;
                    const Process p = RunProgram(command(racers[r]), {{"RACER_CACHE", bakes}});
                    const nlohmann::json race = nlohmann::json::parse(p.out, nullptr, false);
                    if (!p.ok || race.is_discarded()) continue;
                    const std::size_t row = r * kBakes.size() + b;
                    simulated[row] = race.value("simulated_seconds", 0.0);
                    walls[row].push_back(p.wall);
                    starts[row].push_back(race.value("start_seconds", -1.0));
                    peaks[row].push_back(static_cast<double>(p.peakKiB) / 1024.0);
                }
            }
        }
        for (std::size_t row = 0; row < rows; ++row) {
            const char* build = row / kBakes.size() == 0 ? "this" : "against";
            const char* bakes = kBakes[row % kBakes.size()];
            if (walls[row].empty()) {
                std::printf("%-10s %-8s %-5s failed\n", track.c_str(), build, bakes);
                continue;
            }
            const double wall = Median(walls[row]);
            // A build from before start_seconds existed has none to give.
            const double start = Median(starts[row]);
            char startText[32] = "-";
            if (start >= 0.0) std::snprintf(startText, sizeof startText, "%.3f", start);
            std::printf("%-10s %-8s %-5s %10.1f %9s %9.2f %13.1f %9.1f\n", track.c_str(), build, bakes, simulated[row],
                        startText, wall, simulated[row] / wall, Median(peaks[row]));
        }
    }
}

// Races a minute over J workers.
void Scale(const std::string& racer, const std::string& track, const HeadlessRaceSetup& setup)
{
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    std::printf("\nscale: `racer race --batch 2J --jobs J` on %s, 1 lap, %d cars, %s, on %ld cores\n", track.c_str(),
                setup.opponents + 1, std::string(AiDifficultyText(setup.difficulty)).c_str(), cores);
    std::printf("%-6s %6s %9s %13s %13s\n", "jobs", "races", "wall s", "races/min", "per worker");
    std::vector<long> jobs{1, 2, 4};
    if (cores > 4) jobs.push_back(cores);
    for (const long j : jobs) {
        const long races = 2 * j;
        const Process p = RunProgram({racer, "race", "--track", track, "--laps", "1", "--opponents",
                                      std::to_string(setup.opponents), "--difficulty",
                                      std::string(AiDifficultyText(setup.difficulty)), "--seed", std::to_string(setup.seed),
                                      "--batch", std::to_string(races), "--jobs", std::to_string(j), "--json"});
        const std::size_t last = p.out.rfind("{\"summary\"");
        const nlohmann::json summary =
            last == std::string::npos ? nlohmann::json() : nlohmann::json::parse(p.out.substr(last), nullptr, false);
        if (!p.ok || summary.is_discarded() || !summary.contains("summary")) {
            std::printf("%-6ld failed\n", j);
            continue;
        }
        const double perMinute = 60.0 * static_cast<double>(races) / p.wall;
        std::printf("%-6ld %6ld %9.2f %13.1f %13.1f\n", j, races, p.wall, perMinute, perMinute / static_cast<double>(j));
    }
}

} // namespace

int main(int argc, char** argv)
{
    eng::log::SetConsoleEnabled(false);
    const eng::Resources resources(RACER_ASSETS_DIR);
    HeadlessRaceSetup setup;
    setup.laps = 3;
    setup.opponents = 7;
    setup.difficulty = AiDifficulty::Hard;
    std::vector<std::string> tracks;
    int repeat = 1;
    std::vector<std::string> racers{RACER_EXECUTABLE};
    bool scale = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--laps" && hasValue) {
            setup.laps = std::atoi(argv[++i]);
        } else if (arg == "--opponents" && hasValue) {
            setup.opponents = std::atoi(argv[++i]);
        } else if (arg == "--repeat" && hasValue) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--seed" && hasValue) {
            setup.seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--difficulty" && hasValue) {
            const auto level = AiDifficultyFromText(argv[++i]);
            if (!level) {
                std::fprintf(stderr, "unknown difficulty \"%s\"\n", argv[i]);
                return 2;
            }
            setup.difficulty = *level;
        } else if (arg == "--against" && hasValue) {
            racers.emplace_back(argv[++i]);
        } else if (arg == "--no-scale") {
            scale = false;
        } else if (!arg.empty() && arg[0] != '-') {
            tracks.push_back(arg);
        } else {
            std::fprintf(stderr, "usage: %s [--laps N] [--opponents N] [--seed S] [--difficulty LEVEL] [--repeat N] [--against RACER] [--no-scale] [TRACK ...]\n", argv[0]);
            return 2;
        }
    }
    if (tracks.empty()) tracks = TrackNames(resources);

    std::printf("%d cars, %d lap%s, %s, seed %llu, one core, median of %d run%s\n", setup.opponents + 1, setup.laps,
                setup.laps == 1 ? "" : "s", std::string(AiDifficultyText(setup.difficulty)).c_str(),
                static_cast<unsigned long long>(setup.seed), repeat, repeat == 1 ? "" : "s");
    std::printf("%-10s %10s %9s %9s %13s %9s %9s %8s %12s\n", "track", "simulated", "race s", "total s", "real-time x",
                "peak MiB", "finished", "respawns", "allocs/step");
    double simulated = 0.0;
    double wall = 0.0;
    int failures = 0;
    for (const std::string& track : tracks) {
        setup.track = track;
        std::vector<Measured> runs;
        for (int run = 0; run < repeat; ++run) {
            runs.push_back(RaceInChild(resources, setup));
            if (!runs.back().ok) break;
        }
        if (!runs.back().ok) {
            std::printf("%-10s failed\n", track.c_str());
            ++failures;
            continue;
        }
        std::sort(runs.begin(), runs.end(), [](const Measured& a, const Measured& b) { return a.raceWall < b.raceWall; });
        const Measured& m = runs[runs.size() / 2];
        simulated += m.simulated;
        wall += m.raceWall;
        const double steps = m.simulated / static_cast<double>(eng::Time::kDefaultFixedDeltaTime) - kWarmSteps;
        std::printf("%-10s %10.1f %9.2f %9.2f %13.1f %9.1f %6d/%-2d %8d %12.3f\n", track.c_str(), m.simulated, m.raceWall,
                    m.totalWall, m.simulated / m.raceWall, static_cast<double>(m.peakKiB) / 1024.0, m.finished, m.racers,
                    m.respawns, steps > 0.0 ? static_cast<double>(m.allocations) / steps : 0.0);
    }
    if (wall > 0.0) std::printf("%-10s %10.1f %9.2f %9s %13.1f\n", "all", simulated, wall, "", simulated / wall);
    PlayersView(racers, tracks, setup, repeat);
    if (scale) Scale(racers.front(), tracks.front(), setup);
    return failures == 0 ? 0 : 1;
}
