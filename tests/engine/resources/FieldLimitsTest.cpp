/*
 * Checks that limits declared next to a record's fields are enforced when the record is read from
 * JSON. Each case parses a short text, passes a field reader to the record's Describe, and then
 * asks the JsonReader for its error. Describe itself returns nothing, so a failed limit shows up
 * only in that reader.
 */
#include "engine/core/Fields.h"
#include "engine/resources/Json.h"
#include "engine/resources/JsonFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A record whose numbers a file may set only within limits.
struct Gearbox {
    // These defaults stay in place when the file omits a field, and the rule between fields is
    // checked against them too.
    std::int32_t gears = 6;
    float minRpm = 1000.0f;
    float maxRpm = 7000.0f;
    glm::vec3 size{1.0f};
    std::vector<float> ratios{3.5f, 2.0f};

    void Describe(eng::FieldVisitor& v)
    {
        // Both ends belong to the range: 20 gears are accepted.
        eng::Field(v, "gears", gears, eng::Limits{1, 20});
        eng::Field(v, "minRpm", minRpm, eng::Limits{100, 10000});
        eng::Field(v, "maxRpm", maxRpm, eng::Limits{500, 25000});
        // Must follow both reads, because the comparison uses whatever the fields hold at this
        // point. With only "minRpm": 9000 in the file, maxRpm is still 7000 and the rule fails.
        v.Require("maxRpm", maxRpm > minRpm, "above \"minRpm\"");
        // The range applies to each component, so [1, 0, 1] is refused for its 0.
        eng::Field(v, "size", size, eng::Limits{0.001, 100});
        eng::Field(v, "ratios", ratios, eng::Limits{0.1, 10});
    }
};

struct LimitCase {
    std::string_view name;
    std::string_view json;
    std::string_view error;   // empty: the file is accepted
};

class FieldLimitsTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FieldLimitsTest, RejectsAValueOutsideItsRangeAtItsLine)
{
    const LimitCase& c = GetParam();
    eng::Result<eng::JsonDocument> document = eng::JsonDocument::Parse(c.json, "gearbox.json");
    ASSERT_TRUE(document.ok());
    eng::JsonReader reader(*document);
    const eng::JsonObject top = reader.Root().AsObject();
    Gearbox gearbox;
    eng::JsonFieldReader values(eng::JsonFieldReader::Pass::Values, top);
    gearbox.Describe(values);
    if (c.error.empty()) {
        EXPECT_TRUE(reader.ok()) << reader.error().ToString();
    } else {
        ASSERT_FALSE(reader.ok());
        EXPECT_EQ(reader.error().ToString(), c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, FieldLimitsTest,
    ::testing::Values(
        LimitCase{"WithinEveryLimit", "{\"gears\": 5, \"maxRpm\": 8000, \"size\": [1, 2, 3], \"ratios\": [3, 1]}", ""},
        LimitCase{"AbsentFieldsKeepTheirDefaults", "{}", ""},
        LimitCase{"BothEndsIncluded", "{\"gears\": 20, \"minRpm\": 100, \"ratios\": [0.1, 10]}", ""},
        LimitCase{"IntAboveItsRange", "{\n\"gears\": 1000000000}",
                  "gearbox.json:2: expected \"gears\" from 1 to 20, found 1e+09"},
        LimitCase{"NumberBelowItsRange", "{\"minRpm\": -5}", "gearbox.json:1: expected \"minRpm\" from 100 to 10000, found -5"},
        LimitCase{"OneComponentOfAVector", "{\"size\": [1, 0, 1]}",
                  "gearbox.json:1: expected \"size\" from 0.001 to 100, found 0"},
        LimitCase{"OneElementOfAList", "{\"ratios\": [\n3,\n0]}",
                  "gearbox.json:3: expected a list element from 0.1 to 10, found 0"},
        LimitCase{"RuleBetweenFields", "{\"minRpm\": 5000,\n\"maxRpm\": 4000}",
                  "gearbox.json:2: expected \"maxRpm\" above \"minRpm\""},
        LimitCase{"RuleBrokenAgainstADefault", "{\"minRpm\": 9000}",
                  "gearbox.json:1: expected \"maxRpm\" above \"minRpm\""}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
