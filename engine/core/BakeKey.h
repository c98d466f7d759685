#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace eng {

/// A 128-bit digest naming one baked result.
struct BakeDigest {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool operator==(const BakeDigest&) const = default;
    /// 32 lowercase hex digits, high half first.
    std::string Hex() const;
};

/// Everything a baked result is made from, folded into one digest: the kind and format of the
/// result, the bytes of every input, the settings, and the builds of the code that bakes it (a
/// rebuilt generator must never read what an older one baked). The same things added in the
/// same order give the same digest.
class BakeKey {
public:
    BakeKey(std::string_view kind, std::uint32_t formatVersion);
    BakeKey(BakeKey&&) noexcept;
    BakeKey& operator=(BakeKey&&) noexcept;
    ~BakeKey();

    /// Adds raw bytes, their length first so that neighbouring inputs never run together.
    BakeKey& AddBytes(std::span<const std::byte> bytes);
    /// Adds a run of plain values (vertices, indices) by their bytes; `T` must hold no padding.
    template <typename T>
    BakeKey& Add(std::span<const T> values)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        return AddBytes(std::as_bytes(values));
    }
    /// Adds one number or flag.
    template <typename T>
        requires std::is_arithmetic_v<T>
    BakeKey& Add(T value)
    {
        return AddBytes(std::as_bytes(std::span<const T, 1>(&value, 1)));
    }
    BakeKey& Add(std::string_view text) { return AddBytes(std::as_bytes(std::span(text.data(), text.size()))); }

    /// Adds the GNU build-id of the program file that holds the engine's own code (the
    /// executable: the engine links in statically). A file without one makes the key unusable:
    /// nothing would tell its builds apart.
    BakeKey& AddProgramBuild();
    /// Adds the build-ids of the loaded shared libraries whose file names start with `prefix`
    /// ("libRecast"), in load order; none loaded adds nothing (the code is then the program's).
    /// A library without a build-id makes the key unusable.
    BakeKey& AddLibraryBuilds(std::string_view prefix);

    /// False when a build could not be identified; such a key must not be used.
    bool usable() const { return isUsable; }
    const std::string& kind() const { return kindName; }
    std::uint32_t formatVersion() const { return format; }
    BakeDigest digest() const;

private:
    struct State;
    std::unique_ptr<State> state;
    std::string kindName;
    std::uint32_t format = 0;
    bool isUsable = true;
};

/// The GNU build-id, as bytes, of the program file loaded in this process that holds the
/// address `at`; empty when none holds it or the file has no build-id.
std::string BuildIdOf(const void* at);

} // namespace eng
