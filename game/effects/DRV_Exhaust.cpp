#include "game/effects/DRV_Exhaust.h"

#include "engine/core/World.h"
#include "engine/math/MathUtil.h"
#include "game/vehicle/DRV_CarControllerV3.h"

namespace {

constexpr std::string_view kSmokeName = "Exhaust Smoke";
constexpr std::string_view kFlameName = "Exhaust Flame";

// A light, quickly thinning exhaust haze rather than the preset's thick tyre smoke.
eng::ParticleSettings ExhaustSmoke()
{
    eng::ParticleSettings s = eng::ParticleSettings::Preset(eng::ParticlePreset::Smoke);
    s.lifetime = 0.9f;
    s.startSpeed = 1.6f;
    s.spreadAngle = 14.0f;
    s.startSize = 0.10f;
    s.endSize = 0.85f;
    s.startColor = {0.50f, 0.50f, 0.52f, 0.30f};
    s.endColor = {0.75f, 0.75f, 0.78f, 0.0f};
    s.gravity = {0.0f, 0.35f, 0.0f};
    s.drag = 2.0f;
    s.maxParticles = 48;
    return s;
}

// A short tapering jet at the pipe: many small, brief flames, so that at speed they make a streak
// behind the pipe rather than a trail of separate balls.
eng::ParticleSettings NitroFlame()
{
    eng::ParticleSettings s = eng::ParticleSettings::Preset(eng::ParticlePreset::NitroFlame);
    s.emissionRate = 240.0f;
    s.lifetime = 0.07f;
    s.startSpeed = 5.0f;
    s.startSize = 0.26f;
    s.endSize = 0.06f;
    s.startColor = {0.45f, 0.62f, 1.0f, 0.85f};
    s.endColor = {1.0f, 0.45f, 0.08f, 0.0f};
    s.maxParticles = 30;
    return s;
}

eng::ParticleSystem& System(eng::Object& pipe, std::string_view name, const eng::ParticleSettings& settings)
{
    eng::Object& holder = pipe.world().CreateObject(name, &pipe);
    holder.SetActive(false);
    auto& system = holder.AddComponent<eng::ParticleSystem>();
    system.settings = settings;
    system.playOnAwake = false;
    system.SetEmissionEnabled(false);
    holder.SetActive(true);
    return system;
}

// Emits while `on`; a system left idle stops playing once its last particle is gone, and so
// takes no share of the particle budget.
void Emit(eng::ParticleSystem& system, bool on)
{
    if (on && !system.isPlaying()) system.Play();
    system.SetEmissionEnabled(on);
}

} // namespace

DRV_Exhaust& DRV_Exhaust::Fit(eng::Object& pipe)
{
    if (!pipe.Find(kSmokeName)) System(pipe, kSmokeName, ExhaustSmoke());
    if (!pipe.Find(kFlameName)) System(pipe, kFlameName, NitroFlame());
    auto* exhaust = pipe.GetComponent<DRV_Exhaust>();
    return exhaust ? *exhaust : pipe.AddComponent<DRV_Exhaust>();
}

void DRV_Exhaust::OnCreate()
{
    vehicle = object().GetComponentInParent<DRV_CarControllerV3>();
    const auto find = [this](std::string_view name) {
        eng::Object* holder = object().Find(name);
        return eng::Handle<eng::ParticleSystem>(holder ? holder->GetComponent<eng::ParticleSystem>() : nullptr);
    };
    smoke = find(kSmokeName);
    flame = find(kFlameName);
}

void DRV_Exhaust::Update()
{
    const DRV_CarControllerV3* car = vehicle.Get();
    if (!car) return;
    if (eng::ParticleSystem* haze = smoke.Get()) {
        const float revs = car->maxEngineRPM > 0.0f ? eng::Clamp01(car->engineRPM / car->maxEngineRPM) : 0.0f;
        const float load = eng::Clamp01(car->gasInput) * (0.4f + 0.6f * revs);
        haze->settings.emissionRate = eng::Lerp(idleSmokeRate, fullSmokeRate, load);
        Emit(*haze, car->engineRunning);
    }
    // The nitro burns while the boost is held with gas left in the gauge.
    if (eng::ParticleSystem* fire = flame.Get()) {
        Emit(*fire, car->useExhaustFlame && car->useNOS && car->engineRunning && car->boostInput > 0.9f && car->nosimage > 0.0f);
    }
}
