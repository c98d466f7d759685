/*
 * Checks how typed values are read from a parsed JSON document and how problems are reported. A
 * test parses a text, makes a JsonReader over it, takes the root as an object and reads fields
 * through that. Reads return plain values, not results; a problem is stored in the shared reader,
 * which is asked once the reads are done. Later tests cover the fallbacks after an error, problems
 * found by the caller, and fields that no one asked for.
 */
#include "engine/resources/Json.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum class RaceType : std::int32_t { Circuit = 0, LapKnockout = 1, Elimination = 2, Checkpoints = 3 };
// A name's position must equal its enum value: "LapKnockout" at index 1 is read as the enumerator
// with value 1. Reordering one list without the other would silently change what is read.
constexpr std::array<std::string_view, 4> kRaceTypeNames{"Circuit", "LapKnockout", "Elimination", "Checkpoints"};

// Uses EXPECT because a gtest ASSERT returns without a value, which does not compile in a function
// that returns one.
eng::JsonDocument ParseOrDie(std::string_view text)
{
    eng::Result<eng::JsonDocument> parsed = eng::JsonDocument::Parse(text, "test.json");
    EXPECT_TRUE(parsed.ok()) << parsed.error().ToString();
    return std::move(parsed).value();
}

// The initial values double as fallbacks when a wheel in the file leaves a field out.
struct Wheel {
    float radius = 0.3f;
    bool isPowered = false;
};

struct Track {
    std::string name;
    RaceType raceType = RaceType::Circuit;
    std::int32_t totalLaps = 3;
    float gripScale = 1.0f;
    glm::vec3 startPosition{};
    float gravity = 0.0f;
    std::vector<Wheel> wheels;
    std::vector<float> gears;
};

TEST(JsonReaderTest, ReadsRequiredAndOptionalFieldsOfNestedObjects)
{
    const eng::JsonDocument document = ParseOrDie(R"({
        "name": "Harbour Loop",
        "raceType": "LapKnockout",
        "totalLaps": 5.0,
        "startPosition": [1, 2.5, -3],
        "physics": {"gravity": -9.81},
        "wheels": [{"radius": 0.35, "isPowered": true}, {}],
        "gears": [3.2, 2.1]
    })");
    eng::JsonReader reader(document);
    const eng::JsonObject in = reader.Root().AsObject();

    Track track;
    // A read without a fallback makes the field required; passing a fallback, as for totalLaps
    // below, makes it optional.
    track.name = in.String("name");
    track.raceType = in.Enum<RaceType>("raceType", kRaceTypeNames);
    // The text holds 5.0, which counts as an integer because it has no fraction; 2.5 is refused in
    // the error cases further down.
    track.totalLaps = in.Int("totalLaps", track.totalLaps);
    // The text has no "gripScale", so the record's own 1.0 is passed in and comes back unchanged.
    track.gripScale = in.Number("gripScale", track.gripScale);
    track.startPosition = in.Vec3("startPosition");
    track.gravity = in.Object("physics").Number("gravity");
    // The second wheel is an empty object, so it keeps a radius of 0.3 and stays unpowered.
    for (const eng::JsonObject& wheelIn : in.Objects("wheels")) {
        Wheel wheel;
        wheel.radius = wheelIn.Number("radius", wheel.radius);
        wheel.isPowered = wheelIn.Bool("isPowered", wheel.isPowered);
        track.wheels.push_back(wheel);
    }
    for (const eng::JsonValue& gear : in.Array("gears")) track.gears.push_back(gear.AsNumber());
    // An absent array with an empty fallback yields an empty list and no error.
    const std::vector<eng::JsonObject> noChildren = in.Objects("children", {});

    // One check after all the reads is enough, since a failure in any of them would still be held
    // by the reader.
    ASSERT_TRUE(reader.ok()) << reader.error().ToString();
    EXPECT_EQ(track.name, "Harbour Loop");
    EXPECT_EQ(track.raceType, RaceType::LapKnockout);
    EXPECT_EQ(track.totalLaps, 5);
    EXPECT_EQ(track.gripScale, 1.0f);
    EXPECT_EQ(track.startPosition, glm::vec3(1.0f, 2.5f, -3.0f));
    EXPECT_FLOAT_EQ(track.gravity, -9.81f);
    // Stops the test before the indexing below if the count is wrong.
    ASSERT_EQ(track.wheels.size(), 2u);
    EXPECT_FLOAT_EQ(track.wheels[0].radius, 0.35f);
    EXPECT_TRUE(track.wheels[0].isPowered);
    EXPECT_FLOAT_EQ(track.wheels[1].radius, 0.3f);
    EXPECT_FALSE(track.wheels[1].isPowered);
    EXPECT_EQ(track.gears, (std::vector<float>{3.2f, 2.1f}));
    EXPECT_TRUE(noChildren.empty());
}

// One faulty read with the error it must cause.
struct ReadCase {
    std::string_view name;
    std::string_view text;
    // Gets the top-level object and performs the read. The value read is dropped, because the
    // outcome is judged by the reader alone.
    std::function<void(const eng::JsonObject&)> read;
    int line;
    std::string_view what;
};

class JsonReaderErrorTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(JsonReaderErrorTest, ReportsFieldAndLine)
{
    const eng::JsonDocument document = ParseOrDie(GetParam().text);
    eng::JsonReader reader(document);
    GetParam().read(reader.Root().AsObject());
    ASSERT_FALSE(reader.ok());
    // Missing fields and wrong types both count as Malformed; Invalid is the kind given to
    // problems a loader raises itself through Fail.
    EXPECT_EQ(reader.error().kind, eng::Error::Kind::Malformed);
    EXPECT_EQ(reader.error().file, "test.json");
    EXPECT_EQ(reader.error().line, GetParam().line);
    EXPECT_EQ(reader.error().what, GetParam().what);
}

INSTANTIATE_TEST_SUITE_P(Fields, JsonReaderErrorTest, ::testing::Values(
    ReadCase{"WrongType", "{\n\"mass\": \"heavy\"}", [](const eng::JsonObject& o) { o.Number("mass"); }, 2,
             "expected a number for \"mass\", found a string"},
    ReadCase{"WrongTypeOfOptionalField", "{\n\n\"isVisible\": \"yes\"}",
             [](const eng::JsonObject& o) { o.Bool("isVisible", true); }, 3,
             "expected true or false for \"isVisible\", found a string"},
    ReadCase{"MissingField", "{\n\"drag\": 1}", [](const eng::JsonObject& o) { o.String("name"); }, 1,
             "missing required field \"name\""},
    ReadCase{"MissingFieldOfNestedObject", "{\"engine\":\n {\"torque\": 1}}",
             [](const eng::JsonObject& o) { o.Object("engine").Number("rpm"); }, 2, "missing required field \"rpm\""},
    ReadCase{"IntOutOfRange", "{\n\"laps\": 3000000000}", [](const eng::JsonObject& o) { o.Int("laps"); }, 2,
             "expected an integer from -2147483648 to 2147483647 for \"laps\", found 3000000000"},
    ReadCase{"IntBelowRange", "{\"laps\": -2147483649}", [](const eng::JsonObject& o) { o.Int("laps"); }, 1,
             "expected an integer from -2147483648 to 2147483647 for \"laps\", found -2147483649"},
    ReadCase{"IntWithFraction", "{\"laps\": 2.5}", [](const eng::JsonObject& o) { o.Int("laps", 3); }, 1,
             "expected an integer for \"laps\", found 2.5"},
    ReadCase{"NumberOutsideFloat", "{\"mass\": 1e300}", [](const eng::JsonObject& o) { o.Number("mass"); }, 1,
             "expected a number within float range for \"mass\", found 1e+300"},
    ReadCase{"BadEnumName", "{\n\"raceType\": \"Sprint\"}",
             [](const eng::JsonObject& o) { o.Enum<RaceType>("raceType", kRaceTypeNames); }, 2,
             "expected one of \"Circuit\", \"LapKnockout\", \"Elimination\", \"Checkpoints\" for \"raceType\", "
             "found \"Sprint\""},
    ReadCase{"EnumAsNumber", "{\"raceType\": 1}",
             [](const eng::JsonObject& o) { o.Enum("raceType", kRaceTypeNames, RaceType::Circuit); }, 1,
             "expected one of \"Circuit\", \"LapKnockout\", \"Elimination\", \"Checkpoints\" for \"raceType\", "
             "found a number"},
    ReadCase{"Vec3TooShort", "{\"position\": [1, 2]}", [](const eng::JsonObject& o) { o.Vec3("position"); }, 1,
             "expected an array of 3 numbers for \"position\", found an array of 2 values"},
    ReadCase{"Vec3Element", "{\"position\": [1,\n \"2\", 3]}", [](const eng::JsonObject& o) { o.Vec3("position"); }, 2,
             "expected a number for \"position\"[1], found a string"},
    ReadCase{"ArrayElementNotObject", "{\"wheels\": [\n{},\n 4]}",
             [](const eng::JsonObject& o) { o.Objects("wheels"); }, 3,
             "expected an object for \"wheels\"[1], found a number"},
    ReadCase{"OptionalArrayOfWrongType", "{\"gears\": {}}",
             [](const eng::JsonObject& o) { o.Array("gears", {}); }, 1, "expected an array for \"gears\", found an object"}),
    [](const ::testing::TestParamInfo<ReadCase>& test) { return std::string(test.param.name); });

TEST(JsonReaderTest, TopLevelOfTheWrongKindIsReported)
{
    const eng::JsonDocument document = ParseOrDie("\n[1, 2]");
    eng::JsonReader reader(document);
    const eng::JsonObject in = reader.Root().AsObject();
    // Even after the kind mismatch the object can be read from and gives the fallback. A loader
    // can therefore run to its end without checking after each step.
    EXPECT_EQ(in.Number("mass", 7.0f), 7.0f);
    ASSERT_FALSE(reader.ok());
    EXPECT_EQ(reader.error().ToString(), "test.json:2: expected an object, found an array");
}

TEST(JsonReaderTest, KeepsTheFirstProblemAndReadsFallbacksAfterIt)
{
    const eng::JsonDocument document = ParseOrDie("{\n\"mass\": true,\n\"drag\": \"low\",\n\"laps\": 4}");
    eng::JsonReader reader(document);
    const eng::JsonObject in = reader.Root().AsObject();
    // A required field that cannot be read has no fallback to give, so the result is zero.
    EXPECT_EQ(in.Number("mass"), 0.0f);
    EXPECT_EQ(in.Number("drag", 0.3f), 0.3f);
    // Sound fields are still read after an error; the reader does not switch to fallbacks for
    // everything.
    EXPECT_EQ(in.Int("laps"), 4);
    ASSERT_FALSE(reader.ok());
    EXPECT_EQ(reader.error().line, 2);
    EXPECT_EQ(reader.error().what, "expected a number for \"mass\", found true");
    EXPECT_FALSE(reader.status().ok());
}

TEST(JsonReaderTest, LoaderFoundProblemsAreInvalidAtTheirLine)
{
    const eng::JsonDocument document = ParseOrDie("{\n\"mass\": -5}");
    eng::JsonReader reader(document);
    const eng::JsonObject in = reader.Root().AsObject();
    // Keeps the value's handle rather than just its number, because Fail takes the line from it.
    const eng::JsonValue mass = in.Get("mass");
    if (mass.AsNumber() <= 0.0f) mass.Fail("\"mass\" must be positive");
    ASSERT_FALSE(reader.ok());
    EXPECT_EQ(reader.error().kind, eng::Error::Kind::Invalid);
    EXPECT_EQ(reader.error().ToString(), "test.json:2: \"mass\" must be positive");
}

constexpr std::string_view kWithUnknown = "{\n\"mass\": 1,\n\"dragg\": 2,\n\"engine\": {},\n\"colour\": 3\n}";

TEST(JsonReaderTest, WarnsOfEachFieldNobodyAskedFor)
{
    const eng::JsonDocument document = ParseOrDie(kWithUnknown);
    eng::JsonReader reader(document);
    const eng::JsonObject in = reader.Root().AsObject();
    in.Number("mass");
    // Asking whether a field exists marks it as known, just as reading it does, so "engine" causes
    // no warning. Asking for the absent "nitro" adds none either.
    EXPECT_TRUE(in.Has("engine"));
    EXPECT_FALSE(in.Has("nitro"));

    // Has to exist before the call below, so that the warnings are captured as they are logged.
    eng::log::Capture log;
    in.WarnUnknownFields();
    // Unknown fields are only warned about here and leave the reader without an error, unlike with
    // RejectUnknownFields.
    EXPECT_TRUE(reader.ok());
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_TRUE(log.Contains(eng::log::Level::Warning, "test.json:3: unknown field \"dragg\" is ignored"));
    EXPECT_TRUE(log.Contains(eng::log::Level::Warning, "test.json:5: unknown field \"colour\" is ignored"));
}

TEST(JsonReaderTest, RejectsTheEarliestFieldNobodyAskedFor)
{
    const eng::JsonDocument document = ParseOrDie(kWithUnknown);
    eng::JsonReader reader(document);
    const eng::JsonObject in = reader.Root().AsObject();
    in.Number("mass");
    in.Object("engine");
    in.RejectUnknownFields();
    ASSERT_FALSE(reader.ok());
    EXPECT_EQ(reader.error().ToString(), "test.json:3: unknown field \"dragg\"");
}

TEST(JsonReaderTest, MembersListsEveryFieldAsKnown)
{
    const eng::JsonDocument document = ParseOrDie(kWithUnknown);
    eng::JsonReader reader(document);
    const eng::JsonObject in = reader.Root().AsObject();
    std::vector<std::string_view> names;
    // Walking the members marks each of them as known, so the rejection after the loop finds
    // nothing left over. This suits objects whose field names are data.
    for (const auto& [name, value] : in.Members()) {
        names.push_back(name);
        EXPECT_TRUE(value.IsPresent());
    }
    in.RejectUnknownFields();
    EXPECT_TRUE(reader.ok());
    // Members come in name order, not in the order of the text, where "mass" is first.
    EXPECT_EQ(names, (std::vector<std::string_view>{"colour", "dragg", "engine", "mass"}));
}

} // namespace
