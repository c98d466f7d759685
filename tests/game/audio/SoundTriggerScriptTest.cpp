// The crowds at the grandstands: seated where a stand is, cheering for the player's car only.
#include "engine/audio/Audio.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/platform/SimulationServices.h"
#include "engine/store/StoreService.h"
#include "engine/ui/Ui.h"
#include "game/audio/SoundManager.h"
#include "game/audio/SoundTriggerScript.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks that a crowd is seated at the grandstand and that it cheers when a car tagged Player
// enters its trigger volume. The fixture builds two box buildings and a sound manager that knows
// the cheering clip, then steps once; by then the crowd is in place. The driving test moves a car
// into the volume, steps the world and counts the cheering clips that are playing.
constexpr float kFrame = 1.0f / 60.0f;

class SoundTriggerScriptTest : public ::testing::Test {
protected:
    SoundTriggerScriptTest()
    {
        world.AddSubsystem<eng::StoreService>();
        eng::AddSimulationServices(world);
        audio = world.GetSubsystem<eng::Audio>();
        audio->SetAssetsDir(RACER_ASSETS_DIR);
        // The sound manager plays nothing in a world without the UI service, so the service is
        // added before the manager is created.
        world.AddSubsystem<eng::Ui>(world);
        Box("Main Grandstand", {30.0f, 5.0f, 0.0f});
        Box("Pit Building", {-30.0f, 5.0f, 0.0f});
        auto& manager = world.CreateObject("SoundManager").AddComponent<SoundManager>();
        manager.additionalGameSounds = {{"Audience Noise", "sounds/race/audience"}};
        world.Step(1, kFrame);
    }

    void Box(std::string_view name, glm::vec3 at)
    {
        eng::Object& stand = world.CreateObject(name);
        stand.transform().SetPosition(at);
        stand.AddComponent<eng::BoxCollider>().size = {12.0f, 10.0f, 60.0f};
    }

    // Gravity is off so that the car stays where it is put while the world steps.
    eng::Object& Car(std::string_view tag, glm::vec3 at)
    {
        eng::Object& car = world.CreateObject("Car");
        car.SetTag(tag);
        car.transform().SetPosition(at);
        car.AddComponent<eng::Rigidbody>().useGravity = false;
        car.AddComponent<eng::SphereCollider>().radius = 1.0f;
        return car;
    }

    int Cheers() const
    {
        int n = 0;
        // Counts sounds playing now, so a cheer shows only while its clip lasts; the test looks up
        // to 13 frames after the car is moved in.
        for (const auto& sound : audio->PlayingSounds()) n += sound.clip == "sounds/race/audience" ? 1 : 0;
        return n;
    }

    eng::World world;
    eng::Audio* audio = nullptr;
};

TEST_F(SoundTriggerScriptTest, EachGrandstandGetsOneCrowdReachingOutOverTheRoadBesideIt)
{
    const auto crowds = world.FindObjectsOfType<SoundTriggerScript>();
    ASSERT_EQ(crowds.size(), 1u) << "only the grandstand, not the pit building";
    EXPECT_EQ(crowds.front()->object().parent()->name(), "Main Grandstand");
    const auto* volume = crowds.front()->GetComponent<eng::BoxCollider>();
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(volume->isTrigger);
    // The reach is added on both sides along x, while the length along z stays that of the stand.
    EXPECT_EQ(volume->size.x, 12.0f + 2.0f * SoundTriggerScript::kReach);
    EXPECT_EQ(volume->size.z, 60.0f);
    EXPECT_EQ(SoundTriggerScript::SeatAudiences(world), 0) << "seated once";
}

struct DriverCase {
    std::string tag;
    int cheers;
};
class CrowdTest : public SoundTriggerScriptTest, public ::testing::WithParamInterface<DriverCase> {};

TEST_P(CrowdTest, TheCrowdCheersOnceWhenThePlayersCarDrivesInAndNeverForAnOpponent)
{
    eng::Object& car = Car(GetParam().tag, {0.0f, 1.0f, -100.0f});
    world.Step(2, kFrame);
    EXPECT_EQ(Cheers(), 0);
    // The stand begins at x = 24 and the car ends at x = 9, so only the crowd's reach over the
    // road can bring them together.
    car.transform().SetPosition({8.0f, 1.0f, 0.0f});   // on the road beside the stand
    world.Step(3, kFrame);
    EXPECT_EQ(Cheers(), GetParam().cheers);
    world.Step(10, kFrame);
    EXPECT_EQ(Cheers(), GetParam().cheers) << "staying inside cheers no more";
}
INSTANTIATE_TEST_SUITE_P(Drivers, CrowdTest, ::testing::Values(DriverCase{"Player", 1}, DriverCase{"Opponent", 0}));

} // namespace
