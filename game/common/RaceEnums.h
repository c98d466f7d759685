/*
 * Defines the race enumerations and, for each, an eng::EnumNames table in which position k holds
 * the name of the member with value k. Names are looked up by position, so a new member belongs at
 * the end of both its enum and its table.
 */
#pragma once
#include "engine/core/Fields.h"

#include <cstdint>
#include <string_view>

// The race enumerations shared by the whole game. The values are persisted (scene files, and
// "RaceType" by member name): never renumber.

enum class RaceType : std::int32_t { Circuit = 0, LapKnockout = 1, Elimination = 2, Checkpoints = 3 };

enum class RaceState : std::int32_t { StartingGrid = 0, Racing = 1, Paused = 2, Complete = 3, KnockedOut = 4, Replay = 5 };

enum class PlayerSpawnPosition : std::int32_t { Randomized = 0, Selected = 1 };

enum class AISpawnType : std::int32_t { Randomized = 0, Order = 1 };

enum class TimerType : std::int32_t { CountUp = 0, CountDown = 1 };

// These spellings are also what the store holds, so changing one would make MemberFromName miss
// values already saved.
template <>
struct eng::EnumNames<RaceType> {
    static constexpr std::string_view names[] = {"Circuit", "LapKnockout", "Elimination", "Checkpoints"};
};

template <>
struct eng::EnumNames<RaceState> {
    // Order matters: Complete has value 3 and so takes the fourth name.
    static constexpr std::string_view names[] = {"StartingGrid", "Racing", "Paused", "Complete", "KnockedOut", "Replay"};
};

template <>
struct eng::EnumNames<PlayerSpawnPosition> {
    static constexpr std::string_view names[] = {"Randomized", "Selected"};
};

template <>
struct eng::EnumNames<AISpawnType> {
    static constexpr std::string_view names[] = {"Randomized", "Order"};
};

template <>
struct eng::EnumNames<TimerType> {
    static constexpr std::string_view names[] = {"CountUp", "CountDown"};
};
