#include "game/race_ui/SpeedLines.h"

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/math/Vector.h"
#include "engine/math/MathUtil.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"

#include <cmath>

namespace {

constexpr float kTwoPi = 6.28318531f;
constexpr float kRingDistance = 8.0f;    // metres ahead where a streak's ring is measured
constexpr float kNearest = 2.0f;         // a streak whose near end comes this close starts again
constexpr float kFarthest = 12.0f;
constexpr float kLength = 4.5f;          // metres along the view
constexpr float kThickness = 0.006f;     // of the distance: the same few pixels near and far
constexpr float kBrightest = 0.75f;      // alpha of a streak's middle

} // namespace

void SpeedLines::OnCreate()
{
    drawn = std::make_shared<eng::Mesh>();
    auto* renderer = GetComponent<eng::MeshRenderer>();
    if (!renderer) renderer = &object().AddComponent<eng::MeshRenderer>();
    renderer->mesh = drawn;
    auto material = std::make_shared<eng::Material>(eng::Shaders::kOverlay, glm::vec4(1.0f));
    material->doubleSided = true;
    renderer->SetSharedMaterial(std::move(material));
    renderer->castShadows = false;
    renderer->receiveShadows = false;
    renderer->SetEnabled(false);
    fade = 0.0f;
    for (Streak& streak : streaks) Respawn(streak, kNearest + (kFarthest - kNearest) * NextUnit());
}

float SpeedLines::NextUnit()
{
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    return static_cast<float>(noise >> 8) * (1.0f / 16777216.0f);
}

void SpeedLines::Respawn(Streak& streak, float distance)
{
    streak.angle = kTwoPi * NextUnit();
    streak.ring = 0.85f + 0.45f * NextUnit();
    streak.distance = distance;
    streak.speed = 45.0f + 30.0f * NextUnit();
}

void SpeedLines::Update()
{
    const float dt = world().time().deltaTime();
    fade = wanted ? std::min(1.0f, fade + dt / kFadeInSeconds) : std::max(0.0f, fade - dt / kFadeOutSeconds);
    auto* renderer = GetComponent<eng::MeshRenderer>();
    if (!renderer) return;
    if (renderer->enabled() != (fade > 0.0f)) renderer->SetEnabled(fade > 0.0f);
    if (fade <= 0.0f) return;
    for (Streak& streak : streaks) {
        streak.distance -= streak.speed * dt;
        if (streak.distance < kNearest) Respawn(streak, kFarthest - (kNearest - streak.distance));
    }
    const eng::Camera* camera = object().GetComponentInParent<eng::Camera>();
    const float fov = camera ? camera->fieldOfView : 60.0f;
    const eng::Renderer* screen = world().GetSubsystem<eng::Renderer>();
    const glm::ivec2 size = screen ? screen->screenSize() : glm::ivec2(16, 9);
    Remake(std::tan(0.5f * fov * 3.14159265f / 180.0f), static_cast<float>(size.x) / static_cast<float>(std::max(size.y, 1)));
}

void SpeedLines::Remake(float tanHalfFov, float aspect)
{
    // In the camera's own frame: x right, y up, z ahead. Each streak is a needle lying along the
    // view on the ring, thin at its far tip, widest a third of the way in from it, tapering
    // towards the camera; its widest part is the brightest. The ring is stretched across by the
    // screen's aspect, so the lines keep to the edges of a wide screen too.
    eng::MeshData& out = drawn->MutableData();
    out.positions.clear();
    out.normals.clear();
    out.uvs.clear();
    out.colors.clear();
    out.indices.clear();
    out.subMeshes.clear();
    for (const Streak& streak : streaks) {
        const eng::Vec3 outward{std::cos(streak.angle) * aspect, std::sin(streak.angle), 0.0f};
        const eng::Vec3 radial = outward * (streak.ring * tanHalfFov * kRingDistance);
        const eng::Vec3 across = eng::Normalize(eng::Vec3{-outward.y, outward.x, 0.0f});
        const float near = streak.distance;
        const float far = near + kLength;
        const float middle = near + 0.65f * kLength;
        const auto base = static_cast<std::uint32_t>(out.positions.size());
        const float widthMiddle = kThickness * middle * tanHalfFov;
        const float widthNear = 0.5f * kThickness * near * tanHalfFov;
        out.positions.insert(out.positions.end(), {radial + eng::Vec3{0, 0, far},
                                                   radial + across * widthMiddle + eng::Vec3{0, 0, middle},
                                                   radial - across * widthMiddle + eng::Vec3{0, 0, middle},
                                                   radial + across * widthNear + eng::Vec3{0, 0, near},
                                                   radial - across * widthNear + eng::Vec3{0, 0, near}});
        const float alpha = kBrightest * fade;
        out.colors.insert(out.colors.end(), {glm::vec4(1, 1, 1, 0), glm::vec4(1, 1, 1, alpha), glm::vec4(1, 1, 1, alpha),
                                             glm::vec4(1, 1, 1, 0), glm::vec4(1, 1, 1, 0)});
        for (int k = 0; k < 5; ++k) {
            out.normals.push_back(eng::Back);
            out.uvs.push_back({0.5f, 0.5f});
        }
        out.indices.insert(out.indices.end(), {base, base + 1, base + 2, base + 1, base + 3, base + 4, base + 1, base + 4, base + 2});
    }
    drawn->RecalculateBounds();
}
