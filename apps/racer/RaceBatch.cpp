/*
 * Spreads the races of a batch over forked worker processes and gathers their results in the
 * parent. Each worker has two pipes: the parent writes a seed's position into one, and the worker
 * answers with one JSON line on the other. A worker holds one race at a time and gets the next
 * when its line arrives, so lines come out in finishing order, not seed order. Closing a worker's
 * task pipe tells it to end, and the end of its result pipe tells the parent it has gone. Batch
 * prints the lines, keeps the tallies and draws the progress bar; BatchSeeds must have produced a
 * non-empty list first.
 */
#include "RaceBatch.h"

#include "Race.h"

#include "engine/store/SettingsStore.h"
#include "game/scenes/HeadlessRace.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace racer {
namespace {

// Also keeps the seed count within the int and 32-bit positions used to hand out races.
constexpr int kMaxBatch = 1'000'000;
constexpr int kMaxJobs = 1024;

// Accepts digits alone and the whole text: "12x" fails because parsing stops before the end, and a
// number too large for 64 bits fails through the error code. The seed may have been changed even
// when this returns false.
bool ParseSeed(std::string_view text, std::uint64_t& seed)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

// A pipe may take fewer bytes than offered, so this goes on with the rest, and it retries when a
// signal interrupts the call. False means the other end can no longer be written to.
bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t wrote = write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

// One worker process: reads seed positions from `tasks`, races each, writes its JSON line to
// `results`. Ends when `tasks` closes.
void RaceEach(const eng::Resources& resources, const RaceOptions& options, HeadlessRaceSetup setup,
              const std::vector<std::uint64_t>& seeds, int tasks, int results)
{
    std::uint32_t position = 0;
    // A position is four bytes, written in one go and small enough for a pipe to keep whole. Zero
    // bytes mean the parent closed its end, which ends the loop.
    while (read(tasks, &position, sizeof position) == static_cast<ssize_t>(sizeof position)) {
        setup.seed = seeds[position];
        // A fresh store for each race keeps the rewards of one from reaching the next, so a result
        // does not depend on which worker ran it or what it ran before.
        const std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
        const eng::Result<HeadlessRaceOutcome> ran = RunHeadlessRace(resources, *store, setup);
        std::string line;
        if (ran) {
            line = RaceJson(options, setup.seed, *ran, store->IsSaved(), -1);
        } else {
            // A race that cannot run still answers with a line, so the parent counts it as failed
            // and this worker stays available for more seeds.
            nlohmann::ordered_json failed;
            failed["seed"] = setup.seed;
            failed["error"] = ran.error().ToString();
            line = failed.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        }
        line += '\n';
        // The write fails when the parent no longer reads; racing on would be pointless.
        if (!WriteAll(results, line)) return;
    }
}

// One worker process: reads seed positions from `tasks`, races each, writes its JSON line to
// `results`. Ends when `tasks` closes, and never returns into the parent's code: whatever happens,
// it ends here (a race that throws is reported by the parent as lost).
[[noreturn]] void Work(const eng::Resources& resources, const RaceOptions& options, const HeadlessRaceSetup& setup,
                       const std::vector<std::uint64_t>& seeds, int tasks, int results)
{
    int status = 0;
    try {
        RaceEach(resources, options, setup, seeds, tasks, results);
    } catch (...) {
        status = 1;
    }
    _exit(status);   // the parent's buffers and statics are the parent's to flush and tear down
}

// The parent's view of one child. A descriptor of -1 is closed: without tasks it gets no more
// races, and without results it is no longer polled.
struct Worker {
    pid_t pid = -1;
    int tasks = -1;     // parent writes seed positions
    int results = -1;   // parent reads JSON lines
    // Bytes received after the last newline, kept until the rest of the line arrives.
    std::string pending;
    // Position in the seed list of the race handed out and not yet answered; empty when idle. It
    // tells which seed is lost if the process dies.
    std::optional<std::uint32_t> racing;
};

// The figures of one driver or vehicle over the batch.
struct Tally {
    int races = 0;
    std::vector<double> places;
    std::vector<double> totals;     // finishers only
    std::vector<double> bestLaps;   // racers who completed a lap
    std::vector<double> respawns;
};

struct MeanSpread {
    double mean = 0.0;
    double spread = 0.0;   // sample standard deviation; 0 for fewer than two values
};

// Divides by n - 1 for the spread. For 2, 4 and 6 the mean is 4, the squared differences add up to
// 8, and 8 / 2 gives a spread of 2. An empty list gives zeros.
MeanSpread Describe(const std::vector<double>& values)
{
    MeanSpread m;
    if (values.empty()) return m;
    for (const double v : values) m.mean += v;
    m.mean /= static_cast<double>(values.size());
    if (values.size() < 2) return m;
    double sum = 0.0;
    for (const double v : values) sum += (v - m.mean) * (v - m.mean);
    m.spread = std::sqrt(sum / static_cast<double>(values.size() - 1));
    return m;
}

// Lives in the parent alone. Both answered and lost races pass through Take, so the done and
// failed counts, the printed lines and the bar stay in step. It keeps a reference to the options,
// which must outlive it.
class Batch {
public:
    Batch(const RaceOptions& raceOptions, std::size_t races) : options(raceOptions), total(races)
    {
        // The bar redraws itself with control characters, so it is shown only when stderr is a
        // terminal.
        showProgress = isatty(STDERR_FILENO) == 1;
    }

    /// A race's JSON line, as its worker wrote it.
    void Take(const std::string& line)
    {
        // The bar is wiped first and redrawn last, since stdout and stderr may share one terminal
        // and the line would otherwise land on the bar.
        ClearProgress();
        ++done;
        std::printf("%s\n", line.c_str());
        // Parsing without exceptions gives a discarded value for a malformed line, which is then
        // counted as a failure instead of ending the batch.
        const nlohmann::json race = nlohmann::json::parse(line, nullptr, false);
        if (race.is_discarded() || race.contains("error") || !race.contains("results")) {
            ++failed;
        } else {
            for (const nlohmann::json& r : race["results"]) {
                Count(drivers[r.value("name", "")], r);
                Count(vehicles[r.value("vehicle", "")], r);
            }
        }
        // Sends the line out at once, so a reader on a pipe sees races as they end.
        std::fflush(stdout);
        DrawProgress();
    }

    /// A race that never got its line: its worker died, or none was left to run it.
    void Lose(std::uint64_t seed, std::string_view why)
    {
        // Builds the same kind of error line a worker writes, so a lost race is printed and
        // counted by the same path.
        nlohmann::ordered_json lost;
        lost["seed"] = seed;
        lost["error"] = why;
        Take(lost.dump());
    }

    void DrawProgress()
    {
        if (!showProgress) return;
        constexpr int kWidth = 30;
        // Integer division rounds down, so the bar is full only when all races are done: 10 of 40
        // gives 300 / 40 = 7 marks. With 20 s elapsed, the estimate is 20 / 10 * 30 = 60 s to go.
        const int filled = total > 0 ? static_cast<int>(kWidth * done / total) : kWidth;
        const double elapsed = Elapsed();
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.resize(kWidth, '.');
        std::fprintf(stderr, "\r[%s] %zu/%zu races, %.0f s%s", bar.c_str(), done, total, elapsed,
                     done > 0 && done < total
                         ? fmt::format(", about {:.0f} s to go", elapsed / static_cast<double>(done) *
                                                                     static_cast<double>(total - done))
                               .c_str()
                         : "");
        std::fflush(stderr);
        drawn = true;
    }

    // Returns to the line start and erases to its end; does nothing when no bar is on screen.
    void ClearProgress()
    {
        if (!drawn) return;
        std::fprintf(stderr, "\r\033[K");
        drawn = false;
    }

    void PrintSummary(int jobs, std::uint64_t firstSeed, std::uint64_t lastSeed)
    {
        ClearProgress();
        const double wall = Elapsed();
        // Failed races are included in done but not in the rate: 10 done with 1 failed in 30 s
        // gives 60 * 9 / 30 = 18 a minute.
        const double perMinute = wall > 0.0 ? 60.0 * static_cast<double>(done - failed) / wall : 0.0;
        if (options.json) {
            nlohmann::ordered_json summary;
            summary["races"] = done;
            summary["failed"] = failed;
            summary["seeds"] = fmt::format("{}..{}", firstSeed, lastSeed);
            summary["jobs"] = jobs;
            summary["wall_seconds"] = std::round(wall * 100.0) / 100.0;
            summary["races_per_minute"] = std::round(perMinute * 10.0) / 10.0;
            summary["drivers"] = TalliesJson(drivers);
            summary["vehicles"] = TalliesJson(vehicles);
            nlohmann::ordered_json out;
            out["summary"] = std::move(summary);
            std::printf("%s\n", out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
            return;
        }
        std::printf("%zu race%s (seeds %llu..%llu), %zu failed, in %.1f s over %d worker%s: %.1f races a minute\n", done,
                    done == 1 ? "" : "s", static_cast<unsigned long long>(firstSeed),
                    static_cast<unsigned long long>(lastSeed), failed, wall, jobs, jobs == 1 ? "" : "s", perMinute);
        PrintTallies("driver", drivers);
        PrintTallies("vehicle", vehicles);
    }

    std::size_t failures() const { return failed; }

private:
    // Adds one racer's result to a tally. The lists can differ in length, because a racer who did
    // not finish adds no total and one without a best lap adds none; each mean then covers just
    // the values it has.
    static void Count(Tally& tally, const nlohmann::json& r)
    {
        ++tally.races;
        tally.places.push_back(r.value("place", 0));
        if (r.value("status", "") == "finished") tally.totals.push_back(r.value("total_seconds", 0.0));
        if (const double best = r.value("best_lap_seconds", 0.0); best > 0.0) tally.bestLaps.push_back(best);
        tally.respawns.push_back(r.value("respawns", 0));
    }

    static nlohmann::ordered_json TalliesJson(const std::map<std::string, Tally>& tallies)
    {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        // Rounds to the given scale and adds the number of values, which may be lower than the
        // number of races.
        const auto figure = [](const std::vector<double>& values, double scale) {
            const MeanSpread m = Describe(values);
            return nlohmann::ordered_json{{"mean", std::round(m.mean * scale) / scale},
                                          {"spread", std::round(m.spread * scale) / scale},
                                          {"count", values.size()}};
        };
        // The map is ordered by name, so the entries come out in the same order whatever order the
        // races ended in.
        for (const auto& [name, t] : tallies) {
            nlohmann::ordered_json entry;
            entry["name"] = name;
            entry["races"] = t.races;
            entry["place"] = figure(t.places, 100.0);
            entry["total_seconds"] = figure(t.totals, 100.0);
            entry["best_lap_seconds"] = figure(t.bestLaps, 100.0);
            entry["respawns"] = figure(t.respawns, 100.0);
            list.push_back(std::move(entry));
        }
        return list;
    }

    static void PrintTallies(const char* heading, const std::map<std::string, Tally>& tallies)
    {
        std::printf("\n%-22s %5s %15s %19s %17s %13s\n", heading, "races", "place", "total s", "best lap s",
                    "respawns");
        const auto cell = [](const std::vector<double>& values, int decimals) {
            // No values shows as "-", so it is not mistaken for a mean of zero.
            if (values.empty()) return std::string("-");
            const MeanSpread m = Describe(values);
            return fmt::format("{:.{}f} ± {:.{}f}", m.mean, decimals, m.spread, decimals);
        };
        for (const auto& [name, t] : tallies) {
            // The ± sign takes one column but two bytes: the widths allow for it.
            std::printf("%-22.22s %5d %16s %20s %18s %14s\n", name.c_str(), t.races, cell(t.places, 2).c_str(),
                        cell(t.totals, 2).c_str(), cell(t.bestLaps, 2).c_str(), cell(t.respawns, 2).c_str());
        }
    }

    // Uses the steady clock, so a change of the system time cannot distort the rate or the
    // estimate.
    double Elapsed() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }

    const RaceOptions& options;
    std::size_t total;
    std::size_t done = 0;
    std::size_t failed = 0;
    bool showProgress = false;
    bool drawn = false;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::map<std::string, Tally> drivers;
    std::map<std::string, Tally> vehicles;
};

// Marks the descriptor as closed, so calling this again does nothing and cannot close an unrelated
// descriptor that has since got the same number.
void CloseFd(int& fd)
{
    if (fd >= 0) close(fd);
    fd = -1;
}

} // namespace

int DefaultJobs()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // The affinity mask counts just the cores this process may use, for instance under taskset. If
    // it cannot be read, the number of online processors is used, and at least 1 is returned
    // either way.
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) return std::max(1, CPU_COUNT(&cpus));
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

// A successful result holds at least one seed, which is why an empty list can stand for an error.
// With a count of 3 from seed 5 it returns 5, 6 and 7.
std::vector<std::uint64_t> BatchSeeds(std::optional<int> count, const std::optional<std::string>& seeds,
                                      std::uint64_t first, std::string& problem)
{
    std::vector<std::uint64_t> out;
    if (count && (*count < 1 || *count > kMaxBatch)) {
        problem = fmt::format("--batch: must be from 1 to {}, not {}", kMaxBatch, *count);
        return out;
    }
    std::uint64_t from = first;
    std::uint64_t to = 0;
    if (seeds) {
        const std::string_view text = *seeds;
        const std::size_t dots = text.find("..");
        // Splits at the first "..", and both sides must be whole numbers; a missing side is
        // refused because ParseSeed rejects empty text.
        if (dots == std::string_view::npos || !ParseSeed(text.substr(0, dots), from) ||
            !ParseSeed(text.substr(dots + 2), to)) {
            problem = fmt::format("--seeds: expected FROM..TO, two whole numbers from 0 to 18446744073709551615, "
                                  "not \"{}\"",
                                  text.substr(0, 80));
            return out;
        }
        if (from > to) {
            problem = fmt::format("--seeds: the range {}..{} runs backwards", from, to);
            return out;
        }
        // Compares the difference without adding 1, since the full 64-bit range would wrap round
        // to 0 and pass. After this check, adding 1 below cannot overflow.
        if (to - from >= static_cast<std::uint64_t>(kMaxBatch)) {
            problem = fmt::format("--seeds: at most {} seeds, not {}..{}", kMaxBatch, from, to);
            return out;
        }
        if (count && static_cast<std::uint64_t>(*count) != to - from + 1) {
            problem = fmt::format("--batch {} does not match --seeds {}..{}, which names {} seed{}; give one of them "
                                  "or make them agree",
                                  *count, from, to, to - from + 1, to == from ? "" : "s");
            return out;
        }
    } else {
        const auto n = static_cast<std::uint64_t>(count.value_or(1));
        // Tests for overflow by subtracting from the maximum, as from + (n - 1) itself would wrap.
        // Here n is at least 1.
        if (from > UINT64_MAX - (n - 1)) {
            problem = fmt::format("--batch: {} races from seed {} would run past the largest seed", n, from);
            return out;
        }
        to = from + (n - 1);
    }
    // Leaves from inside the loop after the last seed: with to at the largest 64-bit value, a
    // condition s <= to would stay true for ever.
    for (std::uint64_t s = from;; ++s) {
        out.push_back(s);
        if (s == to) break;
    }
    return out;
}

int RunRaceBatch(const eng::Resources& resources, const RaceOptions& options, const HeadlessRaceSetup& setup,
                 const std::vector<std::uint64_t>& seeds, int jobs)
{
    // No more workers than races: 8 jobs for 3 seeds start 3. The seed list must not be empty, or
    // the upper bound would fall below the lower.
    jobs = std::clamp(jobs, 1, std::min(kMaxJobs, static_cast<int>(seeds.size())));
    // Children inherit unwritten output; and a reader gone away must not kill the batch.
    std::fflush(stdout);
    std::fflush(stderr);
    // With SIGPIPE ignored, writing to a dead worker returns an error that handOut can deal with.
    // It is set before forking, so the workers inherit it.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    sigaction(SIGPIPE, &ignore, &previous);

    std::vector<Worker> workers;
    for (int w = 0; w < jobs; ++w) {
        int tasks[2];
        int results[2];
        // If a pipe or a fork fails, the batch goes on with the workers started so far.
        if (pipe(tasks) != 0) break;
        if (pipe(results) != 0) {
            close(tasks[0]);
            close(tasks[1]);
            break;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            // The worker must drop its own copy of the writing end, or its read of tasks would
            // never report the end.
            close(tasks[1]);
            close(results[0]);
            // Only this worker's own ends stay open, so every other worker sees its tasks end.
            for (Worker& other : workers) {
                CloseFd(other.tasks);
                CloseFd(other.results);
            }
            Work(resources, options, setup, seeds, tasks[0], results[1]);
        }
        // Closed before the next fork, so no later worker inherits the writing end of these
        // results. The parent can then see this worker's death as the end of the pipe.
        close(tasks[0]);
        close(results[1]);
        if (pid < 0) {
            close(tasks[1]);
            close(results[0]);
            break;
        }
        workers.push_back(Worker{pid, tasks[1], results[0], {}, std::nullopt});
    }
    if (workers.empty()) {
        sigaction(SIGPIPE, &previous, nullptr);
        std::fprintf(stderr, "racer race: could not start a worker process: %s\n", std::strerror(errno));
        return 1;
    }

    Batch batch(options, seeds.size());
    std::uint32_t next = 0;
    // Gives a worker its next seed or, when none is left or the write fails, closes its task pipe.
    // The position advances only after a successful write, so a seed refused by a dead worker goes
    // to another one.
    const auto handOut = [&](Worker& worker) {
        worker.racing.reset();
        if (next < seeds.size() && worker.tasks >= 0) {
            const std::uint32_t position = next;
            if (WriteAll(worker.tasks, std::string_view(reinterpret_cast<const char*>(&position), sizeof position))) {
                worker.racing = position;
                ++next;
                return;
            }
        }
        CloseFd(worker.tasks);   // nothing more for it: it ends
    };
    // One race each to begin with. With 5 seeds and 2 workers, positions 0 and 1 go out here, and
    // whoever answers first gets position 2.
    for (Worker& worker : workers) handOut(worker);
    batch.DrawProgress();

    std::vector<pollfd> watched;
    while (true) {
        watched.clear();
        for (const Worker& worker : workers) {
            if (worker.results >= 0) watched.push_back(pollfd{worker.results, POLLIN, 0});
        }
        // Normal end of the loop: all workers have closed their results after running out of
        // tasks.
        if (watched.empty()) break;
        if (poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (Worker& worker : workers) {
            if (worker.results < 0) continue;
            const auto seen = std::find_if(watched.begin(), watched.end(), [&](const pollfd& p) { return p.fd == worker.results; });
            // Any event counts, not just readable data, because a closed pipe may be reported as a
            // hang-up alone; the read below tells the two apart.
            if (seen == watched.end() || seen->revents == 0) continue;
            char buffer[65536];
            const ssize_t got = read(worker.results, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                // The worker is gone: what it was racing is lost, the rest goes to the others.
                if (worker.racing) batch.Lose(seeds[*worker.racing], "its worker process ended before the race did");
                // Cleared once reported, so the same race is not counted as lost twice.
                worker.racing.reset();
                CloseFd(worker.tasks);
                CloseFd(worker.results);
                continue;
            }
            worker.pending.append(buffer, static_cast<std::size_t>(got));
            // One read may bring part of a line or more, so complete lines are taken off the front
            // and the remainder waits in pending.
            for (std::size_t end; (end = worker.pending.find('\n')) != std::string::npos;) {
                batch.Take(worker.pending.substr(0, end));
                worker.pending.erase(0, end + 1);
                handOut(worker);
            }
        }
    }
    // Both pipe ends are closed before waiting, so a worker still blocked on one of them can end
    // and waitpid returns. Waiting also keeps ended children from staying behind as zombies.
    for (Worker& worker : workers) {
        CloseFd(worker.tasks);
        CloseFd(worker.results);
        waitpid(worker.pid, nullptr, 0);
    }
    // Races no worker was left to run.
    for (; next < seeds.size(); ++next) batch.Lose(seeds[next], "no worker process was left to run it");
    sigaction(SIGPIPE, &previous, nullptr);

    // Reports the number of workers that actually started, which can be lower than the number
    // asked for.
    batch.PrintSummary(static_cast<int>(workers.size()), seeds.front(), seeds.back());
    return batch.failures() == 0 ? 0 : 1;
}

} // namespace racer
