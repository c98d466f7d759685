// The speed lines of the nitro: they come up while the nitro burns, in every view, round the
// edge of the screen rather than over the car, and fade out when it stops.
#include "CameraFixture.h"

#include "engine/render/MeshRenderer.h"
#include "game/race_ui/SpeedLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace camera_test {
namespace {

class SpeedLinesTest : public CameraFixture, public ::testing::WithParamInterface<DRV_Camera::CameraMode> {
protected:
    SpeedLines& Lines() const
    {
        eng::Object* holder = rig().nosParticles.Get();
        EXPECT_NE(holder, nullptr) << "the player's rig has no speed lines";
        return *holder->GetComponent<SpeedLines>();
    }

    bool Drawn() const { return Lines().GetComponent<eng::MeshRenderer>()->enabled(); }

    // Frames with the nitro button held (or not) and gas in the gauge.
    void Nitro(bool held, int frames)
    {
        for (int k = 0; k < frames; ++k) {
            car->boostInput = held ? 1.0f : 0.0f;
            car->nosimage = 1.0f;
            Frames(1);
        }
    }
};

TEST_P(SpeedLinesTest, ShowWhileTheNitroBurnsAndFadeOutAfter)
{
    car->externalController = true;   // the test holds the inputs
    car->useNOS = false;              // and the gauge
    rig().ChangeCamera(GetParam());
    Nitro(false, 30);
    EXPECT_EQ(Lines().opacity(), 0.0f);
    EXPECT_FALSE(Drawn()) << "no lines, nothing drawn";

    Nitro(true, 30);
    EXPECT_EQ(Lines().opacity(), 1.0f);
    ASSERT_TRUE(Drawn());
    // Round the edge: seen from the lens, every bright point of a streak lies outside the middle
    // of the screen, where the car and the road ahead are.
    const eng::MeshData& mesh = Lines().drawnMesh()->data();
    ASSERT_EQ(mesh.positions.size(), 5u * SpeedLines::kStreaks);
    const float tanHalf = std::tan(0.5f * lens().fieldOfView * 3.14159265f / 180.0f);
    int bright = 0;
    for (std::size_t k = 0; k < mesh.positions.size(); ++k) {
        if (mesh.colors[k].a <= 0.0f) continue;
        ++bright;
        const eng::Vec3 p = mesh.positions[k];
        ASSERT_GT(p.z, 0.0f) << "a streak behind the lens";
        EXPECT_GT(std::hypot(p.x / (p.z * tanHalf * 16.0f / 9.0f), p.y / (p.z * tanHalf)), 0.4f) << "a streak over the middle";
    }
    EXPECT_EQ(bright, 2 * SpeedLines::kStreaks);

    // Let go: they fade rather than vanish, then are not drawn at all.
    Nitro(false, 6);
    EXPECT_GT(Lines().opacity(), 0.0f);
    EXPECT_LT(Lines().opacity(), 1.0f);
    EXPECT_TRUE(Drawn());
    Nitro(false, static_cast<int>(SpeedLines::kFadeOutSeconds * 60.0f) + 2);
    EXPECT_EQ(Lines().opacity(), 0.0f);
    EXPECT_FALSE(Drawn());
}

TEST_F(CameraFixture, NoSpeedLinesOnAnEmptyGauge)
{
    car->externalController = true;
    car->useNOS = false;
    for (int k = 0; k < 30; ++k) {
        car->boostInput = 1.0f;
        car->nosimage = 0.0f;
        Frames(1);
    }
    const SpeedLines* lines = rig().nosParticles->GetComponent<SpeedLines>();
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->opacity(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Views, SpeedLinesTest, ::testing::Values(DRV_Camera::CameraMode::TPS, DRV_Camera::CameraMode::FPS),
                         [](const auto& test) { return std::string(test.param == DRV_Camera::CameraMode::TPS ? "Chase" : "Hood"); });

} // namespace
} // namespace camera_test
