/*
 * Swings a camera out along an arc and back. Each late update advances a clock, turns it into a
 * fraction from 0 to 1 and places the camera afresh from the position recorded at Start, so no
 * error builds up between frames.
 */
#include "game/race_ui/GridCameraSweep.h"

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Rotation.h"
#include "engine/render/Camera.h"

#include <cmath>
#include <numbers>

void GridCameraSweep::Start() { from = transform().position(); }

float GridCameraSweep::progress() const
{
    // Guards the division below. With a period of 20, a clock of 5 gives 0.5, 10 gives 1 and 15
    // gives 0.5 again.
    if (period <= 0.0f) return 0.0f;
    // Half a cosine each way: at rest at both ends, fastest in between.
    return 0.5f * (1.0f - std::cos(2.0f * std::numbers::pi_v<float> * clock / period));
}

void GridCameraSweep::LateUpdate()
{
    const auto* camera = GetComponent<eng::Camera>();
    if (!camera || !camera->isActiveAndEnabled()) return;
    clock = std::fmod(clock + world().time().deltaTime(), period > 0.0f ? period : 1.0f);
    const float along = progress();
    const eng::Vec3 offset = eng::AngleAxis(swing * along, eng::Up) * (from - focus);
    transform().SetPosition(focus + offset + eng::Up * (rise * along));
    transform().LookAt(focus);
}

void GridCameraSweep::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "focus", focus);
    eng::Field(v, "swing", swing);
    eng::Field(v, "rise", rise);
    eng::Field(v, "period", period);
}
