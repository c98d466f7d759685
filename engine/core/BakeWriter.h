#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

namespace eng {

/// Lays out a baked payload: plain values and runs of them by their bytes, in native order (a
/// cache never leaves the machine that wrote it). Read back with BakeReader in the same order.
class BakeWriter {
public:
    template <typename T>
    void Put(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        PutBytes(std::as_bytes(std::span<const T, 1>(&value, 1)));
    }
    /// A run of values, its length first.
    template <typename T>
    void PutRun(std::span<const T> values)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        Put(static_cast<std::uint64_t>(values.size()));
        PutBytes(std::as_bytes(values));
    }
    void PutBytes(std::span<const std::byte> bytes);

    const std::vector<std::byte>& bytes() const { return out; }

private:
    std::vector<std::byte> out;
};

} // namespace eng
