// Whole headless races, the way `racer race` runs them: 8 cars (the player's driven by the
// computer and 7 opponents) over 3 laps of each track. Reports the real-time factor (simulated
// race seconds per wall second; the simulation is single-threaded, so this is one core's) and
// the peak memory. Each track races in a child process of its own, so each peak is its own.
//
// On a shared machine the wall time of one run swings with the neighbours' load: --repeat N races
// each track N times and reports the quickest run (every run simulates the same race).
//
//   bench_race_bench [--laps N] [--opponents N] [--seed S] [--difficulty Easy|Medium|Hard] [--repeat N] [TRACK ...]
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/store/SettingsStore.h"
#include "game/scenes/HeadlessRace.h"
#include "game/scenes/TrackBuilder.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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
    bool ok = false;
};

Measured RaceOnce(const eng::Resources& resources, const HeadlessRaceSetup& setup)
{
    Measured m;
    const auto start = std::chrono::steady_clock::now();
    const std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
    const eng::Result<HeadlessRaceOutcome> outcome = RunHeadlessRace(resources, *store, setup);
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
        } else if (!arg.empty() && arg[0] != '-') {
            tracks.push_back(arg);
        } else {
            std::fprintf(stderr, "usage: %s [--laps N] [--opponents N] [--seed S] [--difficulty LEVEL] [--repeat N] [TRACK ...]\n", argv[0]);
            return 2;
        }
    }
    if (tracks.empty()) tracks = TrackNames(resources);

    std::printf("%d cars, %d lap%s, %s, seed %llu, one core, quickest of %d run%s\n", setup.opponents + 1, setup.laps,
                setup.laps == 1 ? "" : "s", std::string(AiDifficultyText(setup.difficulty)).c_str(),
                static_cast<unsigned long long>(setup.seed), repeat, repeat == 1 ? "" : "s");
    std::printf("%-10s %10s %9s %9s %13s %9s %9s %8s\n", "track", "simulated", "race s", "total s", "real-time x",
                "peak MiB", "finished", "respawns");
    double simulated = 0.0;
    double wall = 0.0;
    int failures = 0;
    for (const std::string& track : tracks) {
        setup.track = track;
        Measured m = RaceInChild(resources, setup);
        for (int run = 1; run < repeat && m.ok; ++run) {
            const Measured again = RaceInChild(resources, setup);
            if (!again.ok) {
                m = again;
                break;
            }
            if (again.raceWall < m.raceWall) m = again;
        }
        if (!m.ok) {
            std::printf("%-10s failed\n", track.c_str());
            ++failures;
            continue;
        }
        simulated += m.simulated;
        wall += m.raceWall;
        std::printf("%-10s %10.1f %9.2f %9.2f %13.1f %9.1f %6d/%-2d %8d\n", track.c_str(), m.simulated, m.raceWall,
                    m.totalWall, m.simulated / m.raceWall, static_cast<double>(m.peakKiB) / 1024.0, m.finished, m.racers,
                    m.respawns);
    }
    if (wall > 0.0) std::printf("%-10s %10.1f %9.2f %9s %13.1f\n", "all", simulated, wall, "", simulated / wall);
    return failures == 0 ? 0 : 1;
}
