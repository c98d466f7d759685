// The race screen as a player sees it, drawn through Mesa on a 16:9 and a 19.5:9 portrait screen:
// the knock-out dialog with its title in the warning red, the results with the player's place in
// the accent colour and the player's row in green. RACER_HUD_SHOTS=DIR keeps the pictures.
#include "OffscreenDrawing.h"

#include "engine/core/Image.h"
#include "engine/input/Input.h"
#include "engine/platform/SimulationServices.h"
#include "engine/platform/Window.h"
#include "engine/render/ImageFile.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ResourceCache.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/StoreService.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiStyle.h"
#include "game/common/PlayerData.h"
#include "game/common/SceneNames.h"
#include "game/common/StoredKeys.h"
#include "game/looks/SceneLooks.h"
#include "game/race/RaceManager.h"
#include "game/race/Statistics.h"
#include "game/race_ui/RaceUI.h"
#include "game/scenes/GameComponents.h"
#include "game/scenes/RacerTemplates.h"

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// Simulated time per step, independent of how long a step really takes.
constexpr float kFrame = 1.0f / 60.0f;

const eng::Resources& Assets()
{
    // Built on first use and kept until the program ends, so it outlives each world that is given
    // its address.
    static const eng::Resources resources(RACER_ASSETS_DIR);
    return resources;
}

// The name ends up in both the test's name and the picture's file name, so it may hold only
// letters, digits and underscores.
struct Screen {
    const char* name;
    glm::ivec2 size;
};

// Gives each test its own window, settings and world, with a one-lap circuit race already loaded.
// Tests step the race undrawn to the moment they want, then call Draw once and count colours in
// the picture.
class RaceScreenPictureTest : public ::testing::TestWithParam<Screen> {
protected:
    static void SetUpTestSuite() { RegisterGameComponents(); }

    void SetUp() override
    {
        const glm::ivec2 size = GetParam().size;
        window = looks_test::OpenOffscreenWindow(size, "race screen pictures");
        ASSERT_NE(window, nullptr);
        // The race is set up through the store, which has to be filled before the scene loads.
        store->SetString(keys::RaceType, "Circuit");
        store->SetInt(keys::Laps, 1);
        store->SetInt(keys::Opponents, 3);
        store->SetInt(keys::SelectedVehicle, 0);
        PlayerData::LoadCurrency(*store);

        world = std::make_unique<eng::World>(3);
        renderer = looks_test::AddDrawingRenderer(*world, *window, 0);
        ASSERT_NE(renderer, nullptr);
        renderer->DrawFrom(1.0e9);   // nothing is drawn until the moment a test looks at
        world->AddSubsystem<eng::Input>(*world).SetScreenSize(size.x, size.y);
        world->AddSubsystem<eng::Ui>(*world);
        world->AddSubsystem<eng::ResourceCache>(&Assets());
        world->AddSubsystem<eng::StoreService>(*store);
        eng::AddSimulationServices(*world);
        world->AddSubsystem<eng::SceneFiles>(*world, Assets());
        SceneLooks::AddTrackScenes(*world, Assets());
        ASSERT_TRUE(world->LoadSceneNow("Coastway").ok());
        world->Step(1, kFrame);
        // No test sends driving input, so the player's car needs a computer driver to finish the
        // race.
        ASSERT_TRUE(HandPlayerToComputer(*world));
    }

    void TearDown() override
    {
        // The renderer was given a raw pointer to the window, so the world goes first.
        world.reset();
        window.reset();
    }

    // Tests the condition before each step and once more at the end, so one met by the very last
    // step still counts. A limit of 20 s allows about 1200 steps.
    template <typename F>
    bool StepUntil(F done, float seconds)
    {
        for (int k = 0; k < static_cast<int>(seconds / kFrame) && !done(); ++k) world->Step(1, kFrame);
        return done();
    }

    Statistics& Player() const { return *world->FindWithTag(tags::Player)->GetComponent<Statistics>(); }

    eng::Image Draw(const char* what)
    {
        // Drawing is switched on from the current time; the two steps that follow produce the
        // frames to capture, so the picture is slightly later than the state the caller saw.
        renderer->DrawFrom(world->time().time());
        world->Step(2, kFrame);
        eng::Image shot;
        EXPECT_TRUE(renderer->Capture(shot));
        if (const char* dir = std::getenv("RACER_HUD_SHOTS")) {
            // For example knockout_16x9.png; without the variable no file is written.
            const auto path = std::filesystem::path(dir) / fmt::format("{}_{}.png", what, GetParam().name);
            EXPECT_TRUE(eng::WritePng(shot, path).ok()) << path;
        }
        return shot;
    }

    // How many pixels inside a widget's rectangle are within `tolerance` of `colour`.
    static int CountColour(const eng::Image& shot, const eng::Component& widget, glm::vec4 colour, float tolerance = 0.12f)
    {
        const auto corners = widget.GetComponent<eng::RectTransform>()->ScreenCorners();
        // The box is grown from all four corners, so their order does not matter.
        glm::vec2 lo = corners[0], hi = corners[0];
        for (const glm::vec2& c : corners) {
            lo = glm::min(lo, c);
            hi = glm::max(hi, c);
        }
        int count = 0;
        // Clamping to the picture keeps the pixel reads in range; a widget wholly off screen
        // counts 0.
        for (int y = std::max(0, static_cast<int>(lo.y)); y < std::min(shot.height, static_cast<int>(hi.y)); ++y) {
            for (int x = std::max(0, static_cast<int>(lo.x)); x < std::min(shot.width, static_cast<int>(hi.x)); ++x) {
                // Screen corners measure y upwards from the bottom while image rows run down from
                // the top: in a picture 540 high, y = 0 reads row 539.
                const std::uint8_t* p = shot.pixel(x, shot.height - 1 - y);
                const glm::vec3 c = glm::vec3(p[0], p[1], p[2]) / 255.0f;
                // Each of red, green and blue must be close by itself; alpha is ignored. At 0.12 a
                // channel may be 30 levels of 255 off (0.118) but not 31 (0.122).
                if (glm::all(glm::lessThan(glm::abs(c - glm::vec3(colour)), glm::vec3(tolerance)))) ++count;
            }
        }
        return count;
    }

    // Declared before the world, which refers to it, so that it is destroyed after it.
    std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
    std::unique_ptr<eng::Window> window;
    std::unique_ptr<eng::World> world;
    // Owned by the world and dangling once that is reset.
    eng::Renderer* renderer = nullptr;
};

TEST_P(RaceScreenPictureTest, KnockOutShowsTheDialogWithItsTitleInRed)
{
    ASSERT_TRUE(StepUntil([] { return RaceManager::instance->raceStarted; }, 20.0f));
    // One second of racing passes between the start and the knock-out.
    world->Step(60, kFrame);
    RaceManager::instance->KnockoutRacer(&Player());
    const eng::Image shot = Draw("knockout");
    const RaceUI& ui = *RaceUI::instance;
    EXPECT_GT(CountColour(shot, *ui.failTitle, eng::ui_style::kWarning), 20) << "the title in the warning red";
    EXPECT_GT(CountColour(shot, *ui.failReason, eng::ui_style::kText, 0.2f), 10) << "the reason in white";
}

TEST_P(RaceScreenPictureTest, ResultsShowThePlaceInTheAccentColourAndThePlayerInGreen)
{
    // The limit is simulated time: up to about 30000 steps, none of them drawn.
    ASSERT_TRUE(StepUntil([] { return RaceManager::instance->_raceState == RaceState::Complete; }, 500.0f));
    const eng::Image shot = Draw("results");
    const RaceUI& ui = *RaceUI::instance;
    EXPECT_GT(CountColour(shot, *ui.position, eng::ui_style::kAccent), 20) << "the place in the accent colour";
    const int place = Player().rank;
    // Places count from 1 and rows from 0. A place of 0 would wrap round to a huge index below, so
    // the test stops here first.
    ASSERT_GE(place, 1);
    const RacerInfoUI& row = ui.raceResults[static_cast<std::size_t>(place - 1)];
    EXPECT_GT(CountColour(shot, *row.name, eng::ui_style::kPositive), 5) << "the player's row in green";
    // Any row but the player's will do: the second when the player won, otherwise the first.
    const RacerInfoUI& other = ui.raceResults[place == 1 ? 1u : 0u];
    // The tolerance is tighter here, about 20 levels, because a single matching pixel fails the
    // check.
    EXPECT_EQ(CountColour(shot, *other.name, eng::ui_style::kPositive, 0.08f), 0) << "another racer's row is not green";
}

// Both tests run on both screens, making four races in all.
INSTANTIATE_TEST_SUITE_P(Screens, RaceScreenPictureTest,
                         ::testing::Values(Screen{"16x9", {960, 540}}, Screen{"portrait19x9", {540, 1170}}),
                         [](const ::testing::TestParamInfo<Screen>& p) { return std::string(p.param.name); });

} // namespace
