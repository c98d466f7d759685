#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace eng {

// Everything the game keeps across restarts: typed values by case-sensitive key.
//
// Reads come from an in-memory copy, so reading every frame is cheap (no SQL, and no allocation
// for ints and floats). Every set writes through to SQLite before it returns and is durable by
// then: a process killed right after a set keeps the value. The database file is the authority;
// when it cannot be used (damaged, unwritable, disk full) the store logs an error and keeps
// working in memory so the game still runs.
//
// Not thread-safe: one game thread owns the store.
class SettingsStore {
public:
    /// The store at `path`, created with its folders if missing; never throws, whatever is found there.
    // A damaged file is moved aside and replaced by an empty store; an unusable location, and a
    // database that is not a settings store (it is left exactly as it is), give an in-memory
    // store. All of these log an error.
    static std::unique_ptr<SettingsStore> Open(const std::filesystem::path& path);
    /// A store that never touches the disk, e.g. for headless races that must not change progress.
    static std::unique_ptr<SettingsStore> InMemory();

    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    /// The int stored under `key`, or `fallback` when there is none or it has another type.
    int GetInt(std::string_view key, int fallback = 0) const;
    /// The float stored under `key`, bit for bit, or `fallback` when there is none or it has another type.
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    /// The string stored under `key`, or `fallback` when there is none or it has another type.
    std::string GetString(std::string_view key, std::string_view fallback = "") const;
    /// Whether any value is stored under `key`.
    bool HasKey(std::string_view key) const;
    /// The int stored under `key`; nothing when there is none or it has another type.
    std::optional<int> FindInt(std::string_view key) const;
    /// The float stored under `key`; nothing when there is none or it has another type.
    std::optional<float> FindFloat(std::string_view key) const;
    /// The string stored under `key`; nothing when there is none or it has another type.
    std::optional<std::string> FindString(std::string_view key) const;

    /// Stores `value` under `key`, replacing any value of any type; durable when it returns.
    void SetInt(std::string_view key, int value);
    /// Stores `value` under `key`, replacing any value of any type; durable when it returns.
    void SetFloat(std::string_view key, float value);
    /// Stores `value` under `key`, replacing any value of any type; durable when it returns.
    void SetString(std::string_view key, std::string_view value);
    /// Removes every key; durable when it returns.
    void DeleteAll();

    /// Whether writes reach a database file (false for in-memory stores and after a fatal error).
    bool IsPersistent() const;
    /// Whether every value set so far is in the database file (false for in-memory stores, and
    /// while the file refuses writes).
    bool IsSaved() const;

private:
    class Database;
    using Value = std::variant<std::int32_t, float, std::string>;

    // Lets find() take a string_view without building a std::string.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    using Values = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;
    using Keys = std::unordered_set<std::string, KeyHash, std::equal_to<>>;

    explicit SettingsStore(std::filesystem::path path);

    void Store(std::string_view key, Value value);
    void Persist(std::string_view key, const Value& value);
    void SaveUnsaved();
    void OnWriteFailure(int code, std::string what);
    void Connect(Values& loaded);
    const Value* Find(std::string_view key) const;

    std::filesystem::path path;         // empty for in-memory stores
    std::unique_ptr<Database> database; // null when writes stay in memory
    Values values;
    Keys unsaved;                       // set while the database refused them; retried on the next good write
    bool isClearUnsaved = false;        // a DeleteAll the database refused
    bool hasRecovered = false;          // a file damaged mid-run is replaced once, then we stay in memory
};

} // namespace eng
