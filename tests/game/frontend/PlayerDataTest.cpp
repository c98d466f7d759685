/*
 * Checks how the player's balance and unlocked cars are kept in the settings store. PlayerData is
 * static, so a fixture points it at a fresh in-memory store for each test and takes it away
 * afterwards. Tables of cases set the stored and the in-memory balance, run one operation, and
 * compare both balances and the log. Separate tests cover a balance stored with the wrong type,
 * which other keys survive a load or a clear, and unlocking.
 */
#include "game/frontend/PlayerData.h"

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

// Holds no gtest base, so that the parameterised tests and the plain ones can both inherit it next
// to their own.
class PlayerDataFixture {
protected:
    PlayerDataFixture()
    {
        PlayerData::UseStore(store.get());
        // The balance is static and would otherwise carry over from the test before.
        PlayerData::currency = 0;
    }
    // Runs before the store member is destroyed, so PlayerData isn't left pointing at a dead
    // store.
    ~PlayerDataFixture() { PlayerData::UseStore(nullptr); }

    // Keeps the texts in the order they were logged and drops the levels.
    std::vector<std::string> Logged() const
    {
        std::vector<std::string> texts;
        for (const auto& line : log.Lines()) texts.push_back(line.text);
        return texts;
    }

    std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
    eng::log::Capture log;
};

// The two starting balances are set apart from each other, so a case can make them differ and show
// which one an operation works from.
struct BalanceCase {
    const char* name;
    std::optional<int> stored;        // "Currency" before the operation
    int inMemory;                     // PlayerData::currency before the operation
    std::function<void()> operation;
    int expectedInMemory;
    int expectedStored;
    std::vector<std::string> expectedLog;
};

// gtest finds this by its name and prints the case's name in failure messages instead of raw
// bytes.
void PrintTo(const BalanceCase& c, std::ostream* os) { *os << c.name; }

class PlayerDataBalanceTest : public PlayerDataFixture, public ::testing::TestWithParam<BalanceCase> {};

TEST_P(PlayerDataBalanceTest, KeepsMemoryAndStoreInStepAndLogsEachStep)
{
    const BalanceCase& c = GetParam();
    // Without a value the key stays absent, which is how a new player looks.
    if (c.stored) store->SetInt("Currency", *c.stored);
    PlayerData::currency = c.inMemory;

    c.operation();

    EXPECT_EQ(PlayerData::currency, c.expectedInMemory);
    ASSERT_TRUE(store->HasKey("Currency")) << "every balance change ends in a write";
    EXPECT_EQ(store->GetInt("Currency"), c.expectedStored);
    // Compares the whole list, so an extra, missing or reordered line fails. The "Save Currency"
    // lines carry the balance stored before the write: adding 1000 to 100 logs 100, not 1100.
    EXPECT_EQ(Logged(), c.expectedLog);
}

constexpr int kMax = std::numeric_limits<int>::max();

// Adding starts from the stored balance: 100 stored and 40 in memory plus 1000 gives 1100. With
// nothing stored it starts from memory, 40 + 10 = 50. Deducting starts from memory: 80 - 50 = 30
// although 90 is stored. A sum past the largest int stops there. Refused deductions, too large or
// negative, leave the balance alone but still write it.
INSTANTIATE_TEST_SUITE_P(Operations, PlayerDataBalanceTest, ::testing::Values(
    BalanceCase{"LoadNewPlayer", std::nullopt, 0, [] { PlayerData::LoadCurrency(); }, 100, 100,
                {"Save Currency: 0", "Player data has been reset."}},
    BalanceCase{"LoadSaved", 250, 0, [] { PlayerData::LoadCurrency(); }, 250, 250, {}},
    BalanceCase{"AddStartsFromTheStore", 100, 40, [] { PlayerData::AddCurrency(1000); }, 1100, 1100,
                {"amount: 1000", "currency: 100", "Save Currency: 100"}},
    BalanceCase{"AddWithoutStoredBalance", std::nullopt, 40, [] { PlayerData::AddCurrency(10); }, 50, 50,
                {"amount: 10", "currency: 40", "Save Currency: 0"}},
    BalanceCase{"AddSaturates", kMax - 5, 0, [] { PlayerData::AddCurrency(10); }, kMax, kMax,
                {"amount: 10", "currency: " + std::to_string(kMax - 5), "Save Currency: " + std::to_string(kMax - 5)}},
    BalanceCase{"DeductAffordable", 90, 80, [] { EXPECT_TRUE(PlayerData::DeductCurrency(50)); }, 30, 30,
                {"Save Currency: 90"}},
    BalanceCase{"DeductExactBalance", 50, 50, [] { EXPECT_TRUE(PlayerData::DeductCurrency(50)); }, 0, 0,
                {"Save Currency: 50"}},
    BalanceCase{"DeductMoreThanTheBalance", 30, 30, [] { EXPECT_FALSE(PlayerData::DeductCurrency(50)); }, 30, 30,
                {"Save Currency: 30"}},
    BalanceCase{"DeductFromNothing", std::nullopt, 0, [] { EXPECT_FALSE(PlayerData::DeductCurrency(50)); }, 0, 0,
                {"Save Currency: 0"}},
    BalanceCase{"DeductNegative", 30, 30, [] { EXPECT_FALSE(PlayerData::DeductCurrency(-20)); }, 30, 30,
                {"Save Currency: 30"}},
    BalanceCase{"ClearData", 700, 700, [] { PlayerData::ClearData(); }, 100, 100,
                {"Save Currency: 0", "Player data has been reset."}}),
    [](const ::testing::TestParamInfo<BalanceCase>& param) { return std::string(param.param.name); });

// `store` writes "Currency" as something other than an int.
struct WrongCurrencyCase {
    const char* name;
    std::function<void(eng::SettingsStore&)> store;
};
void PrintTo(const WrongCurrencyCase& c, std::ostream* os) { *os << c.name; }

class PlayerDataWrongCurrencyTest : public PlayerDataFixture, public ::testing::TestWithParam<WrongCurrencyCase> {};

TEST_P(PlayerDataWrongCurrencyTest, ReadsAsANewPlayerSaysSoAndIsReplacedByAnInt)
{
    GetParam().store(*store);
    // Neither 0 nor 100, so the 100 expected below has to come from the load.
    PlayerData::currency = 7;
    PlayerData::LoadCurrency();
    EXPECT_EQ(PlayerData::currency, 100);
    EXPECT_EQ(store->FindInt("Currency"), std::optional<int>(100));
    EXPECT_TRUE(log.Contains(eng::log::Level::Warning, "\"Currency\" is not an integer"));
    EXPECT_TRUE(log.Contains("Player data has been reset."));
    // Shows that the replaced value is usable as a balance: 100 + 50 = 150.
    PlayerData::AddCurrency(50);
    EXPECT_EQ(store->FindInt("Currency"), std::optional<int>(150));
}

INSTANTIATE_TEST_SUITE_P(
    Values, PlayerDataWrongCurrencyTest,
    ::testing::Values(WrongCurrencyCase{"AString", [](eng::SettingsStore& s) { s.SetString("Currency", "5000"); }},
                      WrongCurrencyCase{"AFloat", [](eng::SettingsStore& s) { s.SetFloat("Currency", 5000.0f); }}),
    [](const auto& test) { return std::string(test.param.name); });

class PlayerDataTest : public PlayerDataFixture, public ::testing::Test {};

// With no balance stored, the load takes the new-player path. That path sets the balance but,
// unlike ClearData, must not erase the other keys.
TEST_F(PlayerDataTest, FirstLoadKeepsKeysWrittenEarlier)
{
    store->SetInt("UserConsert", 1);
    PlayerData::LoadCurrency();
    EXPECT_EQ(store->GetInt("UserConsert"), 1);
}

TEST_F(PlayerDataTest, ClearDataErasesEveryOtherKey)
{
    store->SetInt("UserConsert", 1);
    store->SetString("BestTimeDesert", "01:02:03");
    store->SetFloat("MasterVolume", 0.5f);
    PlayerData::ClearData();
    EXPECT_FALSE(store->HasKey("UserConsert"));
    EXPECT_FALSE(store->HasKey("BestTimeDesert"));
    EXPECT_FALSE(store->HasKey("MasterVolume"));
    EXPECT_EQ(store->GetInt("Currency"), 100);
}

// The name itself is the key and 1 means owned. A second unlock must leave it at 1, neither
// counting up nor switching it off.
TEST_F(PlayerDataTest, UnlockMarksTheNameOwnedAndStaysOwned)
{
    PlayerData::Unlock("Rally GT");
    EXPECT_EQ(store->GetInt("Rally GT"), 1);
    PlayerData::Unlock("Rally GT");
    EXPECT_EQ(store->GetInt("Rally GT"), 1);
    EXPECT_FALSE(store->HasKey("Currency")) << "unlocking is not a balance change";
}

} // namespace
