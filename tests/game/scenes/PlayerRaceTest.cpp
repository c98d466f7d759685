// A whole race as the player has it, headless: the track scene in a world that shows the race
// (input and UI services), a scripted player who taps the on-screen buttons where they are laid
// out and drives with the on-screen pedals and arrows, through the input path a --script takes.
// It races a Circuit to the results, restarts, races again and leaves for the menu; what the
// player sees and keeps is checked on the way.
#include "engine/audio/Audio.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputTimeline.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/ScriptFrameSource.h"
#include "engine/platform/SimulationServices.h"
#include "engine/resources/ResourceCache.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/StoreService.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Ui.h"
#include "game/ai/DRV_AIWaypointsContainer.h"
#include "game/common/PlayerData.h"
#include "game/common/SceneNames.h"
#include "game/common/StoredKeys.h"
#include "game/race/RaceManager.h"
#include "game/race/Statistics.h"
#include "game/race_ui/CameraManager.h"
#include "game/race_ui/RaceUI.h"
#include "game/scenes/GameComponents.h"
#include "game/scenes/HeadlessRace.h"
#include "game/scenes/PauseOnFocusLoss.h"
#include "game/scenes/TrackBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr glm::ivec2 kScreen{1280, 720};
constexpr int kGasFinger = 1, kSteerFinger = 2, kTapFinger = 5;

const eng::Resources& Assets()
{
    static const eng::Resources resources(RACER_ASSETS_DIR);
    return resources;
}

eng::InputEvent Finger(eng::InputEvent::Type type, int finger, glm::vec2 at)
{
    eng::InputEvent e;
    e.type = type;
    e.index = finger;
    e.position = at;
    return e;
}

class PlayerRaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterGameComponents();
        HeadlessRaceSetup setup;
        setup.track = "Ridgeback";
        setup.laps = 1;
        setup.opponents = 1;
        setup.difficulty = AiDifficulty::Easy;
        PlayerData::LoadCurrency(*store);
        WriteRaceSetup(*store, setup);
        currencyAtStart = store->GetInt(keys::Currency);

        world.AddSubsystem<eng::ResourceCache>(&Assets());
        world.AddSubsystem<eng::StoreService>(*store);
        eng::AddSimulationServices(world);
        world.GetSubsystem<eng::Audio>()->SetAssetsDir(Assets().AssetsDir());
        input = &world.AddSubsystem<eng::Input>(world);
        input->SetScreenSize(kScreen.x, kScreen.y);
        world.AddSubsystem<eng::Ui>(world);
        world.AddSubsystem<eng::SceneFiles>(world, Assets());
        world.AddScene("Empty", nullptr);
        world.AddScene("Menu", [this](eng::World&) {
            menuReached = true;
            return eng::Status{};
        });
        AddTrackScenes(world, Assets());
        ASSERT_TRUE(world.LoadSceneNow("Ridgeback").ok());
    }

    void TearDown() override { (void)world.LoadSceneNow("Empty"); }

    // Plays these frames through the scripted input source, each 1/60 s.
    void Play(std::vector<eng::InputTimeline::Frame> frames)
    {
        eng::InputTimeline timeline;
        timeline.frames = std::move(frames);
        input->PlayScript(std::move(timeline));
        eng::ScriptFrameSource source(*input);
        eng::RunLoop(world, source);
    }
    void Wait(int frames) { Play(std::vector<eng::InputTimeline::Frame>(static_cast<std::size_t>(frames))); }

    // The middle of the active widget named `name` on the screen.
    glm::vec2 Centre(std::string_view name)
    {
        const eng::Object* object = world.Find(name);
        EXPECT_NE(object, nullptr) << name << " is not on the screen";
        const eng::RectTransform* rect = object ? object->GetComponent<eng::RectTransform>() : nullptr;
        if (!rect) return {-1.0f, -1.0f};
        glm::vec2 sum{0.0f};
        for (const glm::vec2 corner : rect->ScreenCorners()) sum += corner;
        return sum * 0.25f;
    }

    // A finger down and up on the button where the screen shows it, then a moment to see what it did.
    void Tap(std::string_view name)
    {
        const glm::vec2 at = Centre(name);
        std::vector<eng::InputTimeline::Frame> frames(12);
        frames[0].events.push_back(Finger(eng::InputEvent::Type::FingerDown, kTapFinger, at));
        frames[2].events.push_back(Finger(eng::InputEvent::Type::FingerUp, kTapFinger, at));
        Play(std::move(frames));
    }

    std::string TextOf(std::string_view name)
    {
        const eng::Object* object = world.Find(name);
        const eng::Text* text = object ? object->GetComponent<eng::Text>() : nullptr;
        return text ? text->text : "<" + std::string(name) + " not shown>";
    }

    bool Shown(std::string_view name) { return world.Find(name) != nullptr; }

    const Statistics* Player() const
    {
        for (const Statistics* record : world.FindObjectsOfType<Statistics>()) {
            if (record->object().CompareTag(tags::Player)) return record;
        }
        return nullptr;
    }

    // Drives the player's car with the on-screen controls until the results show or `seconds`
    // pass: the gas held by one finger while another holds the arrow towards the road ahead, off
    // the gas and on the brake for a sharp bend at speed, and, stuck against a wall for three
    // seconds, a tap on the button that puts the car back on the road. Returns whether the
    // results showed.
    bool DriveToTheResults(double seconds)
    {
        const glm::vec2 gas = Centre("Gas"), brake = Centre("Brake"), left = Centre("Left"), right = Centre("Right");
        int steering = 0;         // -1 left, 0 none, 1 right
        int stuck = 0;            // frames without moving
        bool onGas = false;
        bool onBrake = false;
        const auto frames = static_cast<int>(seconds / kFrame);
        for (int f = 0; f < frames; ++f) {
            if (RaceUI::instance && RaceUI::instance->raceResultsPanel.Get() && RaceUI::instance->raceResultsPanel->activeInHierarchy()) {
                Play({Release(onGas, onBrake, steering, gas, brake, left, right)});
                return true;
            }
            const Decision wanted = Decide();
            stuck = wanted.speedKmh < 3.0f && RaceManager::instance->_raceState == RaceState::Racing ? stuck + 1 : 0;
            if (stuck > 180) {
                Play({Release(onGas, onBrake, steering, gas, brake, left, right)});
                onGas = onBrake = false;
                steering = 0;
                Tap("Respawn");
                stuck = 0;
                continue;
            }
            eng::InputTimeline::Frame frame;
            const auto press = [&](bool& held, bool want, int finger, glm::vec2 at) {
                if (held == want) return;
                frame.events.push_back(Finger(want ? eng::InputEvent::Type::FingerDown : eng::InputEvent::Type::FingerUp, finger, at));
                held = want;
            };
            press(onGas, wanted.gas, kGasFinger, gas);
            press(onBrake, wanted.brake, kGasFinger + 10, brake);
            if (wanted.steer != steering) {
                if (steering != 0) frame.events.push_back(Finger(eng::InputEvent::Type::FingerUp, kSteerFinger, steering < 0 ? left : right));
                if (wanted.steer != 0) frame.events.push_back(Finger(eng::InputEvent::Type::FingerDown, kSteerFinger, wanted.steer < 0 ? left : right));
                steering = wanted.steer;
            }
            Play({frame});
        }
        return false;
    }

    struct Decision {
        bool gas = false;
        bool brake = false;
        int steer = 0;
        float speedKmh = 0.0f;
    };

    // What a driver looking 35 m up the racing line would do.
    Decision Decide() const
    {
        Decision d;
        const Statistics* player = Player();
        const auto* route = world.FindObjectOfType<DRV_AIWaypointsContainer>();
        if (!player || !route || route->waypoints.empty()) return d;
        const eng::Transform& car = player->object().transform();
        const glm::vec3 at = car.position();
        std::size_t nearest = 0;
        float best = 1e30f;
        for (std::size_t k = 0; k < route->waypoints.size(); ++k) {
            const eng::Object* waypoint = route->waypoints[k].Get();
            if (!waypoint) continue;
            const glm::vec3 offset = waypoint->transform().position() - at;
            const float distance = glm::dot(offset, offset);
            if (distance < best) best = distance, nearest = k;
        }
        const eng::Object* ahead = route->waypoints[(nearest + 2) % route->waypoints.size()].Get();
        if (!ahead) return d;
        const glm::vec3 local = glm::inverse(car.rotation()) * (ahead->transform().position() - at);
        const float angle = std::atan2(local.x, local.z);
        const eng::Rigidbody* body = player->GetComponent<eng::Rigidbody>();
        const float speedKmh = body ? glm::length(body->velocity()) * 3.6f : 0.0f;
        const bool sharp = std::abs(angle) > 0.45f && speedKmh > 70.0f;
        d.speedKmh = speedKmh;
        d.gas = !sharp;
        d.brake = sharp;
        d.steer = angle > 0.06f ? 1 : angle < -0.06f ? -1 : 0;
        return d;
    }

    eng::InputTimeline::Frame Release(bool gasHeld, bool brakeHeld, int steering, glm::vec2 gas, glm::vec2 brake, glm::vec2 left,
                                      glm::vec2 right)
    {
        eng::InputTimeline::Frame frame;
        if (gasHeld) frame.events.push_back(Finger(eng::InputEvent::Type::FingerUp, kGasFinger, gas));
        if (brakeHeld) frame.events.push_back(Finger(eng::InputEvent::Type::FingerUp, kGasFinger + 10, brake));
        if (steering != 0) frame.events.push_back(Finger(eng::InputEvent::Type::FingerUp, kSteerFinger, steering < 0 ? left : right));
        return frame;
    }

    std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
    eng::World world{1};
    eng::Input* input = nullptr;
    bool menuReached = false;
    int currencyAtStart = 0;
};

TEST_F(PlayerRaceTest, ACircuitToTheResultsRestartedRacedAgainAndLeft)
{
    int loads = 0;
    const eng::Event<eng::Scene&>::Scoped counted(world.sceneLoaded, [&](eng::Scene&) { ++loads; });
    Wait(2);

    for (int race = 1; race <= 2; ++race) {
        SCOPED_TRACE("race " + std::to_string(race));
        const int currencyBefore = store->GetInt(keys::Currency);
        Wait(30);
        // The grid: the HUD shows the player placed and on the first of one lap, the controls ready.
        EXPECT_EQ(TextOf("Lap"), "Lap 1/1");
        EXPECT_EQ(TextOf("Rank"), "Pos 1/2");
        EXPECT_TRUE(Shown("Gas") && Shown("Brake") && Shown("Left") && Shown("Right"));

        std::vector<std::string> countdown;
        for (int f = 0; f < 60 * 10 && !RaceManager::instance->raceStarted; ++f) {
            Wait(1);
            const std::string shown = TextOf("Countdown");
            if (!shown.empty() && (countdown.empty() || countdown.back() != shown)) countdown.push_back(shown);
        }
        ASSERT_TRUE(RaceManager::instance->raceStarted);
        ASSERT_GE(countdown.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(countdown.begin(), countdown.begin() + 3), (std::vector<std::string>{"3", "2", "1"}));

        if (race == 1) {
            // Under way: pause and resume by the buttons, and a pause when the game loses focus
            // that waits for the player to come back.
            ASSERT_FALSE(DriveToTheResults(8.0));
            EXPECT_EQ(TextOf("Rank"), "Pos " + std::to_string(Player()->rank) + "/2");
            // The view chases the car from above and behind, never from under the road.
            const eng::Camera* view = CameraManager::instance ? CameraManager::instance->ActiveCamera() : nullptr;
            ASSERT_NE(view, nullptr);
            const eng::Transform& car = Player()->object().transform();
            const glm::vec3 fromCar = view->object().transform().position() - car.position();
            EXPECT_GT(glm::dot(fromCar, car.up()), 1.0f);
            EXPECT_LT(glm::dot(fromCar, car.forward()), -2.0f);
            Tap("PauseButton");
            EXPECT_EQ(RaceManager::instance->_raceState, RaceState::Paused);
            EXPECT_TRUE(Shown("ResumeButton"));
            Tap("ResumeButton");
            EXPECT_EQ(RaceManager::instance->_raceState, RaceState::Racing);
            EXPECT_FALSE(Shown("ResumeButton"));
            world.SendApplicationPause(true);
            world.SendApplicationPause(false);
            Wait(2);
            EXPECT_EQ(RaceManager::instance->_raceState, RaceState::Paused);
            Tap("ResumeButton");
            EXPECT_EQ(RaceManager::instance->_raceState, RaceState::Racing);
        }

        ASSERT_TRUE(DriveToTheResults(400.0)) << "the player's car never reached the results";
        const Statistics* player = Player();
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(player->finishedRace);
        const int place = player->rank;
        ASSERT_TRUE(place == 1 || place == 2) << place;

        // The results: both racers by place, finished, the player's place and reward.
        const RaceUI& screen = *RaceUI::instance;
        std::vector<const RacerInfoUI*> rows;
        for (const RacerInfoUI& row : screen.raceResults) {
            if (row.name && row.name->object().activeInHierarchy()) rows.push_back(&row);
        }
        ASSERT_EQ(rows.size(), 2u);
        for (std::size_t k = 0; k < rows.size(); ++k) {
            EXPECT_EQ(rows[k]->position->text, std::to_string(k + 1));
            EXPECT_NE(rows[k]->totalTime->text, "Running...");
            EXPECT_NE(rows[k]->bestLapTime->text, "--:--:--");
        }
        EXPECT_EQ(rows[static_cast<std::size_t>(place - 1)]->name->text.rfind("You [", 0), 0u)
            << rows[static_cast<std::size_t>(place - 1)]->name->text;
        EXPECT_EQ(rows[static_cast<std::size_t>(place - 1)]->totalTime->text, player->totalRaceTime());
        EXPECT_EQ(TextOf("Place"), std::to_string(place));

        // The currency granted: the race's reward for the place and the results' bonus, once.
        const auto index = static_cast<std::size_t>(place - 1);
        const int granted = RaceManager::instance->raceRewards.at(index).currency + screen.rewardsByPosition.at(index).RewardValue;
        EXPECT_GT(granted, 0);
        EXPECT_EQ(TextOf("Reward"), std::to_string(screen.rewardsByPosition.at(index).RewardValue));
        EXPECT_EQ(store->GetInt(keys::Currency), currencyBefore + granted);
        Wait(180);
        EXPECT_EQ(store->GetInt(keys::Currency), currencyBefore + granted) << "the results screen grants once";
        EXPECT_TRUE(store->HasKey(keys::BestTime("Ridgeback")));
        EXPECT_EQ(store->GetInt(keys::Laps), 1);
        EXPECT_EQ(store->GetInt(keys::Opponents), 1);

        if (race == 1) {
            const int before = loads;
            Tap("RestartButton");
            for (int f = 0; f < 60 * 5 && loads == before; ++f) Wait(1);
            ASSERT_EQ(loads, before + 1) << "RESTART builds the track again";
            EXPECT_EQ(world.activeScene().name(), "Ridgeback");
            Wait(2);
            EXPECT_EQ(store->GetInt(keys::Currency), currencyBefore + granted) << "a restart grants nothing";
        }
    }

    Tap("MenuButton");
    for (int f = 0; f < 60 * 5 && !menuReached; ++f) Wait(1);
    EXPECT_TRUE(menuReached) << "MENU leaves for the menu scene";
}

// The same track where the race is not shown (the headless race): no screens, no controls, no
// focus pause, and a lost focus changes nothing.
TEST(PlayerRaceSceneTest, AWorldThatDoesNotShowTheRaceGetsNoneOfTheScreens)
{
    RegisterGameComponents();
    eng::World world(1);
    world.AddSubsystem<eng::ResourceCache>(&Assets());
    world.AddSubsystem<eng::StoreService>();
    eng::AddSimulationServices(world);
    world.AddSubsystem<eng::SceneFiles>(world, Assets());
    world.AddScene("Empty", nullptr);
    AddTrackScenes(world, Assets());
    ASSERT_TRUE(world.LoadSceneNow("Ridgeback").ok());
    world.Step(60 * 10, kFrame);
    ASSERT_TRUE(RaceManager::instance && RaceManager::instance->raceStarted);
    EXPECT_EQ(world.FindObjectOfType<PauseOnFocusLoss>(true), nullptr);
    EXPECT_TRUE(world.FindObjectsOfType<eng::RectTransform>(true).empty()) << "no widget is built";
    world.SendApplicationPause(true);
    world.Step(1, kFrame);
    EXPECT_EQ(RaceManager::instance->_raceState, RaceState::Racing);
    (void)world.LoadSceneNow("Empty");
}

} // namespace
