/*
 * Keeps settings in a map in memory and mirrors them to an SQLite file. Reads are answered from
 * the map alone; a set changes the map first and then goes through Persist to Database::Write.
 * Writes that fail are remembered in `unsaved` and `isClearUnsaved`, and the next change tries
 * them again before anything newer. A file found damaged on opening is moved aside and replaced,
 * and one that is lost or damaged during a run is rebuilt from memory once. Without a usable file
 * `database` stays null and the store works in memory only.
 */
#include "engine/store/SettingsStore.h"

#include "engine/core/Log.h"
#include "engine/core/RuntimeLibrary.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <bit>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace eng {
namespace {

namespace fs = std::filesystem;

// SQLite's entry points, looked up when the first store file is opened: a run that keeps its
// settings in memory (a headless race without --store) never maps SQLite.
struct Sqlite {
    // decltype takes each signature from sqlite3.h without calling or linking the function. A
    // pointer added here also needs a Bind line in ResolveSqlite, or it stays null.
    decltype(&::sqlite3_bind_double) bind_double = nullptr;
    decltype(&::sqlite3_bind_int) bind_int = nullptr;
    decltype(&::sqlite3_bind_null) bind_null = nullptr;
    decltype(&::sqlite3_bind_text64) bind_text64 = nullptr;
    decltype(&::sqlite3_busy_timeout) busy_timeout = nullptr;
    decltype(&::sqlite3_clear_bindings) clear_bindings = nullptr;
    decltype(&::sqlite3_close_v2) close_v2 = nullptr;
    decltype(&::sqlite3_column_bytes) column_bytes = nullptr;
    decltype(&::sqlite3_column_double) column_double = nullptr;
    decltype(&::sqlite3_column_int) column_int = nullptr;
    decltype(&::sqlite3_column_int64) column_int64 = nullptr;
    decltype(&::sqlite3_column_text) column_text = nullptr;
    decltype(&::sqlite3_column_type) column_type = nullptr;
    decltype(&::sqlite3_db_readonly) db_readonly = nullptr;
    decltype(&::sqlite3_errmsg) errmsg = nullptr;
    decltype(&::sqlite3_errstr) errstr = nullptr;
    decltype(&::sqlite3_exec) exec = nullptr;
    decltype(&::sqlite3_extended_result_codes) extended_result_codes = nullptr;
    decltype(&::sqlite3_finalize) finalize = nullptr;
    decltype(&::sqlite3_open_v2) open_v2 = nullptr;
    decltype(&::sqlite3_prepare_v3) prepare_v3 = nullptr;
    decltype(&::sqlite3_reset) reset = nullptr;
    decltype(&::sqlite3_step) step = nullptr;
};

Result<Sqlite> ResolveSqlite()
{
    // The soname of the SQLite 3 the engine is built against.
    Result<RuntimeLibrary> opened = RuntimeLibrary::Open("libsqlite3.so.0");
    if (!opened) return opened.error();
    RuntimeLibrary& library = *opened;
    Sqlite sqlite;
    library.Bind("sqlite3_bind_double", sqlite.bind_double);
    library.Bind("sqlite3_bind_int", sqlite.bind_int);
    library.Bind("sqlite3_bind_null", sqlite.bind_null);
    library.Bind("sqlite3_bind_text64", sqlite.bind_text64);
    library.Bind("sqlite3_busy_timeout", sqlite.busy_timeout);
    library.Bind("sqlite3_clear_bindings", sqlite.clear_bindings);
    library.Bind("sqlite3_close_v2", sqlite.close_v2);
    library.Bind("sqlite3_column_bytes", sqlite.column_bytes);
    library.Bind("sqlite3_column_double", sqlite.column_double);
    library.Bind("sqlite3_column_int", sqlite.column_int);
    library.Bind("sqlite3_column_int64", sqlite.column_int64);
    library.Bind("sqlite3_column_text", sqlite.column_text);
    library.Bind("sqlite3_column_type", sqlite.column_type);
    library.Bind("sqlite3_db_readonly", sqlite.db_readonly);
    library.Bind("sqlite3_errmsg", sqlite.errmsg);
    library.Bind("sqlite3_errstr", sqlite.errstr);
    library.Bind("sqlite3_exec", sqlite.exec);
    library.Bind("sqlite3_extended_result_codes", sqlite.extended_result_codes);
    library.Bind("sqlite3_finalize", sqlite.finalize);
    library.Bind("sqlite3_open_v2", sqlite.open_v2);
    library.Bind("sqlite3_prepare_v3", sqlite.prepare_v3);
    library.Bind("sqlite3_reset", sqlite.reset);
    library.Bind("sqlite3_step", sqlite.step);
    if (const Status complete = library.Complete(); !complete) return complete.error();
    return sqlite;
}

// Loaded once for the process; the error says why files cannot be used.
const Result<Sqlite>& LoadSqlite()
{
    static const Result<Sqlite> library = ResolveSqlite();
    return library;
}

// Only reached through a database that Connect opened, after LoadSqlite succeeded.
const Sqlite& Sql() { return *LoadSqlite(); }

struct CloseDatabase {
    void operator()(sqlite3* db) const { Sql().close_v2(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { Sql().finalize(statement); }
};
using DatabasePtr = std::unique_ptr<sqlite3, CloseDatabase>;
using StatementPtr = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Stored in the `type` column; values are persisted, never renumber.
enum class SettingType : std::int32_t { Int = 1, Float = 2, String = 3 };

// Decides what happens to the file when opening fails: Damaged has it moved aside and a fresh one
// started, Unusable leaves it where it is and the store runs in memory.
enum class Fault { None, Damaged, Unusable };

// Marks a database as a settings store in its header; a database carrying another id, or tables
// of its own, belongs to someone else.
constexpr std::int32_t kApplicationId = 0x656E5354;   // "enST"

struct Failure {
    Fault fault = Fault::None;
    std::string reason;
};

// Extended codes carry the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
// 0xff is 11, SQLITE_CORRUPT. A busy database or a full disk gives false, so a sound file is not
// moved aside for it.
bool IsDamage(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// SQLite keeps the message of the latest call on the connection, so this has to run before any
// other call on `db`.
Failure Fail(sqlite3* db, int code)
{
    std::string reason = db != nullptr ? Sql().errmsg(db) : Sql().errstr(code);
    return {IsDamage(code) ? Fault::Damaged : Fault::Unusable, std::move(reason)};
}

// The view points into the statement's memory and ends with its next step, reset or finalize, so
// callers compare or copy it at once. The text is fetched before its length, because fetching may
// convert the value and change the byte count. NULL gives an empty view.
std::string_view ColumnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(Sql().column_text(statement, column));
    if (text == nullptr) return {};
    return {text, static_cast<std::size_t>(Sql().column_bytes(statement, column))};
}

int Bind(sqlite3_stmt* statement, int index, std::string_view text)
{
    // Keys and values are bound, never spliced into SQL. No copy: every caller steps before the
    // text goes away. An empty view may have no data, and a null pointer would bind NULL.
    return Sql().bind_text64(statement, index, text.empty() ? "" : text.data(), text.size(), nullptr, SQLITE_UTF8);
}

// Asks about the name itself without following a symbolic link, so a dangling link still counts as
// taken and SetAside does not rename over it.
bool Exists(const fs::path& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

fs::path WithSuffix(fs::path path, std::string_view suffix)
{
    path += suffix;
    return path;
}

// Moves a damaged file (and its journal files, which belong to it) to the first free
// "<name>.damaged-N"; the player's old data is kept for whoever wants to rescue it.
std::optional<fs::path> SetAside(const fs::path& path, std::string& reason)
{
    for (int n = 1; n < 10000; ++n) {
        const fs::path aside = WithSuffix(path, ".damaged-" + std::to_string(n));
        // A rename would replace an existing file without notice. A leftover "-wal" also rules a
        // number out, since SQLite would pair it with the database moved to that name.
        if (Exists(aside) || Exists(WithSuffix(aside, "-wal"))) continue;
        std::error_code error;
        fs::rename(path, aside, error);
        if (error) {
            reason = error.message();
            return std::nullopt;
        }
        // A stale WAL left beside a fresh database would be replayed into it.
        for (std::string_view journal : {"-wal", "-shm", "-journal"}) {
            // SQLite finds a journal by the database's full name plus the suffix, so "s.db-wal"
            // has to become "s.db.damaged-1-wal" beside "s.db.damaged-1". A failure here only
            // warns, because the database itself has already moved.
            const fs::path from = WithSuffix(path, journal);
            if (!Exists(from)) continue;
            fs::rename(from, WithSuffix(aside, journal), error);
            if (error) log::Warning("Settings store: could not move '{}' aside: {}", from.string(), error.message());
        }
        return aside;
    }
    reason = "too many damaged copies beside it";
    return std::nullopt;
}

} // namespace

class SettingsStore::Database {
public:
    /// Opens and checks the file at `path`, loading its values into `loaded`; null on failure.
    static std::unique_ptr<Database> Open(const fs::path& path, Values& loaded, Failure& failure)
    {
        auto database = std::make_unique<Database>();
        failure = database->Connect(path, loaded);
        if (failure.fault != Fault::None) return nullptr;
        // Taken after Connect, because SQLite may only just have created the file; IsStillAt
        // compares against the pair read here.
        struct stat file {};
        if (stat(path.c_str(), &file) != 0) {
            failure = {Fault::Unusable, "it vanished while opening"};
            return nullptr;
        }
        database->device = file.st_dev;
        database->inode = file.st_ino;
        return database;
    }

    /// Whether the file at `path` is still the one this connection writes to.
    bool IsStillAt(const fs::path& path) const
    {
        // In WAL mode SQLite keeps writing to a deleted file without a word; those writes would be lost.
        struct stat file {};
        return stat(path.c_str(), &file) == 0 && file.st_dev == device && file.st_ino == inode;
    }

    // Fills the five parameters of the upsert: key, type, then i, f and s, with NULL in those the
    // type does not use. The float 1.5 is stored with i = 1069547520, its bits 0x3FC00000, and f =
    // 1.5. A failing bind skips the remaining ones and the step, and its code is returned.
    int Write(std::string_view key, const Value& value)
    {
        sqlite3_stmt* statement = upsert.get();
        Sql().reset(statement);
        int code = Bind(statement, 1, key);
        if (code == SQLITE_OK) code = Sql().bind_int(statement, 2, static_cast<int>(TypeOf(value)));
        if (code == SQLITE_OK) {
            if (const auto* number = std::get_if<std::int32_t>(&value)) {
                code = Sql().bind_int(statement, 3, *number);
                if (code == SQLITE_OK) code = Sql().bind_null(statement, 4);
                if (code == SQLITE_OK) code = Sql().bind_null(statement, 5);
            } else if (const auto* real = std::get_if<float>(&value)) {
                // REAL loses -0.0 and NaN, so the bits are the value; `f` is for people reading the file.
                code = Sql().bind_int(statement, 3, std::bit_cast<std::int32_t>(*real));
                if (code == SQLITE_OK) code = Sql().bind_double(statement, 4, static_cast<double>(*real));
                if (code == SQLITE_OK) code = Sql().bind_null(statement, 5);
            } else {
                code = Sql().bind_null(statement, 3);
                if (code == SQLITE_OK) code = Sql().bind_null(statement, 4);
                if (code == SQLITE_OK) code = Bind(statement, 5, std::get<std::string>(value));
            }
        }
        if (code == SQLITE_OK) code = Step(statement);
        // Key and text were bound without a copy, so the statement must not keep pointing at them
        // after the return.
        Sql().clear_bindings(statement);
        return code;
    }

    int Clear() { return Step(clear.get()); }

    std::string Message() const { return Sql().errmsg(db.get()); }

private:
    static SettingType TypeOf(const Value& value)
    {
        if (std::holds_alternative<std::int32_t>(value)) return SettingType::Int;
        if (std::holds_alternative<float>(value)) return SettingType::Float;
        return SettingType::String;
    }

    // Meant for statements that yield no rows: SQLITE_DONE becomes SQLITE_OK, so callers test one
    // value. The reset ends the statement's hold on the database, and the code returned is still
    // that of the step.
    static int Step(sqlite3_stmt* statement)
    {
        const int code = Sql().step(statement);
        Sql().reset(statement);
        return code == SQLITE_DONE ? SQLITE_OK : code;
    }

    int Prepare(const char* sql, StatementPtr& statement)
    {
        sqlite3_stmt* raw = nullptr;
        const int code = Sql().prepare_v3(db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        statement.reset(raw);
        return code;
    }

    // The order matters: open, check, confirm ownership, switch the journal, create the table,
    // prepare, and read the rows last. The first failure returns and finalizes the local
    // statements; Open then drops the Database, which closes the file before the store may rename
    // it.
    Failure Connect(const fs::path& path, Values& loaded)
    {
        sqlite3* raw = nullptr;
        int code = Sql().open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // SQLite usually hands back a connection even when opening failed; taking it over before
        // the test makes sure it is closed.
        db.reset(raw);
        if (code != SQLITE_OK) return {Fault::Unusable, raw != nullptr ? Sql().errmsg(raw) : Sql().errstr(code)};
        // OnWriteFailure compares with SQLITE_READONLY_DBMOVED, an extended code; without this
        // SQLite would report plain SQLITE_READONLY.
        Sql().extended_result_codes(db.get(), 1);
        // Opening for reading and writing falls back to read-only on a write-protected file and
        // still reports success.
        if (Sql().db_readonly(db.get(), "main") == 1) return {Fault::Unusable, "the file is read-only"};
        // Another copy of the game may hold the write lock for a moment.
        Sql().busy_timeout(db.get(), 2000);

        // Checked before anything writes to the file, so a damaged one is set aside untouched.
        if (Failure failure = Check(); failure.fault != Fault::None) return failure;
        if (Failure failure = CheckOwnership(); failure.fault != Fault::None) return failure;

        StatementPtr mode;
        if ((code = Prepare("PRAGMA journal_mode=WAL", mode)) != SQLITE_OK) return Fail(db.get(), code);
        if ((code = Sql().step(mode.get())) != SQLITE_ROW) return Fail(db.get(), code);
        if (ColumnText(mode.get(), 0) != "wal") {
            // Some filesystems cannot share memory for WAL; a rollback journal with full sync is as durable.
            log::Warning("Settings store: WAL unavailable for '{}', using journal mode '{}'", path.string(),
                         ColumnText(mode.get(), 0));
        }
        mode.reset();

        // FULL syncs the WAL on every commit: a set that returned survives power loss and kill -9.
        const char* setup =
            "PRAGMA synchronous=FULL;"
            "CREATE TABLE IF NOT EXISTS settings("
            "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, i INTEGER, f REAL, s TEXT) WITHOUT ROWID;";
        if ((code = Sql().exec(db.get(), setup, nullptr, nullptr, nullptr)) != SQLITE_OK) return Fail(db.get(), code);

        StatementPtr select;
        code = Prepare("SELECT key, type, i, f, s FROM settings", select);
        // On an existing key the other four columns are all replaced, so a key that changes from
        // string to int does not keep its old text.
        if (code == SQLITE_OK) code = Prepare(
            "INSERT INTO settings(key, type, i, f, s) VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(key) DO UPDATE "
            "SET type = excluded.type, i = excluded.i, f = excluded.f, s = excluded.s", upsert);
        if (code == SQLITE_OK) code = Prepare("DELETE FROM settings", clear);
        if (code != SQLITE_OK) return Fail(db.get(), code);
        return Load(select.get(), loaded);
    }

    // quick_check answers "ok" or describes a fault. A file that is no database fails with
    // SQLITE_NOTADB instead, which Fail also sorts as Damaged. A new, empty file passes.
    Failure Check()
    {
        StatementPtr check;
        int code = Prepare("PRAGMA quick_check", check);
        if (code != SQLITE_OK) return Fail(db.get(), code);
        code = Sql().step(check.get());
        if (code != SQLITE_ROW) return Fail(db.get(), code);
        if (std::string_view verdict = ColumnText(check.get(), 0); verdict != "ok") {
            return {Fault::Damaged, std::string(verdict)};
        }
        return {};
    }

    // A sound database that is not a settings store (another id, other tables, a "settings"
    // table of another shape) belongs to something else: refused before anything is written.
    Failure CheckOwnership()
    {
        StatementPtr id;
        int code = Prepare("PRAGMA application_id", id);
        if (code != SQLITE_OK) return Fail(db.get(), code);
        if ((code = Sql().step(id.get())) != SQLITE_ROW) return Fail(db.get(), code);
        const std::int32_t applicationId = Sql().column_int(id.get(), 0);
        id.reset();
        const Failure foreign{Fault::Unusable, "it is a database of another program, not a settings store; it is "
                                               "left untouched"};
        if (applicationId != 0 && applicationId != kApplicationId) return foreign;

        StatementPtr objects;
        // The underscore is a wildcard in LIKE and is therefore escaped; names beginning with
        // sqlite_ are reserved for SQLite and say nothing about the owner.
        code = Prepare("SELECT name FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'", objects);
        if (code != SQLITE_OK) return Fail(db.get(), code);
        bool hasSettings = false;
        while ((code = Sql().step(objects.get())) == SQLITE_ROW) {
            if (ColumnText(objects.get(), 0) != "settings") return foreign;
            hasSettings = true;
        }
        if (code != SQLITE_DONE) return Fail(db.get(), code);
        objects.reset();
        if (hasSettings && !HasSettingsColumns()) return foreign;
        if (applicationId == kApplicationId) return {};
        // Ours, from before the id was written, or brand new: mark it.
        const std::string mark = "PRAGMA application_id=" + std::to_string(kApplicationId);
        code = Sql().exec(db.get(), mark.c_str(), nullptr, nullptr, nullptr);
        return code == SQLITE_OK ? Failure{} : Fail(db.get(), code);
    }

    // Both counts are needed: these five columns plus a sixth give found 5 and total 6, a table
    // lacking `s` gives 4 and 4, and both are refused. Names cannot repeat within a table, so five
    // matches mean each one is present.
    bool HasSettingsColumns()
    {
        StatementPtr columns;
        if (Prepare("PRAGMA table_info(settings)", columns) != SQLITE_OK) return false;
        int found = 0;
        int total = 0;
        while (Sql().step(columns.get()) == SQLITE_ROW) {
            const std::string_view name = ColumnText(columns.get(), 1);
            ++total;
            if (name == "key" || name == "type" || name == "i" || name == "f" || name == "s") ++found;
        }
        return total == 5 && found == 5;
    }

    // A row with an unknown type or an int beyond 32 bits is skipped with a warning, and the rest
    // still load. An error while stepping fails the whole load, and `loaded` may then hold the
    // rows read so far.
    Failure Load(sqlite3_stmt* select, Values& loaded)
    {
        int code = SQLITE_OK;
        while ((code = Sql().step(select)) == SQLITE_ROW) {
            std::string key(ColumnText(select, 0));
            const sqlite3_int64 bits = Sql().column_int64(select, 2);
            switch (static_cast<SettingType>(Sql().column_int(select, 1))) {
            case SettingType::Int:
                // 2147483648 is one past the largest int32; a plain cast would turn it into
                // -2147483648.
                if (bits < std::numeric_limits<std::int32_t>::min() ||
                    bits > std::numeric_limits<std::int32_t>::max()) {
                    log::Warning("Settings store: skipping \"{}\", its int {} is out of range", key, bits);
                    continue;
                }
                loaded.insert_or_assign(std::move(key), Value(static_cast<std::int32_t>(bits)));
                break;
            case SettingType::Float:
                // Rows edited by hand may carry only the readable `f`.
                loaded.insert_or_assign(std::move(key),
                                        Value(Sql().column_type(select, 2) == SQLITE_NULL
                                                  ? static_cast<float>(Sql().column_double(select, 3))
                                                  : std::bit_cast<float>(static_cast<std::int32_t>(bits))));
                break;
            case SettingType::String:
                loaded.insert_or_assign(std::move(key), Value(std::string(ColumnText(select, 4))));
                break;
            default:
                log::Warning("Settings store: skipping \"{}\", its type {} is unknown", key,
                             Sql().column_int(select, 1));
                break;
            }
        }
        if (code != SQLITE_DONE) return Fail(db.get(), code);
        return {};
    }

    // Declared first so the statements are finalized before the connection closes.
    DatabasePtr db;
    StatementPtr upsert;
    StatementPtr clear;
    // Inode numbers are unique only within one device, so both are kept and compared.
    dev_t device = 0;
    ino_t inode = 0;
};

SettingsStore::SettingsStore(std::filesystem::path location) : path(std::move(location)) {}

// Defined here because destroying `database` needs the complete Database class above.
SettingsStore::~SettingsStore() = default;

std::unique_ptr<SettingsStore> SettingsStore::InMemory()
{
    return std::unique_ptr<SettingsStore>(new SettingsStore({}));
}

// Gives back a store in every case; trouble with the file shows only in the log and in
// IsPersistent().
std::unique_ptr<SettingsStore> SettingsStore::Open(const std::filesystem::path& path)
{
    std::unique_ptr<SettingsStore> store(new SettingsStore(path));
    if (path.empty()) {
        log::Error("Settings store: no location is known (no home directory); progress will not be saved");
        return store;
    }
    Values loaded;
    store->Connect(loaded);
    store->values = std::move(loaded);
    if (store->database) log::Info("Settings store: '{}' ({} keys)", path.string(), store->values.size());
    return store;
}

// Tries to set `database` and fill `loaded`; on failure it logs the reason and leaves `database`
// null. The rows go to the caller's map and not to `values`, since a recovery during a run calls
// this too and must not overwrite what memory holds.
void SettingsStore::Connect(Values& loaded)
{
    const std::string where = path.string();
    const auto unusable = [&](std::string_view reason) {
        log::Error("Settings store: cannot use '{}' ({}); keeping settings in memory, progress will not be saved",
                   where, reason);
    };

    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::is_directory(status)) return unusable("it is a directory");
    // A device, a pipe or a socket would swallow every write (or be moved aside as damaged).
    if (fs::exists(status) && !fs::is_regular_file(status)) return unusable("it is not a regular file");
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), error);
        if (error) return unusable("cannot create its folder: " + error.message());
    }

    if (const Result<Sqlite>& sqlite = LoadSqlite(); !sqlite) return unusable("SQLite cannot be loaded: " + sqlite.error().ToString());
    Failure failure;
    database = Database::Open(path, loaded, failure);
    if (failure.fault == Fault::Unusable) return unusable(failure.reason);
    if (failure.fault == Fault::None) return;

    // Load may have added rows before it met the damage; they must not mix with the fresh store.
    loaded.clear();
    const std::string damage = std::move(failure.reason);
    std::string reason;
    // The failed Open has already closed its connection, so this store no longer has the file open
    // when it is renamed.
    const std::optional<fs::path> aside = SetAside(path, reason);
    if (!aside) return unusable(damage + "; could not move it aside: " + reason);
    database = Database::Open(path, loaded, failure);
    if (failure.fault != Fault::None) {
        log::Error("Settings store: '{}' is damaged ({}); moved it to '{}', but a fresh store failed too ({}); "
                   "keeping settings in memory, progress will not be saved",
                   where, damage, aside->string(), failure.reason);
        return;
    }
    log::Error("Settings store: '{}' is damaged ({}); moved it to '{}' and started an empty store", where, damage,
               aside->string());
}

const SettingsStore::Value* SettingsStore::Find(std::string_view key) const
{
    const auto found = values.find(key);
    return found != values.end() ? &found->second : nullptr;
}

// Types are not converted: a key holding the float 3.0 yields the fallback here, although HasKey
// is true for it.
int SettingsStore::GetInt(std::string_view key, int fallback) const
{
    const Value* value = Find(key);
    const auto* number = value != nullptr ? std::get_if<std::int32_t>(value) : nullptr;
    return number != nullptr ? *number : fallback;
}

float SettingsStore::GetFloat(std::string_view key, float fallback) const
{
    const Value* value = Find(key);
    const auto* real = value != nullptr ? std::get_if<float>(value) : nullptr;
    return real != nullptr ? *real : fallback;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view fallback) const
{
    const Value* value = Find(key);
    const auto* text = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    return text != nullptr ? *text : std::string(fallback);
}

bool SettingsStore::HasKey(std::string_view key) const { return Find(key) != nullptr; }

// Empty for an absent key or one of another type, which lets a caller tell these from a stored
// value that happens to equal a fallback.
std::optional<int> SettingsStore::FindInt(std::string_view key) const
{
    const Value* value = Find(key);
    const auto* number = value != nullptr ? std::get_if<std::int32_t>(value) : nullptr;
    return number != nullptr ? std::optional<int>(*number) : std::nullopt;
}

std::optional<float> SettingsStore::FindFloat(std::string_view key) const
{
    const Value* value = Find(key);
    const auto* real = value != nullptr ? std::get_if<float>(value) : nullptr;
    return real != nullptr ? std::optional<float>(*real) : std::nullopt;
}

std::optional<std::string> SettingsStore::FindString(std::string_view key) const
{
    const Value* value = Find(key);
    const auto* text = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
}

void SettingsStore::SetInt(std::string_view key, int value) { Store(key, Value(std::int32_t{value})); }

void SettingsStore::SetFloat(std::string_view key, float value) { Store(key, Value(value)); }

void SettingsStore::SetString(std::string_view key, std::string_view value) { Store(key, Value(std::string(value))); }

void SettingsStore::Store(std::string_view key, Value value)
{
    // Memory first: whatever happens to the file, the game reads what it wrote.
    auto found = values.find(key);
    if (found == values.end()) {
        found = values.emplace(std::string(key), std::move(value)).first;
    } else {
        found->second = std::move(value);
    }
    // Passes the map's own key and value, which stay in place while Persist and a possible
    // recovery run, as neither changes `values`.
    Persist(found->first, found->second);
}

// Keys waiting to be saved are dropped with the rest. With a file open, the flag stays set until
// the table has been cleared, so a refused delete is repeated before a later write.
void SettingsStore::DeleteAll()
{
    values.clear();
    unsaved.clear();
    if (!database) return;
    isClearUnsaved = true;
    if (!database->IsStillAt(path)) return OnWriteFailure(SQLITE_READONLY_DBMOVED, "DeleteAll");
    SaveUnsaved();
}

bool SettingsStore::IsPersistent() const { return database != nullptr; }

bool SettingsStore::IsSaved() const { return database != nullptr && unsaved.empty() && !isClearUnsaved; }

void SettingsStore::Persist(std::string_view key, const Value& value)
{
    if (!database) return;
    // SQLite's code serves here as a signal to OnWriteFailure. The key need not go into `unsaved`:
    // recovery queues each key in `values`, and this one is already there.
    if (!database->IsStillAt(path)) return OnWriteFailure(SQLITE_READONLY_DBMOVED, std::string(key));
    if (isClearUnsaved || !unsaved.empty()) {
        // Earlier refused writes go first so a pending DeleteAll cannot erase this one.
        unsaved.emplace(key);
        SaveUnsaved();
        return;
    }
    if (const int code = database->Write(key, value); code != SQLITE_OK) {
        unsaved.emplace(key);
        OnWriteFailure(code, std::string(key));
    }
}

// Clears first, then writes key by key, removing each from the set only once it is written, so a
// failure leaves the rest for the next change. Values are read from memory at this point: a key
// set to 1 and then to 2 while waiting is written once, as 2.
void SettingsStore::SaveUnsaved()
{
    if (isClearUnsaved) {
        if (const int code = database->Clear(); code != SQLITE_OK) return OnWriteFailure(code, "DeleteAll");
        isClearUnsaved = false;
    }
    const std::size_t pending = unsaved.size();
    for (auto key = unsaved.begin(); key != unsaved.end();) {
        if (const Value* value = Find(*key); value != nullptr) {
            // Has to return at once, because recovery may have refilled `unsaved` and worked
            // through it in a nested call.
            if (const int code = database->Write(*key, *value); code != SQLITE_OK) return OnWriteFailure(code, *key);
        }
        key = unsaved.erase(key);
    }
    if (pending > 1) log::Info("Settings store: saved {} values that were waiting to be saved", pending);
}

// Tells a passing failure from a lost file. After the first, such as a full disk or a lock held
// too long, the connection and the waiting keys stay. After the second the connection is dropped
// and, once per run, a file is opened at the same path and filled from memory.
void SettingsStore::OnWriteFailure(int code, std::string what)
{
    const std::string where = path.string();
    const bool isGone = code == SQLITE_READONLY_DBMOVED;
    if (!isGone && !IsDamage(code)) {
        log::Error("Settings store: could not save \"{}\" to '{}' ({}); keeping it in memory and retrying with "
                   "the next change",
                   what, where, database->Message());
        return;
    }
    if (isGone) {
        log::Error("Settings store: '{}' was moved or deleted while saving \"{}\"", where, what);
    } else {
        log::Error("Settings store: '{}' became damaged while saving \"{}\" ({})", where, what, database->Message());
    }
    // The old connection must be closed before Connect opens or moves the file at the same path.
    database.reset();
    if (hasRecovered) {
        log::Error("Settings store: keeping settings in memory from now on, progress will not be saved");
        return;
    }
    // A fresh file gets everything in memory. Once per run: a disk that keeps corrupting files
    // would otherwise fill up with copies.
    hasRecovered = true;
    Values ignored;
    Connect(ignored);
    if (!database) return;
    // The file now at the path may already hold rows, if the damage is not found again or another
    // store took its place; clearing first makes it match memory.
    isClearUnsaved = true;
    for (const auto& entry : values) unsaved.insert(entry.first);
    // This may lead back into OnWriteFailure; `hasRecovered` is set by then, so a second lost file
    // ends in memory only instead of another round.
    SaveUnsaved();
}

} // namespace eng
