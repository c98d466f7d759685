/*
 * Pins the exact text of the store keys that are composed from a name or number, by comparing each
 * composed key with a literal string.
 */
#include "game/common/StoredKeys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct KeyCase {
    std::string key;
    std::string expected;
};
class ComposedKeyTest : public ::testing::TestWithParam<KeyCase> {};

// Composed keys must stay readable by progress saved by earlier versions: prefix, then number,
// then name, with no separators.
TEST_P(ComposedKeyTest, JoinsPrefixNumberAndNameWithoutSeparators)
{
    EXPECT_EQ(GetParam().key, GetParam().expected);
}

// The tuning keys run the other way round, with the vehicle name first and the suffix after it.
// The underscore in "Rally GT_ABS" belongs to the ABS suffix and is not a separator, as "Rally
// GTNOS" shows.
INSTANTIATE_TEST_SUITE_P(Keys, ComposedKeyTest, ::testing::Values(
    KeyCase{keys::BestTime("Desert"), "BestTimeDesert"},
    KeyCase{keys::BestTimeFloat("Desert"), "BestTimeFloatDesert"},
    KeyCase{keys::UnlockWatchAds(12), "unlockWatchAds12"},
    KeyCase{keys::BodyColor(3, "Rally GT"), "BodyColor3Rally GT"},
    KeyCase{keys::VehicleRim(0, "Rally GT"), "VehicleRim0Rally GT"},
    KeyCase{keys::CurrentBodyColor("Rally GT"), "CurrentBodyColorRally GT"},
    KeyCase{keys::CurrentRim("Rally GT"), "CurrentRimRally GT"},
    KeyCase{keys::tuning::Key("Rally GT", keys::tuning::NOS), "Rally GTNOS"},
    KeyCase{keys::tuning::Key("Rally GT", keys::tuning::ABS), "Rally GT_ABS"}));

} // namespace
