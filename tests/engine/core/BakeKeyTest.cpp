/*
 * Checks that a key's digest depends on all that goes into it: the kind, the format number, each
 * input and where it ends, and the build ids of the program or a library. Unequal digests are what
 * keep a cache from taking up a bake made from something else.
 */
#include "engine/core/BakeKey.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace {

// Each input gets an Add of its own, so the boundaries between them reach the key.
eng::BakeDigest Digest(std::string_view kind, std::uint32_t format, std::vector<std::string_view> inputs)
{
    eng::BakeKey key(kind, format);
    for (const std::string_view input : inputs) key.Add(input);
    return key.digest();
}

TEST(BakeKeyTest, TheSameInputsGiveTheSameDigestAndAnyChangeAnother)
{
    const eng::BakeDigest base = Digest("navmesh", 1, {"vertices", "settings"});
    EXPECT_EQ(Digest("navmesh", 1, {"vertices", "settings"}), base);
    EXPECT_NE(Digest("navmesh", 1, {"vertices", "Settings"}), base);
    EXPECT_NE(Digest("navmesh", 2, {"vertices", "settings"}), base) << "a new format must not read old bakes";
    EXPECT_NE(Digest("trees", 1, {"vertices", "settings"}), base);
    // Inputs never run together: where one ends and the next begins is part of the key.
    EXPECT_NE(Digest("navmesh", 1, {"vert", "icessettings"}), base);
    // 32 hex digits, which is 128 bits.
    EXPECT_EQ(base.Hex().size(), 32u);
}

TEST(BakeKeyTest, NumbersCountByTheirExactBits)
{
    const auto digest = [](float value) { return eng::BakeKey("k", 1).Add(value).digest(); };
    EXPECT_EQ(digest(0.5f), digest(0.5f));
    // The two zeros compare equal as floats and differ only in the sign bit.
    EXPECT_NE(digest(0.0f), digest(-0.0f));
    const std::vector<std::uint32_t> indices{0, 1, 2};
    const std::vector<std::uint32_t> other{0, 2, 1};
    EXPECT_NE(eng::BakeKey("k", 1).Add(std::span<const std::uint32_t>(indices)).digest(),
              eng::BakeKey("k", 1).Add(std::span<const std::uint32_t>(other)).digest());
}

TEST(BakeKeyTest, TheProgramsOwnBuildIsPartOfTheKey)
{
    eng::BakeKey withBuild("k", 1);
    withBuild.AddProgramBuild();
    EXPECT_TRUE(withBuild.usable()) << "the test program is linked with a GNU build-id";
    EXPECT_NE(withBuild.digest(), eng::BakeKey("k", 1).digest());
    // The C library is loaded in every program and has a build-id of its own.
    eng::BakeKey withLibrary("k", 1);
    // Compared below with a library name that matches nothing loaded, so the digests differ only
    // if the C library's build id went in.
    withLibrary.AddLibraryBuilds("libc.so");
    EXPECT_TRUE(withLibrary.usable());
    EXPECT_NE(withLibrary.digest(), eng::BakeKey("k", 1).AddLibraryBuilds("libNoSuchLibrary").digest());
    EXPECT_TRUE(eng::BuildIdOf(nullptr).empty());
}

} // namespace
