/*
 * Checks the player's balance, which is held twice: in the static PlayerData::currency and under
 * the "Currency" key of a settings store passed to each operation. The fixture supplies an empty
 * in-memory store, a zeroed balance and a log capture. One table runs single operations from a
 * given starting state and compares memory, store and log afterwards, and another starts from a
 * "Currency" of the wrong type. The remaining tests cover what happens to the other keys.
 */
#include "game/common/PlayerData.h"

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// It does not derive from ::testing::Test, so it can be combined with either Test or
// TestWithParam. With Test as its base, the parameterised classes would inherit Test twice.
class PlayerDataFixture {
protected:
    // The balance is static and outlives a test, so a value left by the previous one has to be
    // cleared.
    PlayerDataFixture() { PlayerData::currency = 0; }

    // Keeps only the text of each line, in order, so a whole log can be compared with a list of
    // strings.
    std::vector<std::string> Logged() const
    {
        std::vector<std::string> texts;
        for (const auto& line : log.Lines()) texts.push_back(line.text);
        return texts;
    }

    std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
    eng::log::Capture log;
};

// One operation with the state before and after it. An empty stored means the key is absent, which
// is not the same as a stored 0.
struct BalanceCase {
    const char* name;
    std::optional<int> stored;        // "Currency" before the operation
    int inMemory;                     // PlayerData::currency before the operation
    std::function<void(eng::SettingsStore&)> operation;
    int expectedInMemory;
    int expectedStored;
    std::vector<std::string> expectedLog;
};

// The test framework finds this by argument-dependent lookup and prints the case name on failure.
// Without it the struct would be dumped as raw bytes.
void PrintTo(const BalanceCase& c, std::ostream* os) { *os << c.name; }

class PlayerDataBalanceTest : public PlayerDataFixture, public ::testing::TestWithParam<BalanceCase> {};

TEST_P(PlayerDataBalanceTest, KeepsMemoryAndStoreInStepAndLogsEachStep)
{
    const BalanceCase& c = GetParam();
    if (c.stored) store->SetInt("Currency", *c.stored);
    PlayerData::currency = c.inMemory;

    // The deduct cases check the returned bool inside the operation itself, since only the state
    // is compared here.
    c.operation(*store);

    EXPECT_EQ(PlayerData::currency, c.expectedInMemory);
    // Checked first because a missing key could otherwise pass for a stored 0, the value
    // DeductFromNothing expects.
    ASSERT_TRUE(store->HasKey("Currency")) << "every balance change ends in a write";
    EXPECT_EQ(store->GetInt("Currency"), c.expectedStored);
    EXPECT_EQ(Logged(), c.expectedLog);
}

constexpr int kMax = std::numeric_limits<int>::max();

// Stored and in-memory balances differ in some cases to show which one counts. Adding starts from
// the store: 100 stored, 40 in memory, plus 1000 gives 1100. With nothing stored it starts from
// memory: 40 + 10 = 50. Deducting starts from memory: 90 stored, 80 in memory, minus 50 leaves 30.
// The "Save Currency" line shows the stored value before the write, hence 100 and 90 there. Adding
// 10 to kMax - 5 stops at kMax instead of overflowing, and a negative deduction is refused rather
// than adding money.
INSTANTIATE_TEST_SUITE_P(Operations, PlayerDataBalanceTest, ::testing::Values(
    BalanceCase{"LoadNewPlayer", std::nullopt, 0, [](eng::SettingsStore& s) { PlayerData::LoadCurrency(s); }, 100, 100,
                {"Save Currency: 0", "Player data has been reset."}},
    BalanceCase{"LoadSaved", 250, 0, [](eng::SettingsStore& s) { PlayerData::LoadCurrency(s); }, 250, 250, {}},
    BalanceCase{"AddStartsFromTheStore", 100, 40, [](eng::SettingsStore& s) { PlayerData::AddCurrency(s, 1000); }, 1100, 1100,
                {"amount: 1000", "currency: 100", "Save Currency: 100"}},
    BalanceCase{"AddWithoutStoredBalance", std::nullopt, 40, [](eng::SettingsStore& s) { PlayerData::AddCurrency(s, 10); }, 50, 50,
                {"amount: 10", "currency: 40", "Save Currency: 0"}},
    BalanceCase{"AddSaturates", kMax - 5, 0, [](eng::SettingsStore& s) { PlayerData::AddCurrency(s, 10); }, kMax, kMax,
                {"amount: 10", "currency: " + std::to_string(kMax - 5), "Save Currency: " + std::to_string(kMax - 5)}},
    BalanceCase{"DeductAffordable", 90, 80, [](eng::SettingsStore& s) { EXPECT_TRUE(PlayerData::DeductCurrency(s, 50)); }, 30, 30,
                {"Save Currency: 90"}},
    BalanceCase{"DeductExactBalance", 50, 50, [](eng::SettingsStore& s) { EXPECT_TRUE(PlayerData::DeductCurrency(s, 50)); }, 0, 0,
                {"Save Currency: 50"}},
    BalanceCase{"DeductMoreThanTheBalance", 30, 30, [](eng::SettingsStore& s) { EXPECT_FALSE(PlayerData::DeductCurrency(s, 50)); }, 30, 30,
                {"Save Currency: 30"}},
    BalanceCase{"DeductFromNothing", std::nullopt, 0, [](eng::SettingsStore& s) { EXPECT_FALSE(PlayerData::DeductCurrency(s, 50)); }, 0, 0,
                {"Save Currency: 0"}},
    BalanceCase{"DeductNegative", 30, 30, [](eng::SettingsStore& s) { EXPECT_FALSE(PlayerData::DeductCurrency(s, -20)); }, 30, 30,
                {"Save Currency: 30"}},
    BalanceCase{"ClearData", 700, 700, [](eng::SettingsStore& s) { PlayerData::ClearData(s); }, 100, 100,
                {"Save Currency: 0", "Player data has been reset."}}),
    [](const ::testing::TestParamInfo<BalanceCase>& param) { return std::string(param.param.name); });

// The function writes "Currency" with a type other than int, before anything is loaded.
struct WrongCurrencyCase {
    const char* name;
    std::function<void(eng::SettingsStore&)> store;
};
void PrintTo(const WrongCurrencyCase& c, std::ostream* os) { *os << c.name; }

class PlayerDataWrongCurrencyTest : public PlayerDataFixture, public ::testing::TestWithParam<WrongCurrencyCase> {};

TEST_P(PlayerDataWrongCurrencyTest, ReadsAsANewPlayerSaysSoAndIsReplacedByAnInt)
{
    GetParam().store(*store);
    // 7 differs from each balance expected below, so a value merely left in memory cannot pass.
    PlayerData::currency = 7;
    PlayerData::LoadCurrency(*store);
    EXPECT_EQ(PlayerData::currency, 100);
    // FindInt returns an optional, so this also shows that an int has replaced the wrongly typed
    // value.
    EXPECT_EQ(store->FindInt("Currency"), std::optional<int>(100));
    EXPECT_TRUE(log.Contains(eng::log::Level::Warning, "\"Currency\" is not an integer"));
    EXPECT_TRUE(log.Contains("Player data has been reset."));
    // The replaced value is a usable starting point: 100 + 50 = 150.
    PlayerData::AddCurrency(*store, 50);
    EXPECT_EQ(store->FindInt("Currency"), std::optional<int>(150));
}

// Neither value is converted, though both look like 5000. A conversion would load 5000 instead of
// the 100 of a new player.
INSTANTIATE_TEST_SUITE_P(
    Values, PlayerDataWrongCurrencyTest,
    ::testing::Values(WrongCurrencyCase{"AString", [](eng::SettingsStore& s) { s.SetString("Currency", "5000"); }},
                      WrongCurrencyCase{"AFloat", [](eng::SettingsStore& s) { s.SetFloat("Currency", 5000.0f); }}),
    [](const auto& test) { return std::string(test.param.name); });

class PlayerDataTest : public PlayerDataFixture, public ::testing::Test {};

// Loading without a stored balance logs a reset, but it touches only the balance. ClearData,
// tested next, is the one that erases the other keys.
TEST_F(PlayerDataTest, FirstLoadKeepsKeysWrittenEarlier)
{
    store->SetInt("UserConsert", 1);
    PlayerData::LoadCurrency(*store);
    EXPECT_EQ(store->GetInt("UserConsert"), 1);
}

TEST_F(PlayerDataTest, ClearDataErasesEveryOtherKey)
{
    store->SetInt("UserConsert", 1);
    store->SetString("BestTimeDesert", "01:02:03");
    store->SetFloat("MasterVolume", 0.5f);
    PlayerData::ClearData(*store);
    EXPECT_FALSE(store->HasKey("UserConsert"));
    EXPECT_FALSE(store->HasKey("BestTimeDesert"));
    EXPECT_FALSE(store->HasKey("MasterVolume"));
    // The starting balance has to be written after the erasing, or it would be lost with the other
    // keys.
    EXPECT_EQ(store->GetInt("Currency"), 100);
}

TEST_F(PlayerDataTest, UnlockMarksTheNameOwnedAndStaysOwned)
{
    PlayerData::Unlock(*store, "Rally GT");
    EXPECT_EQ(store->GetInt("Rally GT"), 1);
    // Unlocking twice must neither count up to 2 nor toggle the item back. The item's name is
    // itself the key.
    PlayerData::Unlock(*store, "Rally GT");
    EXPECT_EQ(store->GetInt("Rally GT"), 1);
    EXPECT_FALSE(store->HasKey("Currency")) << "unlocking is not a balance change";
}

} // namespace
