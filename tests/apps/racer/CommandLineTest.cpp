/*
 * Runs the racer command line inside the test process and checks its exit code, its two output
 * streams and the files it leaves behind. Tests go through one helper that fixes the assets
 * directory and the store variable, except the one that needs a bad assets directory. Two tables
 * drive the refused or cleaned-up options and the unusable stores; the remaining tests cover kept
 * rewards, batches, JSON output and the libraries a race loads. Environment variables and stream
 * capture belong to the whole process, so these runs can't overlap on threads.
 */
#include "CommandLine.h"

#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What one run left: its exit code and everything it wrote to each stream.
struct Ran {
    int exit = 0;
    std::string out;
    std::string err;
};

// Runs `racer` in this process on the shipped assets, with RACER_STORE as given (unset by default).
Ran Racer(std::vector<std::string> args, std::optional<std::string> storeVariable = std::nullopt)
{
    // The value is copied because the pointer from getenv may no longer hold once the variable is
    // set or unset below.
    std::optional<std::string> saved;
    if (const char* old = std::getenv("RACER_STORE")) saved = old;
    if (storeVariable) {
        ::setenv("RACER_STORE", storeVariable->c_str(), 1);
    } else {
        ::unsetenv("RACER_STORE");
    }
    args.insert(args.begin(), "racer");
    // The program name is already in front, so position 2 is just after the subcommand: "race
    // --laps 1" becomes "racer race --assets DIR --laps 1". The caller must therefore pass at
    // least the subcommand.
    args.insert(args.begin() + 2, {"--assets", RACER_ASSETS_DIR});
    std::vector<const char*> argv;
    // These pointers borrow from the strings in args, which must not change from here until the
    // run is over.
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    Ran ran;
    ran.exit = racer::RunCommandLine(static_cast<int>(argv.size()), argv.data());
    ran.out = ::testing::internal::GetCapturedStdout();
    ran.err = ::testing::internal::GetCapturedStderr();
    // The variable goes back to what it was, or to being unset, so one test's store doesn't reach
    // the next.
    if (saved) {
        ::setenv("RACER_STORE", saved->c_str(), 1);
    } else {
        ::unsetenv("RACER_STORE");
    }
    return ran;
}

// The quickest whole race: one lap of the shortest track, alone.
std::vector<std::string> QuickRace(std::vector<std::string> extra = {})
{
    std::vector<std::string> args{"race", "--track", "Ridgeback", "--laps", "1", "--opponents", "0", "--seed", "1"};
    // Extras go last, so an option may appear twice: the NegativeSeed case runs with "--seed 1"
    // and then "--seed -1", and expects the second to be refused.
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// Tells whether raw control bytes reached the output, where a terminal could act on them. Newline
// is the one allowed; tab, carriage return, escape and delete all count.
bool HasControlCharacters(const std::string& text)
{
    for (const char c : text) {
        // Where char is signed, the bytes of UTF-8 text such as 0xEF are negative and would pass
        // for values below 0x20; the cast keeps them above it.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n') || byte == 0x7f) return true;
    }
    return false;
}

// One command line and what it must lead to. An empty err or out is found in every string, so
// leaving one empty means that stream's wording isn't checked.
struct OptionCase {
    std::string_view name;
    std::vector<std::string> args;
    int exit;
    std::string err;        // a part of stderr
    std::string out;        // a part of stdout
};

class CommandLineOptionTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(CommandLineOptionTest, WorksAsAskedOrIsRefusedNamingTheOptionAndRange)
{
    const OptionCase& c = GetParam();
    const Ran ran = Racer(c.args);
    EXPECT_EQ(ran.exit, c.exit) << ran.err;
    EXPECT_NE(ran.err.find(c.err), std::string::npos) << ran.err;
    EXPECT_NE(ran.out.find(c.out), std::string::npos) << ran.out;
    EXPECT_FALSE(HasControlCharacters(ran.out)) << ran.out;
    EXPECT_FALSE(HasControlCharacters(ran.err)) << ran.err;
    // A race that ran prints its rewards, so their absence shows that the option was refused
    // before racing.
    if (c.exit != 0) {
        EXPECT_EQ(ran.out.find("Rewards"), std::string::npos) << "a refused race never runs";
    }
}

// The first cases feed in bytes that must not come out raw: each bad or control byte becomes one
// U+FFFD (EF BF BD), so the two bytes ff fe give two of them. Most others sit at or beyond the
// edge of a range: 18446744073709551616 is 2^64, one more than a 64-bit seed can hold, and a batch
// of 2 from 18446744073709551615 would need that same seed for its second race. The rest pair
// options that contradict each other. The name becomes part of the test's name, so it may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineOptionTest,
    ::testing::Values(
        OptionCase{"InvalidUtf8NameInJson", QuickRace({"--player-name", "\xff\xfe", "--json"}), 0, "",
                   "\"name\": \"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        OptionCase{"EscapeSequenceInName", QuickRace({"--player-name", "\x1b[31mEve\a"}), 0, "",
                   "\xEF\xBF\xBD[31mEve\xEF\xBF\xBD"},
        OptionCase{"OverlongNameIsCut", QuickRace({"--player-name", std::string(300, 'n'), "--json"}), 0, "",
                   "\"name\": \"" + std::string(24, 'n') + "\""},
        OptionCase{"EscapeSequenceInTrack", {"race", "--track", "\x1b[2J"}, 2, "--track: unknown track \"\xEF\xBF\xBD[2J\"", ""},
        OptionCase{"HugeTimeLimit", QuickRace({"--time-limit", "1e308"}), 2,
                   "--time-limit: must be above 0 and at most 1e+06 seconds, not 1e+308", ""},
        OptionCase{"ZeroTimeLimit", QuickRace({"--time-limit", "0"}), 2, "--time-limit: must be above 0", ""},
        OptionCase{"TooManyOpponents", {"race", "--track", "Ridgeback", "--opponents", "1000"}, 2,
                   "--opponents: must be from 0 to 9, not 1000", ""},
        OptionCase{"OpponentsBeyondAnInt", {"race", "--track", "Ridgeback", "--opponents", "99999999999"}, 2,
                   "--opponents", ""},
        OptionCase{"TooManyLaps", {"race", "--track", "Ridgeback", "--laps", "100000"}, 2,
                   "--laps: must be from 1 to 1000, not 100000", ""},
        OptionCase{"LapKnockoutWithOtherLaps",
                   {"race", "--track", "Ridgeback", "--type", "LapKnockout", "--laps", "2", "--opponents", "5"}, 2,
                   "--laps: a LapKnockout runs one lap per opponent, so with 5 opponents it must be 5", ""},
        OptionCase{"LapKnockoutWithoutOpponents", {"race", "--track", "Ridgeback", "--type", "LapKnockout", "--opponents", "0"},
                   2, "--opponents: must be from 1 to 9 in LapKnockout races, not 0", ""},
        OptionCase{"LapKnockoutReportsTheLapsItRan",
                   {"race", "--track", "Ridgeback", "--type", "LapKnockout", "--opponents", "1", "--seed", "1"}, 0, "",
                   "Ridgeback, LapKnockout, 1 lap, 1 opponent, Medium"},
        OptionCase{"NegativeSeed", QuickRace({"--seed", "-1"}), 2, "--seed", ""},
        OptionCase{"SeedBeyondItsType", QuickRace({"--seed", "18446744073709551616"}), 2, "--seed", ""},
        OptionCase{"EmptyLaps", {"race", "--track", "Ridgeback", "--laps", ""}, 2, "--laps", ""},
        OptionCase{"EmptyOpponents", {"race", "--track", "Ridgeback", "--opponents", ""}, 2, "--opponents", ""},
        OptionCase{"EmptyTimeLimit", {"race", "--track", "Ridgeback", "--time-limit", ""}, 2, "--time-limit", ""},
        OptionCase{"VehicleBeyondTheList", {"race", "--track", "Ridgeback", "--vehicle", "5"}, 2,
                   "--vehicle: must be from 0 to 4 (the track's 5 player vehicles), not 5", ""},
        OptionCase{"NegativeVehicle", {"race", "--track", "Ridgeback", "--vehicle", "-1"}, 2, "--vehicle: must be from 0 to 4", ""},
        OptionCase{"BatchOfNoRaces", QuickRace({"--batch", "0"}), 2, "--batch: must be from 1 to 1000000, not 0", ""},
        OptionCase{"SeedsRunningBackwards", QuickRace({"--seeds", "5..1"}), 2, "--seeds: the range 5..1 runs backwards", ""},
        OptionCase{"SeedsNotARange", QuickRace({"--seeds", "7"}), 2, "--seeds: expected FROM..TO", ""},
        OptionCase{"SeedsPastTheirType", QuickRace({"--seeds", "1..18446744073709551616"}), 2, "--seeds: expected FROM..TO", ""},
        OptionCase{"BatchDisagreeingWithSeeds", QuickRace({"--batch", "2", "--seeds", "1..3"}), 2,
                   "--batch 2 does not match --seeds 1..3, which names 3 seeds", ""},
        OptionCase{"BatchRunningPastTheLastSeed", {"race", "--track", "Ridgeback", "--batch", "2", "--seed", "18446744073709551615"}, 2,
                   "--batch: 2 races from seed 18446744073709551615 would run past the largest seed", ""},
        OptionCase{"JobsWithoutABatch", QuickRace({"--jobs", "2"}), 2, "--jobs: only a batch has workers", ""},
        OptionCase{"NoJobs", QuickRace({"--batch", "2", "--jobs", "0"}), 2, "--jobs: must be from 1 to 1024, not 0", ""},
        OptionCase{"BatchWithAStore", QuickRace({"--batch", "2", "--store", "/nonexistent/racer-batch.db"}), 2,
                   "--store: a batch races on throwaway stores", ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(CommandLineTest, AnAssetsDirectoryThatIsNotThereIsAnError)
{
    // Called directly because Racer would put the real assets directory on the command line as
    // well. The count passed below, 5, must match this array, which has no closing null.
    const char* argv[] = {"racer", "race", "--assets", "/nonexistent/racer-assets", "--list-tracks"};
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int exit = racer::RunCommandLine(5, argv);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(exit, 0);
    EXPECT_NE(err.find("/nonexistent/racer-assets: --assets names no directory"), std::string::npos) << err;
    // Coastway is looked for because --list-tracks asks for track names; finding it would mean
    // that tracks were read from somewhere else.
    EXPECT_EQ(out.find("Coastway"), std::string::npos) << "no other assets are used instead";
}

// Reads the file whole and in binary, so two reads can be compared byte for byte. A file that
// can't be opened reads as empty.
std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs statements on a database file, which SQLite creates if it isn't there. It returns nothing
// because the ASSERT macros need a void function; a failed one leaves only this function, and the
// caller carries on.
void Sql(const fs::path& file, const char* sql)
{
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    // The guard closes the connection on every way out, including a failed statement.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    ASSERT_EQ(sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db.get());
}

// Another copy of the game holding the store's lock, for the "Locked" case; let go after each test.
std::unique_ptr<sqlite3, decltype(&sqlite3_close)> heldLock(nullptr, &sqlite3_close);

// Makes a store that another connection has locked. The file is first written and closed by Sql,
// then opened again with an exclusive transaction that is left open on purpose; the lock lasts as
// long as heldLock keeps the connection.
fs::path LockedStore(const fs::path& dir)
{
    const fs::path file = dir / "settings.db";
    Sql(file, "PRAGMA application_id=1701729108;");
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    // Ownership is taken before the lock is tried, so the connection is closed even if BEGIN
    // fails.
    heldLock.reset(raw);
    EXPECT_EQ(sqlite3_exec(raw, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    return file;
}

// A store that is unusable in some way, and how the race must answer. The make function runs
// inside the test, in that test's own directory, not when the table is built.
struct StoreCase {
    std::string_view name;
    std::function<fs::path(const fs::path& dir)> make;   // returns the store to race with
    int exit;
    std::string_view err;
    bool isUnchanged;                                    // the file is left exactly as it was
};

class CommandLineStoreTest : public ::testing::TestWithParam<StoreCase> {
protected:
    // Closing the connection rolls back its transaction and frees the lock. It has to happen here
    // because heldLock is global and would outlive the test; TearDown also runs before dir is
    // destroyed, so the file is closed first.
    void TearDown() override { heldLock.reset(); }

    eng::test::ScratchDir dir;
};

TEST_P(CommandLineStoreTest, SaysWhatIsWrongWithTheStoreAndNeverClaimsUnsavedRewards)
{
    const StoreCase& c = GetParam();
    const fs::path store = c.make(dir.Path());
    // False for the directory and for /dev/null, whose contents are then neither read nor
    // compared; for them the test only checks that no regular file has taken their place.
    const bool isFile = fs::is_regular_file(store);
    const std::string before = isFile ? ReadBytes(store) : "";
    const Ran ran = Racer(QuickRace({"--store", store.string()}));
    EXPECT_EQ(ran.exit, c.exit) << ran.err;
    EXPECT_NE(ran.err.find(c.err), std::string::npos) << ran.err;
    // A store that can't be used must stop the race and name the option. If the race does run, it
    // must report its rewards and must not call them unsaved.
    if (c.exit != 0) {
        EXPECT_NE(ran.err.find("--store"), std::string::npos) << ran.err;
        EXPECT_EQ(ran.out.find("Rewards"), std::string::npos) << ran.out;
    } else {
        EXPECT_NE(ran.out.find("Rewards: "), std::string::npos) << ran.out;
        EXPECT_EQ(ran.out.find("not saved"), std::string::npos) << ran.out;
    }
    if (c.isUnchanged) {
        EXPECT_EQ(fs::is_regular_file(store), isFile);
        if (isFile) {
            EXPECT_EQ(ReadBytes(store), before) << "a file that is not ours is never changed";
        }
    }
}

// The first four stores must be refused with exit code 1. The damaged one is different: the race
// goes on with exit code 0, and the message must give the name under which the old file was kept.
INSTANTIATE_TEST_SUITE_P(
    Stores, CommandLineStoreTest,
    ::testing::Values(
        StoreCase{"Directory",
                  [](const fs::path& dir) {
                      fs::create_directory(dir / "settings.db");
                      return dir / "settings.db";
                  },
                  1, "it is a directory", true},
        StoreCase{"DevNull", [](const fs::path&) { return fs::path("/dev/null"); }, 1, "it is not a regular file", true},
        StoreCase{"ForeignSqliteDatabase",
                  [](const fs::path& dir) {
                      // A sound SQLite database with someone else's table in it, so being readable
                      // as SQLite must not be enough for it to be accepted or altered.
                      Sql(dir / "photos.db", "CREATE TABLE photos(id INTEGER PRIMARY KEY, path TEXT);");
                      return dir / "photos.db";
                  },
                  1, "not a settings store", true},
        StoreCase{"Locked", LockedStore, 1, "locked", false},
        StoreCase{"DamagedIsMovedAsideAndSaid",
                  [](const fs::path& dir) {
                      // The temporary stream closes at the end of this statement, so all 4096
                      // bytes are on disk before the path is returned. They don't begin with
                      // SQLite's header, so the file can't be opened as a database.
                      std::ofstream(dir / "settings.db", std::ios::binary) << std::string(4096, 'x');
                      return dir / "settings.db";
                  },
                  0, "settings.db.damaged-1", false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(CommandLineTest, RaceHonoursRacerStoreAndKeepsTheRewards)
{
    eng::test::ScratchDir dir;
    const fs::path store = dir.Path() / "progress.db";
    // The store is given only through the variable, with no --store option, so a file at that path
    // shows that the variable was followed.
    const Ran ran = Racer(QuickRace(), store.string());
    ASSERT_EQ(ran.exit, 0) << ran.err;
    ASSERT_TRUE(fs::is_regular_file(store));
    EXPECT_EQ(ran.out.find("not saved"), std::string::npos) << ran.out;
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &raw), SQLITE_OK);
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.get(), "SELECT i FROM settings WHERE key = 'Currency'", -1, &statement, nullptr), SQLITE_OK);
    // EXPECT rather than ASSERT, so a failure still reaches the finalize below; sqlite3_close
    // refuses to close a connection that has an unfinalized statement.
    EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW) << "the race's currency is in the file RACER_STORE names";
    sqlite3_finalize(statement);
}

// One line's race without the wall-clock figures, which differ from run to run.
nlohmann::json RaceOf(const std::string& line)
{
    nlohmann::json race = nlohmann::json::parse(line);
    race.erase("wall_seconds");
    race.erase("start_seconds");
    return race;
}

// The batch's JSON lines by seed, and its summary (the last line).
std::map<std::uint64_t, nlohmann::json> BatchRaces(const std::string& out, nlohmann::json& summary)
{
    // Keyed by seed, so the order in which workers finish doesn't matter to a comparison. A seed
    // reported twice would take one entry, which the caller's check on the size would show.
    std::map<std::uint64_t, nlohmann::json> races;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json parsed = nlohmann::json::parse(line);
        if (parsed.contains("summary")) {
            summary = parsed["summary"];
        } else {
            races[parsed.at("seed").get<std::uint64_t>()] = RaceOf(line);
        }
    }
    return races;
}

// Runs seeds 4 to 6 with one worker and with three, and expects equal races from both. Seed 5 is
// then raced alone and must equal its entry in the batch, so neither the workers nor the races
// before it may affect a result.
TEST(CommandLineTest, ABatchRacesEachSeedAsASingleRaceWouldWhateverTheWorkers)
{
    const std::vector<std::string> batch{"race", "--track", "Ridgeback", "--laps", "1", "--opponents", "1", "--seeds", "4..6", "--json"};
    std::vector<std::map<std::uint64_t, nlohmann::json>> byJobs;
    for (const std::string jobs : {"1", "3"}) {
        std::vector<std::string> args = batch;
        args.insert(args.end(), {"--jobs", jobs});
        const Ran ran = Racer(args);
        ASSERT_EQ(ran.exit, 0) << ran.err;
        nlohmann::json summary;
        byJobs.push_back(BatchRaces(ran.out, summary));
        EXPECT_EQ(summary.value("races", 0), 3) << ran.out;
        // The fallback is −1 because 0 is the value hoped for; a summary without this field must
        // fail.
        EXPECT_EQ(summary.value("failed", -1), 0) << ran.out;
        EXPECT_EQ(summary.value("jobs", 0), std::stoi(jobs)) << ran.out;
        ASSERT_TRUE(summary.contains("drivers") && summary.contains("vehicles")) << ran.out;
        int racesCounted = 0;
        for (const auto& driver : summary["drivers"]) racesCounted += driver.value("races", 0);
        // Three seeds, each raced by the player and one opponent, make 6 entries over all drivers.
        EXPECT_EQ(racesCounted, 3 * 2) << "every racer of every race is counted once";
    }
    ASSERT_EQ(byJobs[0].size(), 3u);
    EXPECT_EQ(byJobs[0], byJobs[1]);
    const Ran single = Racer({"race", "--track", "Ridgeback", "--laps", "1", "--opponents", "1", "--seed", "5", "--json"});
    ASSERT_EQ(single.exit, 0) << single.err;
    // The first index picks the one-worker run; the second is the seed, not a position.
    EXPECT_EQ(RaceOf(single.out), byJobs[0][5]);
    EXPECT_NE(byJobs[0][4], byJobs[0][5]) << "the seeds differ, and so do the races";
}

TEST(CommandLineTest, ABatchSumsItsRacesUpInATable)
{
    // QuickRace already asks for seed 1, so a batch of 2 covers seeds 1 and 2, as the table's
    // heading must say.
    const Ran ran = Racer(QuickRace({"--batch", "2", "--jobs", "2"}));
    ASSERT_EQ(ran.exit, 0) << ran.err;
    EXPECT_NE(ran.out.find("2 races (seeds 1..2), 0 failed"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("driver"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("vehicle"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("You "), std::string::npos) << ran.out;
}

TEST(CommandLineTest, JsonReportsTheStartTime)
{
    const Ran ran = Racer(QuickRace({"--json"}));
    ASSERT_EQ(ran.exit, 0) << ran.err;
    // The whole of stdout is parsed as one document, so any stray line printed beside the JSON
    // fails the test too.
    const nlohmann::json race = nlohmann::json::parse(ran.out);
    ASSERT_TRUE(race.contains("start_seconds")) << ran.out;
    EXPECT_GT(race["start_seconds"].get<double>(), 0.0);
}

TEST(CommandLineTest, WithoutAStoreTheRewardsAreSaidToBeUnsaved)
{
    // Racer unsets RACER_STORE when no value is passed, so a store set in the developer's own
    // shell can't be picked up here.
    const Ran ran = Racer(QuickRace());
    ASSERT_EQ(ran.exit, 0) << ran.err;
    EXPECT_NE(ran.out.find("(not saved: no store was given)"), std::string::npos) << ran.out;
}

// The shared objects of this process whose names hold one of the device libraries' names.
std::string DeviceLibrariesLoaded()
{
    std::string found;
    // The callback is a plain C function pointer, so the lambda can't capture and gets the string
    // through the last argument. It sees libraries linked at startup as well as those opened
    // later. Returning 0 goes on to the next object.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            for (const std::string_view device : {"libSDL2", "libopenal", "libsndfile", "libX11", "libwayland", "libpulse", "libasound"}) {
                if (name.find(device) != std::string_view::npos) *static_cast<std::string*>(out) += std::string(name) + " ";
            }
            return 0;
        },
        &found);
    return found;
}

TEST(CommandLineDeathTest, AHeadlessRaceLoadsNoWindowInputOrSoundLibrary)
{
    // In a fresh process of its own, so that no other test's window or sound is counted.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The race's own output is captured inside Racer, so the line printed afterwards is what the
    // pattern is matched against. It names any library found, which makes a failure readable.
    // _Exit ends the child at once, without running exit handlers or static destructors.
    EXPECT_EXIT(
        {
            const bool raced = Racer(QuickRace()).exit == 0;
            const std::string loaded = DeviceLibrariesLoaded();
            std::fprintf(stderr, "raced: %s; device libraries loaded: [%s]\n", raced ? "yes" : "no", loaded.c_str());
            std::_Exit(raced && loaded.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "raced: yes; device libraries loaded: \\[\\]");
}

} // namespace
