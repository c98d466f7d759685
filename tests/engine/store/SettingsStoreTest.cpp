/*
 * Checks a store of typed settings (int, float, string), both in memory and backed by a file.
 * StoreKindTest runs each of its cases once per kind, so a behaviour that differs between the two
 * shows up as one failing half. RoundTripTest writes a value through one store, destroys that
 * store and reads the value back through a second one on the same path. The plain tests deal with
 * persistence: which kind claims it, folder creation, when a write becomes visible to another
 * connection, and what a reopened file holds after a key changed type or everything was deleted.
 */
#include "engine/store/SettingsStore.h"

#include "tests/support/ScratchDir.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace {

using eng::SettingsStore;

// Behaviour that must not depend on whether a file backs the store.
class StoreKindTest : public ::testing::TestWithParam<bool> {
protected:
    // The parameter is true for a file and false for memory; the suffixes at the instantiation and
    // the IsSaved check below rely on the same meaning.
    void SetUp() override { store = GetParam() ? SettingsStore::Open(dir / "settings.db") : SettingsStore::InMemory(); }

    // Declared before store on purpose: members are destroyed in reverse order, so the store is
    // gone before the directory object that holds its file.
    eng::test::ScratchDir dir;
    std::unique_ptr<SettingsStore> store;
};

TEST_P(StoreKindTest, MissingKeysGiveDefaultsOrTheGivenFallback)
{
    EXPECT_FALSE(store->HasKey("Coins"));
    EXPECT_EQ(store->GetInt("Coins"), 0);
    EXPECT_EQ(store->GetFloat("Coins"), 0.0f);
    EXPECT_EQ(store->GetString("Coins"), "");
    EXPECT_EQ(store->GetInt("Coins", -3), -3);
    EXPECT_EQ(store->GetFloat("Coins", 2.5f), 2.5f);
    EXPECT_EQ(store->GetString("Coins", "none"), "none");
}

TEST_P(StoreKindTest, ReadingWithAnotherTypeGivesTheFallback)
{
    store->SetInt("i", 7);
    store->SetFloat("f", 1.5f);
    store->SetString("s", "7");
    // Nothing is converted between types: the stored 7 must not come back as 7.0f. The fallback of
    // -1 differs from both 7 and the default 0, so it proves which path was taken.
    EXPECT_EQ(store->GetFloat("i", -1.0f), -1.0f);
    EXPECT_EQ(store->GetString("i", "fallback"), "fallback");
    EXPECT_EQ(store->GetInt("f", -1), -1);
    EXPECT_EQ(store->GetString("f"), "");
    // Text that looks like a number is not parsed either, so "7" still gives -1.
    EXPECT_EQ(store->GetInt("s", -1), -1);
    EXPECT_EQ(store->GetFloat("s", -1.0f), -1.0f);
    // A read with the wrong type must leave the entry alone, and HasKey ignores the type.
    EXPECT_TRUE(store->HasKey("i") && store->HasKey("f") && store->HasKey("s"));
}

TEST_P(StoreKindTest, FindingGivesAValueOnlyOfItsOwnType)
{
    store->SetInt("i", 7);
    store->SetFloat("f", 1.5f);
    store->SetString("s", "7");
    EXPECT_EQ(store->FindInt("i"), std::optional<int>(7));
    EXPECT_EQ(store->FindFloat("f"), std::optional<float>(1.5f));
    EXPECT_EQ(store->FindString("s"), std::optional<std::string>("7"));
    // Each optional counts as true as soon as it holds a value, even 0, so a single wrong match
    // makes the whole expression true and fails the check. The last key in each line was never
    // set.
    EXPECT_FALSE(store->FindInt("f") || store->FindInt("s") || store->FindInt("none"));
    EXPECT_FALSE(store->FindFloat("i") || store->FindFloat("s") || store->FindFloat("none"));
    EXPECT_FALSE(store->FindString("i") || store->FindString("f") || store->FindString("none"));
    EXPECT_EQ(store->IsSaved(), GetParam()) << "only a file keeps what is set";
}

TEST_P(StoreKindTest, SettingAnotherTypeReplacesValueAndType)
{
    store->SetInt("Best", 90);
    store->SetString("Best", "1:30");
    // A key has one value of one type. Once "1:30" is stored the int 90 is gone, rather than kept
    // beside it under the same name.
    EXPECT_EQ(store->GetInt("Best", -1), -1);
    EXPECT_EQ(store->GetString("Best"), "1:30");
    store->SetFloat("Best", 90.5f);
    EXPECT_EQ(store->GetString("Best", "gone"), "gone");
    EXPECT_EQ(store->GetFloat("Best"), 90.5f);
}

TEST_P(StoreKindTest, KeysAreCaseSensitive)
{
    store->SetInt("Coins", 1);
    store->SetInt("coins", 2);
    // The trailing space belongs to the key. HasKey("COINS") below must then fail, which rules out
    // both trimming and case folding.
    store->SetInt("COINS ", 3);
    EXPECT_EQ(store->GetInt("Coins"), 1);
    EXPECT_EQ(store->GetInt("coins"), 2);
    EXPECT_EQ(store->GetInt("COINS ", 3), 3);
    EXPECT_FALSE(store->HasKey("COINS"));
}

TEST_P(StoreKindTest, DeleteAllRemovesEveryKeyAndTheStoreStaysUsable)
{
    store->SetInt("a", 1);
    store->SetString("b", "x");
    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_FALSE(store->HasKey("b"));
    // Reusing a deleted key shows that the clear removed entries without breaking later writes.
    store->SetInt("a", 2);
    EXPECT_EQ(store->GetInt("a"), 2);
}

// Bool() supplies false and then true, so each case appears twice, ending in /Memory and /File.
INSTANTIATE_TEST_SUITE_P(Kinds, StoreKindTest, ::testing::Bool(),
                         [](const auto& kind) { return kind.param ? "File" : "Memory"; });

TEST(SettingsStoreTest, InMemoryStoreIsNotPersistent)
{
    EXPECT_FALSE(SettingsStore::InMemory()->IsPersistent());
}

TEST(SettingsStoreTest, OpenCreatesMissingFoldersWithoutComplaint)
{
    eng::test::ScratchDir dir;
    // Two folder levels are missing here, so creating only the last one would not be enough.
    const auto file = dir / "deep/er/settings.db";
    // Starts before Open so that messages logged while opening are captured.
    eng::log::Capture capture;
    const auto store = SettingsStore::Open(file);
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_FALSE(capture.Contains(eng::log::Level::Error, ""));
    EXPECT_FALSE(capture.Contains(eng::log::Level::Warning, ""));
}

TEST(SettingsStoreTest, WriteReachesTheFileBeforeSetReturns)
{
    eng::test::ScratchDir dir;
    // Kept in a variable so that it is still open while the second store reads. A temporary would
    // be destroyed at the end of its statement, and closing could then be what wrote the value.
    const auto writer = SettingsStore::Open(dir / "settings.db");
    writer->SetInt("Coins", 250);
    // A second connection sees only what is in the file: nothing may wait for close.
    EXPECT_EQ(SettingsStore::Open(dir / "settings.db")->GetInt("Coins"), 250);
}

using Stored = std::variant<int, float, std::string>;
// One case of the reopen test. The alternative held by value decides which setter and getter are
// used, so a float case needs its f suffix: 0 is stored as an int, 0.1f as a float.
struct RoundTrip {
    // Becomes the test's name suffix, so it must be unique and contain only letters, digits or
    // underscores. It is a view, which is fine for the string literals used below.
    std::string_view name;
    std::string key;
    Stored value;
};

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTripTest, ValueSurvivesReopenExactly)
{
    eng::test::ScratchDir dir;
    const auto file = dir / "settings.db";
    const RoundTrip& trip = GetParam();
    {
        // The inner scope destroys this store before the file is opened again, so the later reads
        // cannot be served from its memory.
        const auto store = SettingsStore::Open(file);
        // Written first as a witness: if the value or key under test damaged other entries, for
        // instance through its quotes, the check at the end would notice.
        store->SetString("neighbour", "unchanged");
        // get_if gives null for an alternative that is not held, so exactly one of these three
        // setters runs.
        if (const auto* i = std::get_if<int>(&trip.value)) store->SetInt(trip.key, *i);
        if (const auto* f = std::get_if<float>(&trip.value)) store->SetFloat(trip.key, *f);
        if (const auto* s = std::get_if<std::string>(&trip.value)) store->SetString(trip.key, *s);
    }
    const auto store = SettingsStore::Open(file);
    ASSERT_TRUE(store->HasKey(trip.key));
    if (const auto* i = std::get_if<int>(&trip.value)) {
        // The complement never equals the number itself (~0 is -1, ~-42 is 41), so a returned
        // fallback cannot pass for the stored value, whatever the case.
        EXPECT_EQ(store->GetInt(trip.key, ~*i), *i);
    } else if (const auto* f = std::get_if<float>(&trip.value)) {
        // Bits, not ==: -0.0 and NaN must come back as they went in.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(store->GetFloat(trip.key, 12345.0f)), std::bit_cast<std::uint32_t>(*f));
    } else {
        // The explicit fallback matters for StringEmpty: without it a missing value would read as
        // an empty string and pass.
        EXPECT_EQ(store->GetString(trip.key, "fallback"), std::get<std::string>(trip.value));
    }
    EXPECT_EQ(store->GetString("neighbour"), "unchanged");
}

// The values sit where conversions tend to lose something. 16777216 is 2^24, beyond which a float
// no longer holds every integer; the NaN carries extra payload bits; the string with an embedded
// nul passes its length of 3, since otherwise it would end after "a". The quoted strings and keys
// would break a statement that pasted them into SQL text.
INSTANTIATE_TEST_SUITE_P(
    Stored, RoundTripTest,
    ::testing::Values(
        RoundTrip{"IntZero", "Coins", 0}, RoundTrip{"IntNegative", "Coins", -42},
        RoundTrip{"IntMin", "Coins", std::numeric_limits<int>::min()},
        RoundTrip{"IntMax", "Coins", std::numeric_limits<int>::max()},
        RoundTrip{"FloatTenth", "Volume", 0.1f}, RoundTrip{"FloatPi", "Volume", 3.14159265f},
        RoundTrip{"FloatNegativeZero", "Volume", -0.0f},
        RoundTrip{"FloatWhole", "Volume", 16777216.0f},
        RoundTrip{"FloatMax", "Volume", std::numeric_limits<float>::max()},
        RoundTrip{"FloatLowest", "Volume", std::numeric_limits<float>::lowest()},
        RoundTrip{"FloatSubnormal", "Volume", std::numeric_limits<float>::denorm_min()},
        RoundTrip{"FloatInfinity", "Volume", -std::numeric_limits<float>::infinity()},
        RoundTrip{"FloatNaN", "Volume", std::bit_cast<float>(0x7fc00123u)},
        RoundTrip{"StringEmpty", "Name", std::string()},
        RoundTrip{"StringUnicode", "Name", std::string("Zoë 車 🏁")},
        RoundTrip{"StringQuotes", "Name", std::string("it's \"x\"'); DROP TABLE settings; --")},
        RoundTrip{"StringEmbeddedNul", "Name", std::string("a\0b", 3)},
        RoundTrip{"StringLong", "Name", std::string(200000, 'q')},
        RoundTrip{"KeyWithQuotes", "Best'Lap\"; DELETE FROM settings; --", 61},
        RoundTrip{"KeyUnicode", "Bästa varv 赛道", 62}, RoundTrip{"KeyEmpty", "", 63}),
    [](const auto& trip) { return std::string(trip.param.name); });

TEST(SettingsStoreTest, ReplacedTypeSurvivesReopen)
{
    eng::test::ScratchDir dir;
    const auto file = dir / "settings.db";
    // Each temporary store is destroyed at the end of its statement, so the int and the string are
    // written through separate openings of the file.
    SettingsStore::Open(file)->SetInt("Car", 3);
    SettingsStore::Open(file)->SetString("Car", "Roadster");
    const auto store = SettingsStore::Open(file);
    EXPECT_EQ(store->GetInt("Car", -1), -1);
    EXPECT_EQ(store->GetString("Car"), "Roadster");
}

TEST(SettingsStoreTest, DeleteAllSurvivesReopenAndLaterWritesDoToo)
{
    eng::test::ScratchDir dir;
    const auto file = dir / "settings.db";
    {
        const auto store = SettingsStore::Open(file);
        store->SetInt("Coins", 100);
        store->SetFloat("Volume", 0.5f);
        // The clear sits between writes, so the reopened file must show both effects in order: the
        // two earlier keys gone, the later one kept.
        store->DeleteAll();
        store->SetInt("Unlocked", 1);
    }
    const auto store = SettingsStore::Open(file);
    EXPECT_FALSE(store->HasKey("Coins"));
    EXPECT_FALSE(store->HasKey("Volume"));
    EXPECT_EQ(store->GetInt("Unlocked"), 1);
}

} // namespace
