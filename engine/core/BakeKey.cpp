/*
 * Folds inputs into one running 128-bit XXH3 hash and identifies the code that produced a result
 * by the build-ids of loaded ELF files. Each addition ends in AddBytes(), so order and lengths
 * count as much as contents. The build methods walk the loaded files with dl_iterate_phdr(), read
 * the ids from their note segments and mark the key unusable when one is lacking.
 */
#include "engine/core/BakeKey.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <elf.h>
#include <link.h>

#include <fmt/format.h>

#include <cstring>
#include <vector>

namespace eng {

namespace {

// Rounds up to a multiple of 4, as name and descriptor are padded in a note: 4 stays 4, 5 becomes
// 8.
std::size_t Aligned4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// The NT_GNU_BUILD_ID note among the notes of one PT_NOTE segment.
std::string BuildIdNote(const unsigned char* notes, std::size_t size)
{
    std::size_t at = 0;
    while (at + sizeof(ElfW(Nhdr)) <= size) {
        ElfW(Nhdr) header;
        std::memcpy(&header, notes + at, sizeof(header));
        const std::size_t name = at + sizeof(header);
        // With a 12-byte header at 0, a 4-byte name and a 20-byte id, the id starts at 16 and the
        // next note at 36.
        const std::size_t desc = name + Aligned4(header.n_namesz);
        const std::size_t next = desc + Aligned4(header.n_descsz);
        if (next > size) break;
        // The 4 bytes compared include the zero that ends "GNU".
        if (header.n_type == NT_GNU_BUILD_ID && header.n_namesz == 4 && std::memcmp(notes + name, "GNU", 4) == 0) {
            return std::string(reinterpret_cast<const char*>(notes + desc), header.n_descsz);
        }
        at = next;
    }
    return {};
}

std::string BuildIdOf(const dl_phdr_info& info)
{
    for (ElfW(Half) k = 0; k < info.dlpi_phnum; ++k) {
        const ElfW(Phdr)& segment = info.dlpi_phdr[k];
        if (segment.p_type != PT_NOTE) continue;
        std::string id = BuildIdNote(reinterpret_cast<const unsigned char*>(info.dlpi_addr + segment.p_vaddr), segment.p_memsz);
        if (!id.empty()) return id;
    }
    return {};
}

bool Holds(const dl_phdr_info& info, std::uintptr_t address)
{
    for (ElfW(Half) k = 0; k < info.dlpi_phnum; ++k) {
        const ElfW(Phdr)& segment = info.dlpi_phdr[k];
        const std::uintptr_t start = info.dlpi_addr + segment.p_vaddr;
        // Subtracting after the lower bound check avoids an overflowing end address. The end is
        // exclusive: 0x200 bytes from 0x1000 hold 0x11ff but not 0x1200.
        if (segment.p_type == PT_LOAD && address >= start && address - start < segment.p_memsz) return true;
    }
    return false;
}

std::string_view FileName(const char* path)
{
    const std::string_view whole = path ? path : "";
    const std::size_t slash = whole.rfind('/');
    return slash == std::string_view::npos ? whole : whole.substr(slash + 1);
}

// Lives in the program file that holds the engine's code.
constexpr char kProgramMarker = 0;

} // namespace

// Padding each half to 16 digits keeps the length fixed and the border between halves unambiguous.
std::string BakeDigest::Hex() const { return fmt::format("{:016x}{:016x}", high, low); }

std::string BuildIdOf(const void* at)
{
    struct Search {
        std::uintptr_t address;
        std::string id;
    } search{reinterpret_cast<std::uintptr_t>(at), {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& s = *static_cast<Search*>(data);
            if (!Holds(*info, s.address)) return 0;
            s.id = BuildIdOf(*info);
            // A nonzero result ends the walk: the file holding the address is found, with or
            // without an id.
            return 1;
        },
        &search);
    return search.id;
}

struct BakeKey::State {
    XXH3_state_t hash;
};

BakeKey::BakeKey(std::string_view kind, std::uint32_t formatVersion)
    : state(std::make_unique<State>()), kindName(kind), format(formatVersion)
{
    XXH3_128bits_reset(&state->hash);
    Add(kind);
    Add(formatVersion);
}

// A moved-from key has a null state, so adding to it or taking its digest is not allowed until it
// is assigned anew.
BakeKey::BakeKey(BakeKey&&) noexcept = default;
BakeKey& BakeKey::operator=(BakeKey&&) noexcept = default;
BakeKey::~BakeKey() = default;

BakeKey& BakeKey::AddBytes(std::span<const std::byte> bytes)
{
    // "ab" then "c" hashes as 2ab1c, "a" then "bc" as 1a2bc. Empty input still adds its length of
    // 0.
    const std::uint64_t length = bytes.size();
    XXH3_128bits_update(&state->hash, &length, sizeof(length));
    if (!bytes.empty()) XXH3_128bits_update(&state->hash, bytes.data(), bytes.size());
    return *this;
}

BakeKey& BakeKey::AddProgramBuild()
{
    const std::string id = BuildIdOf(&kProgramMarker);
    if (id.empty()) isUsable = false;
    return Add(std::string_view(id));
}

BakeKey& BakeKey::AddLibraryBuilds(std::string_view prefix)
{
    struct Search {
        std::string_view prefix;
        std::vector<std::string> ids;
        bool missing = false;
    } search{prefix, {}, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& s = *static_cast<Search*>(data);
            if (!FileName(info->dlpi_name).starts_with(s.prefix)) return 0;
            s.ids.push_back(BuildIdOf(*info));
            if (s.ids.back().empty()) s.missing = true;
            return 0;
        },
        &search);
    if (search.missing) isUsable = false;
    // The count goes in ahead of the ids, so it is hashed as 0 even when no library matches.
    Add(static_cast<std::uint64_t>(search.ids.size()));
    for (const std::string& id : search.ids) Add(std::string_view(id));
    return *this;
}

BakeDigest BakeKey::digest() const
{
    // Taking the digest leaves the state as it was, so more can be added afterwards.
    const XXH128_hash_t hash = XXH3_128bits_digest(&state->hash);
    return {hash.low64, hash.high64};
}

} // namespace eng
