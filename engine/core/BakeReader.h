#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

namespace eng {

/// Reads back what a BakeWriter laid out, never past the end: every read says whether the
/// payload still held what was asked, and a payload that runs short or long reads as bad.
class BakeReader {
public:
    explicit BakeReader(std::span<const std::byte> payload) : in(payload) {}

    template <typename T>
    bool Take(T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (in.size() < sizeof(T)) return Fail();
        std::memcpy(&value, in.data(), sizeof(T));
        in = in.subspan(sizeof(T));
        return true;
    }
    /// A run written by PutRun, of at most `limit` values.
    template <typename T>
    bool TakeRun(std::vector<T>& values, std::uint64_t limit)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        std::uint64_t count = 0;
        if (!Take(count) || count > limit || count > in.size() / sizeof(T)) return Fail();
        values.resize(static_cast<std::size_t>(count));
        if (count > 0) std::memcpy(values.data(), in.data(), static_cast<std::size_t>(count) * sizeof(T));
        in = in.subspan(static_cast<std::size_t>(count) * sizeof(T));
        return true;
    }
    /// The next `size` bytes, in place.
    bool TakeBytes(std::size_t size, std::span<const std::byte>& bytes)
    {
        if (in.size() < size) return Fail();
        bytes = in.first(size);
        in = in.subspan(size);
        return true;
    }

    /// Whether every read so far was whole and nothing is left over.
    bool done() const { return good && in.empty(); }

private:
    bool Fail()
    {
        good = false;
        in = {};
        return false;
    }

    std::span<const std::byte> in;
    bool good = true;
};

} // namespace eng
