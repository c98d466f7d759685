/*
 * Keeps byte payloads on disk under names built from a key's digest, and hands one back only after
 * its header, length and checksum agree with the key and the file. Load() tries the writable
 * folder first, then the optional read-only one, both through LoadFile(), which turns a failed
 * check into an empty result. Store() makes the folder, has ClearOutOld() sweep it once per
 * object, writes a temporary file and renames that into place. Both do nothing for a key that is
 * not usable.
 */
#include "engine/core/BakeCache.h"

#include "engine/core/Log.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace eng {

namespace {

constexpr std::array<char, 8> kMagic{'R', 'A', 'C', 'E', 'R', 'B', 'K', '\n'};
// LoadFile() refuses any other number, so a change to the layout of Header needs a new one here;
// files of the old layout are then passed over.
constexpr std::uint32_t kContainerVersion = 1;
constexpr auto kBakeAge = std::chrono::hours(24 * 7);   // older bakes go at the first store of a run
constexpr auto kTemporaryAge = std::chrono::hours(1);   // a write takes milliseconds

// Fixed-size, native byte order: a cache never leaves the machine that wrote it.
struct Header {
    std::array<char, 8> magic{};
    std::uint32_t container = 0;
    std::uint32_t format = 0;
    std::uint64_t digestLow = 0;
    std::uint64_t digestHigh = 0;
    std::uint64_t payloadSize = 0;
    std::uint64_t payloadChecksum = 0;
};
// 8 + 4 + 4 + 4 * 8 = 48 bytes leaves no room for padding. The struct is written and read as raw
// memory, so its layout is the file format.
static_assert(sizeof(Header) == 48);

// An unset variable and one set to "" mean the same: shells export empty values by accident.
std::optional<std::filesystem::path> FromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::filesystem::path(value);
}

std::optional<std::filesystem::path> HomeDirectory()
{
    if (auto home = FromEnvironment("HOME")) return home;
    // getpwuid() returns storage that a later call may overwrite, so the directory is copied into
    // a path at once.
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir != '\0') {
        return std::filesystem::path(entry->pw_dir);
    }
    return std::nullopt;
}

// Owns one descriptor and closes it on each way out of a function. A negative number from a failed
// open may be held and is not closed. Copying is off because two owners would close the same
// number twice.
class File {
public:
    explicit File(int descriptor) : fd(descriptor) {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File()
    {
        if (fd >= 0) ::close(fd);
    }
    int get() const { return fd; }
    // Closes early so the caller sees the result, as close() can report a write that failed late.
    // The field becomes -1 first, so the destructor does not close a number that another thread's
    // open may have received since.
    bool Close()
    {
        const int closing = fd;
        fd = -1;
        return ::close(closing) == 0;
    }

private:
    int fd;
};

// read() may return fewer bytes than asked, hence the loop. End of file before `size` bytes counts
// as failure, so true means the buffer is full; a size of 0 succeeds without a call.
bool ReadAll(int fd, void* to, std::size_t size)
{
    auto* at = static_cast<unsigned char*>(to);
    while (size > 0) {
        const ssize_t got = ::read(fd, at, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// A short write goes on where it stopped: if 60 of 100 bytes were taken, the next call offers the
// 40 from byte 60.
bool WriteAll(int fd, const void* from, std::size_t size)
{
    const auto* at = static_cast<const unsigned char*>(from);
    while (size > 0) {
        const ssize_t put = ::write(fd, at, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        at += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

std::uint64_t Checksum(std::span<const std::byte> bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

} // namespace

BakeCache::BakeCache(std::filesystem::path directory, std::optional<std::filesystem::path> readOnly)
    : folder(std::move(directory)), builtFolder(std::move(readOnly))
{
}

std::optional<std::filesystem::path> BakeCache::DefaultDirectory()
{
    if (auto chosen = FromEnvironment("RACER_CACHE")) return chosen;
    // XDG says a relative $XDG_CACHE_HOME is invalid and must be ignored.
    if (auto cache = FromEnvironment("XDG_CACHE_HOME"); cache && cache->is_absolute()) return *cache / "racer";
    if (auto home = HomeDirectory()) return *home / ".cache" / "racer";
    return std::nullopt;
}

std::optional<std::filesystem::path> BakeCache::BuiltDirectoryPlace()
{
    std::error_code error;
    // The link names the running executable whatever the working directory is: /opt/game/racer
    // gives /opt/game/bakes.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) return std::nullopt;
    return program.parent_path() / "bakes";
}

std::optional<std::filesystem::path> BakeCache::BuiltDirectory()
{
    std::optional<std::filesystem::path> beside = BuiltDirectoryPlace();
    std::error_code error;
    if (!beside || !std::filesystem::is_directory(*beside, error)) return std::nullopt;
    return beside;
}

std::string BakeCache::FileName(const BakeKey& key) { return key.kind() + "-" + key.digest().Hex() + ".bake"; }

std::filesystem::path BakeCache::FileFor(const BakeKey& key) const { return folder / FileName(key); }

std::optional<std::vector<std::byte>> BakeCache::Load(const BakeKey& key) const
{
    if (!key.usable()) return std::nullopt;
    // A file here that fails its checks also comes back empty, so the read-only copy still gets
    // its turn.
    if (std::optional<std::vector<std::byte>> mine = LoadFile(FileFor(key), key)) return mine;
    // What this very build baked when it was made; never written to.
    if (builtFolder) return LoadFile(*builtFolder / FileName(key), key);
    return std::nullopt;
}

std::optional<std::vector<std::byte>> BakeCache::LoadFile(const std::filesystem::path& path, const BakeKey& key) const
{
    File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return std::nullopt;   // not baked yet
    const auto passOver = [&](std::string_view why) -> std::optional<std::vector<std::byte>> {
        log::Warning("baked data '{}' {}; it is baked afresh", path.string(), why);
        return std::nullopt;
    };
    struct stat status {};
    // Asked of the open descriptor, not the path, so the size belongs to the file being read even
    // if another process renames a new one over it. open() accepts a directory for reading too,
    // hence the type check.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return passOver("cannot be read");
    const auto size = static_cast<std::uint64_t>(status.st_size);
    Header header;
    if (size < sizeof(header) || !ReadAll(file.get(), &header, sizeof(header))) return passOver("is cut short");
    if (header.magic != kMagic || header.container != kContainerVersion) return passOver("is not a cache file of this game");
    const BakeDigest digest = key.digest();
    // The file name carries the digest as well, but a file can be renamed or copied, so the header
    // decides.
    if (header.format != key.formatVersion() || header.digestLow != digest.low || header.digestHigh != digest.high) {
        return passOver("belongs to other inputs");
    }
    // Comes before the allocation, so a damaged size cannot ask for more memory than the file
    // accounts for. A 148-byte file must state 100; the check above ensures at least 48, so the
    // subtraction cannot wrap.
    if (header.payloadSize != size - sizeof(header)) return passOver("is cut short or overlong");
    std::vector<std::byte> payload(static_cast<std::size_t>(header.payloadSize));
    if (!ReadAll(file.get(), payload.data(), payload.size())) return passOver("is cut short");
    if (Checksum(payload) != header.payloadChecksum) return passOver("is damaged");
    return payload;
}

void BakeCache::ClearOutOld() const
{
    if (clearedOut) return;
    // Set before the scan, so a folder that cannot be listed is not tried again.
    clearedOut = true;
    namespace fs = std::filesystem;
    const auto now = fs::file_time_type::clock::now();
    std::error_code error;
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        const bool isTemporary = name.find(".bake.tmp-") != std::string::npos;
        if (!isTemporary && !name.ends_with(".bake")) continue;   // not ours
        std::error_code unreadable;
        const auto written = fs::last_write_time(it->path(), unreadable);
        // A temporary file two hours old goes, a bake of the same age stays. One whose time cannot
        // be read, perhaps because another process just removed it, is left alone.
        if (unreadable || now - written < (isTemporary ? kTemporaryAge : kBakeAge)) continue;
        fs::remove(it->path(), unreadable);
    }
}

void BakeCache::Store(const BakeKey& key, std::span<const std::byte> payload) const
{
    if (!key.usable()) return;
    const auto refuse = [&](std::string_view what) {
        if (warnedUnwritable) return;
        warnedUnwritable = true;
        log::Warning("baked data cannot be kept in '{}' ({}); every run bakes afresh", folder.string(), what);
    };
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return refuse(error.message());

    // Follows create_directories(), so the single sweep has a folder to list.
    ClearOutOld();
    const std::filesystem::path path = FileFor(key);
    // Unique to this process and call: workers baking the same key never share a half-written file.
    static std::atomic<unsigned> written{0};
    // Built from the final path to stay in the same directory, since a rename cannot cross file
    // systems. Process 4242 ends its first name in ".bake.tmp-4242-0", the next in "-1".
    const std::filesystem::path temporary =
        path.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(written.fetch_add(1));
    // O_EXCL fails on a name that already exists, such as a leftover of a dead process with the
    // same id, rather than writing into it.
    File file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (file.get() < 0) return refuse(std::strerror(errno));

    const BakeDigest digest = key.digest();
    Header header;
    header.magic = kMagic;
    header.container = kContainerVersion;
    header.format = key.formatVersion();
    header.digestLow = digest.low;
    header.digestHigh = digest.high;
    header.payloadSize = payload.size();
    header.payloadChecksum = Checksum(payload);
    const bool isWritten = WriteAll(file.get(), &header, sizeof(header)) && WriteAll(file.get(), payload.data(), payload.size());
    const int writeError = errno;
    if (!file.Close() || !isWritten) {
        std::filesystem::remove(temporary, error);
        return refuse(std::strerror(writeError));
    }
    // Replaces an existing file in one step, and only after both writes and Close() succeeded; a
    // reader that has the old file open keeps its contents.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return refuse(error.message());
    }
}

} // namespace eng
