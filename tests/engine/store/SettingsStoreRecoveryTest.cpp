/*
 * Puts eng::SettingsStore in front of damaged files, foreign databases, unusable locations and
 * failing writes, and checks what becomes of the file and of the values. A damaged file is moved
 * aside under a numbered name and a fresh store takes its place; a sound database that belongs to
 * something else is refused and left alone; where no file can be used, the store works from
 * memory. The tests prepare a file, open the store under a log capture, and compare bytes, values
 * and logged errors. Whether something was saved is checked by opening the file again, since a
 * running store could answer from memory.
 */
#include "engine/store/SettingsStore.h"

#include "tests/support/ScratchDir.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using eng::SettingsStore;
using eng::log::Level;

// A file that cannot be opened reads as an empty string, so a missing copy shows up as a failed
// comparison and not as an exception.
std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A linear congruential generator: the same seed gives the same bytes, so a failure can be
// repeated. The unsigned arithmetic may wrap. The top byte is taken because the low bits of such a
// generator repeat after short periods.
std::string Garbage(std::uint32_t seed, std::size_t size)
{
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// Works on the file through a connection of its own, past the store, and creates the file if there
// is none. A failed ASSERT returns only from this function, so the calling test is marked as
// failed but carries on.
void Sql(const fs::path& file, const char* sql)
{
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    ASSERT_EQ(sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db.get());
}

// A real store cut short, as a full disk or a bad copy leaves it.
void WriteTruncatedStore(const fs::path& file)
{
    {
        // The inner scope closes the store before the file is measured, so that its content is in
        // the main file and not still in the write-ahead log. 300 values of 200 bytes come to over
        // 60,000 bytes; cutting that in half loses data but keeps the header.
        const auto store = SettingsStore::Open(file);
        for (int i = 0; i < 300; ++i) store->SetString("key" + std::to_string(i), std::string(200, 'v'));
    }
    fs::resize_file(file, fs::file_size(file) / 2);
}

struct DamageCase {
    std::string_view name;
    // Prepares the file at the given path before the store opens it. The foreign database suite
    // uses the same type, though there the result is a sound database.
    std::function<void(const fs::path&)> damage;
};

class DamagedFileTest : public ::testing::TestWithParam<DamageCase> {
protected:
    eng::test::ScratchDir dir;
    fs::path file = dir / "settings.db";
    fs::path aside = dir / "settings.db.damaged-1";
};

TEST_P(DamagedFileTest, IsKeptAsideAndTheGameStartsWithAWritableEmptyStore)
{
    GetParam().damage(file);
    // Must be read before Open, which moves the file away.
    const std::string original = ReadBytes(file);
    {
        eng::log::Capture capture;
        const auto store = SettingsStore::Open(file);
        ASSERT_TRUE(store->IsPersistent());
        // The truncated store did contain key1, so this shows that nothing is carried over from a
        // damaged file.
        EXPECT_FALSE(store->HasKey("key1"));
        // Exactly one error is allowed, so the two checks below also prove that a single message
        // names both the file and its copy.
        EXPECT_EQ(std::count_if(capture.Lines().begin(), capture.Lines().end(),
                                [](const auto& line) { return line.level == Level::Error; }), 1);
        EXPECT_TRUE(capture.Contains(Level::Error, "'" + file.string() + "'"));
        EXPECT_TRUE(capture.Contains(Level::Error, "'" + aside.string() + "'"));
        store->SetInt("Coins", 5);
    }
    // Equal byte for byte: the damaged file has to be kept as it was found, without any attempt to
    // repair it first.
    EXPECT_EQ(ReadBytes(aside), original);
    eng::log::Capture capture;
    EXPECT_EQ(SettingsStore::Open(file)->GetInt("Coins"), 5);
    EXPECT_FALSE(capture.Contains(Level::Error, ""));
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedFileTest,
    ::testing::Values(
        DamageCase{"Garbage", [](const fs::path& file) { WriteBytes(file, Garbage(7, 8192)); }},
        DamageCase{"TextFile", [](const fs::path& file) { WriteBytes(file, "Coins=100\nUnlocked=1\n"); }},
        DamageCase{"Truncated", WriteTruncatedStore},
        DamageCase{"GarbageAfterAValidHeader",
                   [](const fs::path& file) {
                       WriteTruncatedStore(file);
                       std::string bytes = ReadBytes(file);
                       // SQLite's header takes up the first 100 bytes. They stay intact, so the
                       // file passes for a database until its pages are read. The noise is 100
                       // bytes shorter than the file, which keeps the length unchanged.
                       const std::string noise = Garbage(11, bytes.size() - 100);
                       bytes.replace(100, noise.size(), noise);
                       WriteBytes(file, bytes);
                   }}),
    [](const auto& damage) { return std::string(damage.param.name); });

class ForeignDatabaseTest : public ::testing::TestWithParam<DamageCase> {
protected:
    eng::test::ScratchDir dir;
    fs::path file = dir / "settings.db";
};

TEST_P(ForeignDatabaseTest, IsRefusedAndLeftExactlyAsItWas)
{
    GetParam().damage(file);
    const std::string original = ReadBytes(file);
    eng::log::Capture capture;
    const auto store = SettingsStore::Open(file);
    EXPECT_FALSE(store->IsPersistent());
    EXPECT_TRUE(capture.Contains(Level::Error, "'" + file.string() + "'"));
    EXPECT_TRUE(capture.Contains(Level::Error, "not a settings store"));
    // A refused store still has to serve the running game: the value can be read back, while
    // IsSaved admits that it is not on disk.
    store->SetInt("Coins", 3);
    EXPECT_EQ(store->GetInt("Coins"), 3);
    EXPECT_FALSE(store->IsSaved());
    EXPECT_EQ(ReadBytes(file), original);
    // Counted while the store is still open, so neither a damaged copy nor SQLite's side files may
    // have appeared next to the database.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator{}), 1) << "nothing moved or added";
}

INSTANTIATE_TEST_SUITE_P(
    Databases, ForeignDatabaseTest,
    ::testing::Values(
        DamageCase{"SomeoneElsesSettingsTable",
                   [](const fs::path& file) {
                       // The table has the store's name but other columns, so the name alone must
                       // not be enough to accept it.
                       Sql(file, "CREATE TABLE settings(name TEXT); INSERT INTO settings VALUES('x');");
                   }},
        DamageCase{"UnrelatedTables",
                   [](const fs::path& file) {
                       Sql(file, "CREATE TABLE users(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO users VALUES(1, 'a');");
                   }},
        DamageCase{"OurTableBesideOthers",
                   [](const fs::path& file) {
                       { SettingsStore::Open(file)->SetInt("Coins", 1); }
                       // The store above has closed by now, which matters because SQLite cannot
                       // leave WAL mode while another connection is open. Leaving it removes the
                       // log file, so the folder holds the single file that the test counts.
                       Sql(file, "PRAGMA journal_mode=DELETE; CREATE TABLE notes(text TEXT);");
                   }},
        DamageCase{"AnotherProgramsId",
                   [](const fs::path& file) { Sql(file, "PRAGMA application_id=42; CREATE TABLE t(x);"); }}),
    [](const auto& database) { return std::string(database.param.name); });

TEST(SettingsStoreRecoveryTest, StoreFromBeforeTheIdOpensWithItsValues)
{
    eng::test::ScratchDir dir;
    const fs::path file = dir / "settings.db";
    // The table has the right columns but no application id is set. It must be recognised by its
    // shape, unlike the foreign table of the same name above.
    Sql(file, "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, i INTEGER, f REAL, s TEXT) "
              "WITHOUT ROWID; INSERT INTO settings VALUES('Coins', 1, 7, NULL, NULL);");
    eng::log::Capture capture;
    const auto store = SettingsStore::Open(file);
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_EQ(store->GetInt("Coins"), 7);
    EXPECT_FALSE(capture.Contains(Level::Error, ""));
}

TEST(SettingsStoreRecoveryTest, LaterDamageNeverOverwritesAnEarlierCopy)
{
    eng::test::ScratchDir dir;
    const auto file = dir / "settings.db";
    WriteBytes(file, "first");
    // The returned store is dropped at once, so it is closed before the next line overwrites the
    // fresh file it has made.
    SettingsStore::Open(file);
    WriteBytes(file, "second");
    eng::log::Capture capture;
    SettingsStore::Open(file);
    EXPECT_EQ(ReadBytes(dir / "settings.db.damaged-1"), "first");
    // The name ending in 1 is taken by the first copy, so the second must move on to 2.
    EXPECT_EQ(ReadBytes(dir / "settings.db.damaged-2"), "second");
    EXPECT_TRUE(capture.Contains(Level::Error, (dir / "settings.db.damaged-2").string()));
}

TEST(SettingsStoreRecoveryTest, DamageFoundWhileRunningMovesTheFileAsideAndKeepsEveryValue)
{
    eng::test::ScratchDir dir;
    const auto file = dir / "settings.db";
    const auto store = SettingsStore::Open(file);
    store->SetInt("Coins", 100);
    store->SetString("Car", "Roadster");
    // Another connection writes (so the store must re-read pages), moves everything into the main
    // file, and then the main file is overwritten: the store's next write meets the damage.
    Sql(file, "INSERT INTO settings(key, type, i) VALUES('Other', 1, 1); PRAGMA wal_checkpoint(TRUNCATE);");
    // Truncating and rewriting keeps the same file on disk, so the store's open connection meets
    // the garbage instead of holding on to an old copy. The size stays the same, so only the
    // content gives the damage away.
    WriteBytes(file, Garbage(3, fs::file_size(file)));

    eng::log::Capture capture;
    store->SetInt("Coins", 150);
    EXPECT_TRUE(capture.Contains(Level::Error, (dir / "settings.db.damaged-1").string()));
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_EQ(store->GetInt("Coins"), 150);

    const auto reopened = SettingsStore::Open(file);
    EXPECT_EQ(reopened->GetInt("Coins"), 150);
    // The car was not set again after the damage, so it can be in the new file only if the store
    // wrote out all its values and not just the latest.
    EXPECT_EQ(reopened->GetString("Car"), "Roadster");
}

TEST(SettingsStoreRecoveryTest, FileDeletedWhileRunningIsWrittenAnewWithEveryValue)
{
    eng::test::ScratchDir dir;
    const auto file = dir / "settings.db";
    const auto store = SettingsStore::Open(file);
    store->SetInt("Coins", 100);
    // The empty suffix is the database itself. On POSIX systems an open connection can go on
    // writing to deleted files without an error, so the store has to notice by itself that they
    // are gone from the folder.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);

    store->SetString("Car", "Roadster");
    EXPECT_TRUE(store->IsPersistent());
    const auto reopened = SettingsStore::Open(file);
    // Set before the files were deleted, so it must have been written again along with the car.
    EXPECT_EQ(reopened->GetInt("Coins"), 100);
    EXPECT_EQ(reopened->GetString("Car"), "Roadster");
}

struct LocationCase {
    std::string_view name;
    // Returns the path to open, after putting any obstacle in its way.
    std::function<fs::path(const eng::test::ScratchDir&)> make;
};

class UnwritableLocationTest : public ::testing::TestWithParam<LocationCase> {};

TEST_P(UnwritableLocationTest, GivesAnInMemoryStoreAndSaysWhy)
{
    eng::test::ScratchDir dir;
    const fs::path file = GetParam().make(dir);
    // Compared again at the end, so that a directory in the file's place is not moved aside as if
    // it were a damaged file.
    const bool wasDirectory = fs::is_directory(file);
    eng::log::Capture capture;
    const auto store = SettingsStore::Open(file);
    EXPECT_FALSE(store->IsPersistent());
    EXPECT_TRUE(capture.Contains(Level::Error, "'" + file.string() + "'"));
    store->SetInt("Coins", 3);
    EXPECT_EQ(store->GetInt("Coins"), 3);
    EXPECT_EQ(fs::is_directory(file), wasDirectory) << "nothing at the location is moved";
}

INSTANTIATE_TEST_SUITE_P(
    Locations, UnwritableLocationTest,
    ::testing::Values(
        LocationCase{"ParentIsAFile",
                     [](const eng::test::ScratchDir& dir) {
                         // A path below a plain file cannot be opened by anyone, so this case also
                         // holds when the tests run as root.
                         WriteBytes(dir / "blocker", "x");
                         return dir / "blocker" / "settings.db";
                     }},
        LocationCase{"PathIsADirectory",
                     [](const eng::test::ScratchDir& dir) {
                         fs::create_directory(dir / "settings.db");
                         return dir / "settings.db";
                     }},
        LocationCase{"DevNull", [](const eng::test::ScratchDir&) { return fs::path("/dev/null"); }},
        // Not even root can make folders in /proc.
        LocationCase{"FolderCannotBeCreated",
                     [](const eng::test::ScratchDir&) { return fs::path("/proc/racer-store-test/settings.db"); }}),
    [](const auto& location) { return std::string(location.param.name); });

TEST(SettingsStoreRecoveryTest, ReadOnlyFolderGivesAnInMemoryStore)
{
    eng::test::ScratchDir dir;
    const auto folder = dir / "locked";
    fs::create_directory(folder);
    // Other users need read and execute here so that the child, once it has given up root, can
    // reach the inner folder. It then fails because that folder is not writable, not because it
    // cannot get there.
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    const auto opensInMemory = [&] {
        eng::log::Capture capture;
        const auto store = SettingsStore::Open(folder / "settings.db");
        return !store->IsPersistent() && capture.Contains(Level::Error, (folder / "settings.db").string());
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(opensInMemory());
        return;
    }
    // Root writes anywhere, so the attempt runs in a child that has given root up.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        // The group goes first, since after setuid the process may no longer change it. Exit code
        // 2 keeps a failure to give up root apart from a wrong answer by the store, which is 1.
        if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(2);
        // Leaves without running destructors or the test framework's own exit path, which belong
        // to the parent.
        _exit(opensInMemory() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Lowers this process's file size limit for its lifetime: writes past it fail as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        // Going past the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored the write fails with an error instead, and that is what the store has to handle.
        // This comes before the limit is lowered, so there is no moment with the limit but without
        // the protection.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved;
        // Only the soft limit is lowered. The hard limit stays, because without privileges a
        // process could not raise it again in the destructor.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the old handler returns, the reverse of the constructor's
        // order.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previousHandler)(int) = SIG_DFL;
};

TEST(SettingsStoreRecoveryTest, FailedWriteKeepsTheValueAndSavesItWithTheNextGoodWrite)
{
    eng::test::ScratchDir dir;
    const auto file = dir / "settings.db";
    // 4 MiB against the limit of 1 MiB set below, so the value cannot fit in any file the store
    // writes to.
    const std::string replay(4 << 20, 'r');
    {
        const auto store = SettingsStore::Open(file);
        store->SetInt("Coins", 1);
        eng::log::Capture capture;
        {
            const FileSizeLimit limit(1 << 20);
            store->SetString("Replay", replay);
        }
        EXPECT_TRUE(capture.Contains(Level::Error, "\"Replay\""));
        // The value is still there in memory although saving it failed.
        EXPECT_EQ(store->GetString("Replay"), replay);
        EXPECT_TRUE(store->IsPersistent());
        // The limit is gone by now, so this write succeeds and has to take the waiting replay
        // along with it.
        store->SetInt("Coins", 2);
    }
    const auto store = SettingsStore::Open(file);
    EXPECT_EQ(store->GetInt("Coins"), 2);
    EXPECT_EQ(store->GetString("Replay"), replay);
}

TEST(SettingsStoreRecoveryTest, DeleteAllRefusedByTheDiskStillHappensBeforeLaterWrites)
{
    eng::test::ScratchDir dir;
    const auto file = dir / "settings.db";
    {
        const auto store = SettingsStore::Open(file);
        // 400 values of 1000 bytes, so that deleting them touches many pages.
        for (int i = 0; i < 400; ++i) store->SetString("key" + std::to_string(i), std::string(1000, 'v'));
        eng::log::Capture capture;
        {
            // Every page the delete touches goes to the WAL, which cannot grow.
            const FileSizeLimit limit(fs::file_size(file) / 8);
            store->DeleteAll();
        }
        ASSERT_TRUE(capture.Contains(Level::Error, "could not save")) << "the limit must bite";
        EXPECT_FALSE(store->HasKey("key1"));
        // The refused delete is still waiting and must be applied before this value is saved. Left
        // out, it would let the old keys return on reopening; applied afterwards, it would take
        // Coins with it.
        store->SetInt("Coins", 9);
    }
    const auto store = SettingsStore::Open(file);
    EXPECT_FALSE(store->HasKey("key1"));
    EXPECT_EQ(store->GetInt("Coins"), 9);
}

} // namespace
