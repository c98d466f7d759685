#pragma once
#include "engine/core/BakeKey.h"
#include "engine/core/World.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// Results that take long to make and never change for the same inputs (a navigation mesh, a
/// collision mesh's trees), kept as files in one directory under the digest of their key. A
/// file is used only when it is whole and names the very key asked for; one that is damaged,
/// cut short or foreign is passed over with one log line, and the caller bakes afresh. Files are
/// written whole under a temporary name and renamed into place, so several processes sharing
/// the directory never read half a file. Whoever bakes finds the cache as a world service.
/// Bakes of other inputs and builds pile up as tracks and the game change: the first store of
/// a run clears out what was written more than a week before (a bake still in use is then
/// simply baked again) and temporary files left by runs that died mid-write.
/// A second, read-only directory may hold what the build baked of the shipped data as it was
/// made (`racer bake`): a file there is asked for only when the cache has none that serves, is
/// checked just as strictly, and never written to.
class BakeCache final : public Subsystem {
public:
    explicit BakeCache(std::filesystem::path directory, std::optional<std::filesystem::path> readOnly = std::nullopt);

    /// $RACER_CACHE, else $XDG_CACHE_HOME/racer, else ~/.cache/racer; nothing when none is known.
    static std::optional<std::filesystem::path> DefaultDirectory();
    /// Where the build puts its bakes: "bakes" beside the program file.
    static std::optional<std::filesystem::path> BuiltDirectoryPlace();
    /// The same, when it is there.
    static std::optional<std::filesystem::path> BuiltDirectory();

    /// The payload stored under `key`, or nothing (not there, unusable, or not whole).
    std::optional<std::vector<std::byte>> Load(const BakeKey& key) const;
    /// Keeps `payload` under `key`, replacing what was there. A directory that cannot be written
    /// is said once in the log; the game goes on without the file.
    void Store(const BakeKey& key, std::span<const std::byte> payload) const;

    const std::filesystem::path& directory() const { return folder; }
    /// Where the payload for `key` lives.
    std::filesystem::path FileFor(const BakeKey& key) const;

private:
    static std::string FileName(const BakeKey& key);
    std::optional<std::vector<std::byte>> LoadFile(const std::filesystem::path& path, const BakeKey& key) const;
    void ClearOutOld() const;

    std::filesystem::path folder;
    std::optional<std::filesystem::path> builtFolder;
    mutable bool warnedUnwritable = false;
    mutable bool clearedOut = false;
};

} // namespace eng
