/*
 * Builds track descriptions as JSON text and checks what parsing makes of them, both for a good
 * sample and for a table of broken ones. The sample is a list of points, one per line, so that a
 * test can work out from a point's index which line an error must name. Each broken case changes
 * the sample or replaces its points, and goes through the full path from text to laid-out track,
 * because some faults show only once the road has a shape. The last test lays out the unchanged
 * sample and checks that it closes.
 */
#include "game/scenes/TrackBuilder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

#include <string>
#include <string_view>
#include <vector>

namespace {

const std::vector<std::string> kSurfaces{"Asphalt", "Kerb", "Grass", "Gravel", "Dirt"};
// The name in the description is expected to be this path without its folder and extension,
// "Sample".
constexpr const char* kFile = "tracks/Sample.json";

// A rounded 300 m by 300 m loop driven clockwise. Point k is written on line 3 + k; the
// race settings follow on the lines after the points.
std::vector<std::string> SamplePoints()
{
    // The first point spells out every field because there is no earlier point to carry a value
    // from. Later points give only a position and what changes.
    return {R"({"position": [0, 0], "height": 0, "width": 12, "banking": 0, "surface": "Asphalt"})",
            R"({"position": [0, 150]})",
            R"({"position": [60, 270], "height": 2})",
            R"({"position": [150, 300]})",
            R"({"position": [240, 270], "banking": 4})",
            R"({"position": [300, 150], "banking": 0, "surface": "Dirt"})",
            R"({"position": [240, 30]})",
            R"({"position": [150, 0], "surface": "Asphalt"})",
            R"({"position": [60, -40]})"};
}

// The text spans two lines, but an error in the race is expected on the first, where "race" opens.
constexpr std::string_view kRace =
    R"("race": {"laps": 3, "racers": 4, "rewards": [{"currency": 100}],
    "playerCars": ["vehicles/Hatchback"], "opponentCars": ["vehicles/Van"]})";

std::string Describe(const std::vector<std::string>& points, std::string_view race = kRace, std::string_view scenery = "")
{
    std::string text = "{\n  \"points\": [\n";
    for (std::size_t k = 0; k < points.size(); ++k) text += "    " + points[k] + (k + 1 < points.size() ? ",\n" : "\n");
    text += "  ],\n  ";
    if (!scenery.empty()) text += std::string(scenery) + ",\n  ";
    text += std::string(race) + "\n}\n";
    return text;
}

// Also used one past the last point: PointLine(9) is 12, the line of the closing bracket, so
// PointLine(9) + 1 is the line after it.
constexpr int PointLine(int k) { return 3 + k; }

TEST(TrackDescriptionTest, LaterPointsCarryTheValuesTheyLeaveOut)
{
    const eng::Result<TrackDescription> track = TrackDescription::Parse(Describe(SamplePoints()), kFile, kSurfaces);
    ASSERT_TRUE(track.ok()) << track.error().ToString();

    EXPECT_EQ(track->name, "Sample");
    ASSERT_EQ(track->points.size(), 9u);
    // Point 1 gives only its position, so its width of 12 and its surface must come from point 0.
    const TrackPoint& second = track->points[1];
    EXPECT_EQ(second.width, 12.0f);
    EXPECT_EQ(second.surface, "Asphalt");
    EXPECT_EQ(track->points[3].height, 2.0f) << "carried from the point before";
    EXPECT_EQ(track->points[5].surface, "Dirt");
    EXPECT_EQ(track->points[6].surface, "Dirt");
    EXPECT_EQ(track->points[7].surface, "Asphalt");
    EXPECT_EQ(track->points[4].banking, 4.0f);
    EXPECT_EQ(track->points[5].banking, 0.0f);
    EXPECT_EQ(track->points[2].line, PointLine(2));
    EXPECT_EQ(second.runoffLeft.surface, track->scenery.runoffLeft.surface) << "the scenery's run-off until a point changes it";
    EXPECT_EQ(track->race.playerCars, (std::vector<std::string>{"vehicles/Hatchback"}));
    ASSERT_EQ(track->race.rewards.size(), 1u);
    EXPECT_EQ(track->race.rewards[0].currency, 100);
}

struct BadCase {
    std::string label;
    std::string text;
    // Zero stands for a shape problem, where any line from the first point to the last is
    // accepted.
    int line;                 // where the error must point
    // A view is enough here because the cases pass string literals, which live as long as the
    // program.
    std::string_view words;   // what the message must say
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadCase. It makes a failure show the label.
void PrintTo(const BadCase& c, std::ostream* out) { *out << c.label; }

// Swaps one point and leaves the others on their lines. Values the new point sets are also carried
// into the points after it, until one of them sets its own.
std::vector<std::string> With(int k, std::string point)
{
    std::vector<std::string> points = SamplePoints();
    points[static_cast<std::size_t>(k)] = std::move(point);
    return points;
}

std::vector<BadCase> BadCases()
{
    std::vector<std::string> three = SamplePoints();
    three.resize(3);
    std::vector<std::string> noWidth = SamplePoints();
    noWidth[0] = R"({"position": [0, 0], "height": 0, "banking": 0, "surface": "Asphalt"})";
    // The loop's last stretch cuts straight back across the first half of the lap.
    std::vector<std::string> crossing = SamplePoints();
    // The road now runs from (240, 30) to (-80, 220) and meets the stretch between points 1 and 2
    // near (9, 167).
    crossing[7] = R"({"position": [-80, 220]})";
    crossing[8] = R"({"position": [-150, 100]})";
    std::vector<std::string> tooWide = SamplePoints();
    tooWide[0] = R"({"position": [0, 0], "height": 0, "width": 12, "banking": 0, "surface": "Asphalt"})";
    // A road 40 m wide has to turn between points only about 10 and 19 m apart, less than its half
    // width of 20 m.
    tooWide[2] = R"({"position": [1, 160], "width": 40})";
    tooWide[3] = R"({"position": [20, 160]})";
    const std::string scenery = R"("scenery": {"props": [{"name": "Stand", "distance": 50, "side": "right", "size": [20, 5, 400]}]})";

    // The words are fragments of the expected message, so the rest of its wording can change
    // freely. Cases about one field quote that field or the bad value, which shows that the right
    // check fired and not merely some check on the same line.
    return {
        {"too few points", Describe(three), 2, "at least 4 points"},
        {"zero width", Describe(With(3, R"({"position": [150, 300], "width": 0})")), PointLine(3), "\"width\""},
        {"unknown surface", Describe(With(5, R"({"position": [300, 150], "surface": "Ice"})")), PointLine(5), "\"Ice\""},
        {"first point without a width", Describe(noWidth), PointLine(0), "missing required field \"width\""},
        {"position of the wrong type", Describe(With(2, R"({"position": "north"})")), PointLine(2), "array of 2 numbers"},
        {"laps of the wrong type", Describe(SamplePoints(), R"("race": {"laps": "three", "racers": 4, "rewards": [{"currency": 1}],
    "playerCars": ["vehicles/Hatchback"], "opponentCars": ["vehicles/Van"]})"), PointLine(9) + 1, "an integer"},
        {"race without player cars", Describe(SamplePoints(), R"("race": {"laps": 3, "racers": 4, "rewards": [{"currency": 1}],
    "opponentCars": ["vehicles/Van"]})"), PointLine(9) + 1, "missing required field \"playerCars\""},
        {"misspelt field", Describe(With(1, R"({"position": [0, 150], "widht": 10})")), PointLine(1), "unknown field \"widht\""},
        {"banking out of range", Describe(With(4, R"({"position": [240, 270], "banking": 45})")), PointLine(4), "\"banking\""},
        {"point on top of the previous", Describe(With(1, R"({"position": [0, 0.5]})")), PointLine(1), "from the previous one"},
        {"syntax error", Describe(With(6, R"({"position": [240, 30] "height": 1})")), PointLine(6), "expected"},
        {"centre line crossing itself", Describe(crossing), 0, "runs into itself"},
        {"corner too tight for the road", Describe(tooWide), 0, "too tight"},
        {"prop on the road", Describe(SamplePoints(), kRace, scenery), PointLine(9) + 1, "would stand on the track"},
        {"lap too short", Describe({R"({"position": [0, 0], "height": 0, "width": 6, "banking": 0, "surface": "Asphalt"})",
                                    R"({"position": [0, 40]})", R"({"position": [40, 40]})", R"({"position": [40, 0]})"}),
         PointLine(0), "the lap is"},
    };
}

class MalformedTrackTest : public ::testing::TestWithParam<BadCase> {};

// Goes through Track::FromText and not just the parser, since a road that crosses itself is
// well-formed JSON and is refused only for its shape.
TEST_P(MalformedTrackTest, IsAnErrorNamingTheFileAndLine)
{
    const BadCase& c = GetParam();
    const eng::Result<Track> track = Track::FromText(c.text, kFile, kSurfaces);
    ASSERT_FALSE(track.ok()) << c.text;
    const eng::Error& error = track.error();
    EXPECT_EQ(error.file, kFile);
    // The exact line is known only when one point or field is at fault.
    if (c.line > 0) {
        EXPECT_EQ(error.line, c.line) << error.ToString();
    } else {
        // Shape problems point at the control point nearest the trouble.
        EXPECT_GE(error.line, PointLine(0)) << error.ToString();
        EXPECT_LE(error.line, PointLine(8)) << error.ToString();
    }
    EXPECT_NE(error.what.find(c.words), std::string::npos) << error.ToString();
    EXPECT_NE(error.ToString().find(kFile), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Descriptions, MalformedTrackTest, ::testing::ValuesIn(BadCases()),
                         [](const auto& test) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter's name, and names must be unique, so labels must still
                             // differ after the swap: "zero width" becomes "zero_width". The cast
                             // to unsigned char is needed because std::isalnum is undefined for
                             // negative values.
                             std::string name;
                             for (const char c : test.param.label) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(TrackDescriptionTest, TheSampleLaysOutIntoAClosedLoop)
{
    const eng::Result<Track> track = Track::FromText(Describe(SamplePoints()), kFile, kSurfaces);
    ASSERT_TRUE(track.ok()) << track.error().ToString();
    const TrackLayout& layout = track->layout;
    // Between the control polygon's perimeter and the square's.
    EXPECT_GT(layout.length, 900.0f);
    EXPECT_LT(layout.length, 1200.0f);
    // The lap has to start on the first control point itself, at the origin, so distances along
    // the lap count from there.
    const TrackSection& start = layout.sections.front();
    EXPECT_NEAR(start.centre.x, 0.0f, 1e-3f);
    EXPECT_NEAR(start.centre.z, 0.0f, 1e-3f);
    EXPECT_GT(start.forward.z, 0.8f) << "from the first point towards the second";
    // The last section may lie no more than two spacings from the first, or the loop would have a
    // gap where the lap ends.
    EXPECT_LT(eng::Distance(layout.sections.back().centre, start.centre), 2.0f * TrackLayout::kSpacing);
}

} // namespace
