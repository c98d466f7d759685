#pragma once
#include "engine/core/Fields.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

// Member names of the game's persisted enumerations, as written in scene files, in stored keys
// ("RaceType") and in diagnostics. The names come from each enum's eng::EnumNames, so scene files
// and the store can never disagree.

/// The member name of `value`; empty for a value outside the enumeration.
template <typename E>
constexpr std::string_view MemberName(E value)
{
    const auto index = static_cast<std::int32_t>(value);
    const auto& names = eng::EnumNames<E>::names;
    if (index < 0 || static_cast<std::size_t>(index) >= std::size(names)) return {};
    return names[static_cast<std::size_t>(index)];
}

/// The member named exactly `name` (case-sensitive, ordinal), if any.
template <typename E>
constexpr std::optional<E> MemberFromName(std::string_view name)
{
    const auto& names = eng::EnumNames<E>::names;
    for (std::size_t k = 0; k < std::size(names); ++k) {
        if (names[k] == name) return static_cast<E>(static_cast<std::int32_t>(k));
    }
    return std::nullopt;
}
