#pragma once
#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

#include <array>
#include <cstdint>
#include <memory>

// Streaks rushing past the camera while the nitro burns: thin white lines on a ring round the
// view, far ahead near the middle and flying out past the edges of the screen as they come
// close. On an object under the camera; shown, they fade in quickly, and hidden they fade out
// before they stop being drawn at all.
class SpeedLines : public eng::Component {
public:
    static constexpr int kStreaks = 40;
    static constexpr float kFadeInSeconds = 0.15f;
    static constexpr float kFadeOutSeconds = 0.6f;

    /// Fades the lines in (true) or out (false).
    void Show(bool on) { wanted = on; }
    bool shown() const { return wanted; }
    /// 0 (not drawn) to 1 (fully in).
    float opacity() const { return fade; }
    const eng::Mesh* drawnMesh() const { return drawn.get(); }

protected:
    void OnCreate() override;
    void Update() override;

private:
    struct Streak {
        float angle = 0.0f;    // round the view, radians
        float ring = 1.0f;     // how far out, in screen half-heights at kRingDistance
        float distance = 0.0f; // of its near end ahead of the camera, metres
        float speed = 0.0f;    // m/s towards the camera
    };

    void Respawn(Streak& streak, float distance);
    void Remake(float tanHalfFov, float aspect);
    float NextUnit();

    std::array<Streak, kStreaks> streaks{};
    std::shared_ptr<eng::Mesh> drawn;
    float fade = 0.0f;
    bool wanted = false;
    std::uint32_t noise = 0x2545F491u;   // its own random stream: the lines never touch the game's
};
