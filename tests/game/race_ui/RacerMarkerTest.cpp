/*
 * Checks the markers that hang over other cars: the name label, which turns to the camera and
 * shows under certain conditions, and the pointer, which keeps level at a fixed height. The
 * fixture builds a small race by hand, and its first frame lets the camera manager give the race
 * the marker templates. A test then makes a marker from a template, tells it which car to follow,
 * moves that car and steps the world before reading the marker. Rank and race state are set
 * directly, so no race logic has to run.
 */
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/math/Rotation.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/Ui.h"
#include "game/race/RaceManager.h"
#include "game/race/Statistics.h"
#include "game/race_ui/CameraManager.h"
#include "game/race_ui/RacerName.h"
#include "game/race_ui/RacerPointer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using eng::Vec3;

// A race that is shown, reduced to what the labels read: the race state, the player (third, at
// the origin, facing +z) and one opponent; the switchboard's cameras and marker templates.
class RacerMarkerFixture : public ::testing::Test {
protected:
    RacerMarkerFixture()
    {
        world.AddSubsystem<eng::Input>(world);
        world.AddSubsystem<eng::Ui>(world);
        // The camera manager and the race manager must both exist before the step below, which is
        // when the templates pass from one to the other.
        cameras = &world.CreateObject("CameraManager").AddComponent<CameraManager>();
        race = &world.CreateObject("RaceManager").AddComponent<RaceManager>();
        player = &world.CreateObject("Player car");
        player->SetTag("Player");
        player->AddComponent<Statistics>().rank = 3;
        opponent = &world.CreateObject("Opponent car");
        opponent->AddComponent<Statistics>().racerDetails.racerName = "Nadia";
        world.Step(1);   // the switchboard builds its cameras and hands the race its templates
    }

    // Makes a new label from the race's template and sets it on the opponent. The RacerName may
    // sit on a child of the template, so it is searched for below the root. The label belongs to
    // the world and still needs a step before its state means anything.
    RacerName& Label()
    {
        EXPECT_TRUE(race->racerName);
        auto* label = world.Instantiate(*race->racerName.Get()).GetComponentInChildren<RacerName>();
        label->Follow(*opponent);
        return *label;
    }
    static bool Shown(const RacerName& label)
    {
        // A label with no children leaves all true and any false, so the check below fails instead
        // of counting it as shown. A label with some lines on and some off fails in the same way.
        bool all = true, any = false;
        for (std::size_t k = 0; k < label.object().childCount(); ++k) {
            const bool active = label.object().child(k)->activeSelf();
            all = all && active;
            any = any || active;
        }
        EXPECT_EQ(all, any) << "the lines show together";
        return all;
    }

    eng::World world{11};
    CameraManager* cameras = nullptr;
    RaceManager* race = nullptr;
    eng::Object* player = nullptr;
    eng::Object* opponent = nullptr;
};

struct LabelCase {
    std::string name;
    RacerName::DisplayMode mode;
    Vec3 opponentAt;   // the opponent car's position; the player is at the origin facing +z
    int opponentRank;  // the player is third
    RaceState state;
    bool shown;
    std::string distance;   // the distance line when shown
};

class RacerLabelTest : public RacerMarkerFixture, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(RacerLabelTest, ShowsOnlyTheRacerJustAheadInFrontAndNearWhileRacing)
{
    const LabelCase& c = GetParam();
    // Position, rank and state are all in place before the label is made, so the frames that
    // follow see the finished case.
    opponent->transform().SetPosition(c.opponentAt);
    opponent->GetComponent<Statistics>()->rank = c.opponentRank;
    race->_raceState = c.state;
    RacerName& label = Label();
    label.displayMode = c.mode;
    world.Step(2);

    EXPECT_EQ(Shown(label), c.shown);
    // The texts of a hidden label are not checked, which is why those cases carry no distance.
    if (!c.shown) return;
    EXPECT_EQ(label.racerPosition.Get()->text, std::to_string(c.opponentRank));
    EXPECT_EQ(label.racerName.Get()->text, "Nadia");
    EXPECT_EQ(label.racerDistance.Get()->text, c.distance);
    const eng::Camera* view = cameras->ActiveCamera();
    ASSERT_NE(view, nullptr);
    // The dot product of two unit vectors is the cosine of the angle between them, so 0.9999
    // allows a little under one degree.
    EXPECT_GT(eng::Dot(label.transform().forward(), view->transform().forward()), 0.9999f) << "the label faces the camera";
    EXPECT_GT(eng::Dot(label.transform().up(), view->transform().up()), 0.9999f) << "upright on the screen";
}

// The cases change one condition at a time around a label that shows. The limit on distance lies
// between 28.5, which shows, and 31, which does not. A car at (2, 0, 10) is about 10.2 away and
// reads "10M", while 28.5 reads "29M", so the distance is neither always rounded up nor simply cut
// off. AlwaysDisplay lifts the condition on rank, as the racer in first place shows, but not the
// one on distance.
INSTANTIATE_TEST_SUITE_P(
    Labels, RacerLabelTest,
    ::testing::Values(
        LabelCase{"JustAheadInFront", RacerName::DisplayMode::OnlyRankAhead, {2, 0, 10}, 2, RaceState::Racing, true, "10M"},
        LabelCase{"JustInsideItsDistance", RacerName::DisplayMode::OnlyRankAhead, {0, 0, 28.5f}, 2, RaceState::Racing, true, "29M"},
        LabelCase{"BeyondItsDistance", RacerName::DisplayMode::OnlyRankAhead, {0, 0, 31}, 2, RaceState::Racing, false, ""},
        LabelCase{"TwoPlacesAhead", RacerName::DisplayMode::OnlyRankAhead, {0, 0, 10}, 1, RaceState::Racing, false, ""},
        LabelCase{"AheadInTheStandingsButBehindTheCar", RacerName::DisplayMode::OnlyRankAhead, {0, 0, -10}, 2, RaceState::Racing, false, ""},
        LabelCase{"OutsideTheRace", RacerName::DisplayMode::OnlyRankAhead, {0, 0, 10}, 2, RaceState::Complete, false, ""},
        LabelCase{"AlwaysDisplayedWhateverThePlace", RacerName::DisplayMode::AlwaysDisplay, {0, 0, 10}, 1, RaceState::Racing, true, "10M"},
        LabelCase{"AlwaysDisplayedStillHidesFarAway", RacerName::DisplayMode::AlwaysDisplay, {0, 0, 40}, 1, RaceState::Racing, false, ""}),
    [](const auto& test) { return test.param.name; });

TEST_F(RacerMarkerFixture, ALabelHangsAboveItsRacerAndFollowsIt)
{
    race->_raceState = RaceState::Racing;
    opponent->GetComponent<Statistics>()->rank = 2;
    opponent->transform().SetPosition({0, 0, 12});
    RacerName& label = Label();
    world.Step(1);
    // The car stands at (0, 0, 12), so the label sits 1.5 above it and 0.5 further along z. The
    // same offset gives (3, 1.5, 20.5) after the move to (3, 0, 20).
    EXPECT_LT(eng::Distance(label.transform().position(), Vec3(0, 1.5f, 12.5f)), 1e-4f);
    opponent->transform().SetPosition({3, 0, 20});
    world.Step(1);
    EXPECT_LT(eng::Distance(label.transform().position(), Vec3(3, 1.5f, 20.5f)), 1e-4f);
    EXPECT_TRUE(Shown(label));
}

TEST_F(RacerMarkerFixture, APointerKeepsItsHeightOverHillsAndTurnsOnlyWithTheHeading)
{
    auto* pointer = world.Instantiate(*race->opponentPointer.Get()).GetComponentInChildren<RacerPointer>();
    ASSERT_NE(pointer, nullptr);
    opponent->transform().SetPosition({5, 2, 5});
    pointer->Follow(*opponent);
    world.Step(1);
    // The car is at height 2, so the marker's height of 27 is 25 above it.
    EXPECT_FLOAT_EQ(pointer->wantedHeight, 27.0f);

    // Up a hill, climbing and leaning: the marker stays level at its height, over the car.
    opponent->transform().SetPositionAndRotation({40, 11, 60}, eng::Euler(-12.0f, 70.0f, 8.0f));
    world.Step(1);
    const Vec3 at = pointer->transform().position();
    EXPECT_NEAR(at.x, 40.0f, 1e-4f);
    // The car has climbed from 2 to 11, but the marker stays at 27. Had it kept its distance from
    // the car, it would be at 36.
    EXPECT_NEAR(at.y, 27.0f, 1e-4f);
    EXPECT_NEAR(at.z, 60.0f, 1e-4f);
    EXPECT_GT(eng::Dot(pointer->transform().up(), eng::Up), 0.9999f) << "no tilt, no roll";
    // Of the car's three angles, the 70 degrees of heading are the one the marker takes over; the
    // pitch of -12 and the roll of 8 are left out.
    EXPECT_NEAR(pointer->transform().eulerAngles().y, 70.0f, 0.01f);
}

} // namespace
