/*
 * Checks the conversions between enum values and text. MemberName gives the enumerator's own name
 * and MemberFromName reverses it, while AiDifficulty has a second pair of functions for the text
 * that is shown and stored. The tables run their members through both directions, and the plain
 * tests cover failure: an empty string for a value without a member, and nullopt for a text that
 * matches none.
 */
#include "game/common/AiDifficulty.h"
#include "game/common/EnumText.h"
#include "game/common/RaceEnums.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

// "RaceType" is stored by member name, and the values are persisted: both must hold together.
struct RaceTypeCase {
    RaceType type;
    std::int32_t value;
    std::string_view name;
};
class RaceTypeNameTest : public ::testing::TestWithParam<RaceTypeCase> {};

TEST_P(RaceTypeNameTest, ValueAndNameMatchTheStoredForm)
{
    const auto& c = GetParam();
    // Reordering the enumerators would change these numbers and fail here, even if the names still
    // matched.
    EXPECT_EQ(static_cast<std::int32_t>(c.type), c.value);
    EXPECT_EQ(MemberName(c.type), c.name);
    EXPECT_EQ(MemberFromName<RaceType>(c.name), c.type);
}

INSTANTIATE_TEST_SUITE_P(Members, RaceTypeNameTest, ::testing::Values(
    RaceTypeCase{RaceType::Circuit, 0, "Circuit"}, RaceTypeCase{RaceType::LapKnockout, 1, "LapKnockout"},
    RaceTypeCase{RaceType::Elimination, 2, "Elimination"}, RaceTypeCase{RaceType::Checkpoints, 3, "Checkpoints"}));

TEST(EnumTextTest, NamesAreExactAndOutOfRangeValuesHaveNone)
{
    // Matching ignores neither case nor a trailing space, and an empty name is no member.
    EXPECT_EQ(MemberFromName<RaceType>("circuit"), std::nullopt);
    EXPECT_EQ(MemberFromName<RaceType>("Circuit "), std::nullopt);
    EXPECT_EQ(MemberFromName<RaceType>(""), std::nullopt);
    // 4 is one past Checkpoints and -1 one before Circuit, so both ends of the range are checked.
    EXPECT_EQ(MemberName(static_cast<RaceType>(4)), "");
    EXPECT_EQ(MemberName(static_cast<RaceType>(-1)), "");
}

TEST(EnumTextTest, EveryEnumNamesItsMembersInValueOrder)
{
    EXPECT_EQ(MemberName(RaceState::StartingGrid), "StartingGrid");
    EXPECT_EQ(MemberName(RaceState::KnockedOut), "KnockedOut");
    EXPECT_EQ(MemberName(RaceState::Replay), "Replay");
    EXPECT_EQ(MemberName(PlayerSpawnPosition::Selected), "Selected");
    EXPECT_EQ(MemberName(AISpawnType::Order), "Order");
    EXPECT_EQ(MemberName(TimerType::CountDown), "CountDown");
}

// Holds both spellings of a difficulty, because the two pairs of functions do not have to agree on
// them.
struct DifficultyCase {
    AiDifficulty difficulty;
    std::string_view text;     // shown and stored
    std::string_view member;   // scene files and diagnostics
};
class AiDifficultyTextTest : public ::testing::TestWithParam<DifficultyCase> {};

TEST_P(AiDifficultyTextTest, TextAndMemberNameConvertBothWays)
{
    const auto& c = GetParam();
    EXPECT_EQ(AiDifficultyText(c.difficulty), c.text);
    EXPECT_EQ(AiDifficultyFromText(c.text), c.difficulty);
    EXPECT_EQ(MemberName(c.difficulty), c.member);
    EXPECT_EQ(MemberFromName<AiDifficulty>(c.member), c.difficulty);
}

// Meduim is the case that keeps the two spellings apart: its text is "Medium" while its member
// name is "Meduim". Using one in place of the other would break the lookup of values already
// written.
INSTANTIATE_TEST_SUITE_P(Members, AiDifficultyTextTest, ::testing::Values(
    DifficultyCase{AiDifficulty::Easy, "Easy", "Easy"}, DifficultyCase{AiDifficulty::Meduim, "Medium", "Meduim"},
    DifficultyCase{AiDifficulty::Hard, "Hard", "Hard"}));

TEST(AiDifficultyTest, OnlyTheExactTextsConvert)
{
    EXPECT_EQ(AiDifficultyFromText("medium"), std::nullopt);
    // The member name is not accepted as a text, although MemberFromName takes it.
    EXPECT_EQ(AiDifficultyFromText("Meduim"), std::nullopt);
    EXPECT_EQ(AiDifficultyFromText(""), std::nullopt);
    EXPECT_EQ(AiDifficultyText(static_cast<AiDifficulty>(3)), "");
}

} // namespace
