/*
 * Keeps a list of particle systems matched by position to the rows of the wheel's friction table,
 * and drives them from the wheel's slip. OnCreate fills the list, either from a holder that came
 * with a copied wheel or by calling Make for each row, which tries the row's template and falls
 * back to ForGround. FixedUpdate then reads the wheel's ground index, slip and contact, moves the
 * matching effect to the footprint and switches emission. A newly made effect starts with emission
 * off and waits for the first slip.
 */
#include "game/effects/DRV_WheelParticles.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/math/Rotation.h"
#include "engine/resources/SceneFiles.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_Settings.h"

namespace {

constexpr std::string_view kHolderName = "Wheel Particles";
constexpr float kAboveContact = 0.08f;   // metres: born just above the tyre's footprint

// Soft and short-lived, a handful of particles each: several wheels of several cars share the
// quality level's particle budget.
eng::ParticleSettings TyreSmoke()
{
    eng::ParticleSettings s = eng::ParticleSettings::Preset(eng::ParticlePreset::Smoke);
    s.emissionRate = 36.0f;
    s.lifetime = 1.4f;
    s.startSpeed = 1.0f;
    s.spreadAngle = 50.0f;
    s.startSize = 0.5f;
    s.endSize = 2.8f;
    s.startColor = {0.9f, 0.9f, 0.92f, 0.55f};
    s.endColor = {0.95f, 0.95f, 0.97f, 0.0f};
    // Gravity points upwards here, so the smoke rises as it spreads.
    s.gravity = {0.0f, 0.5f, 0.0f};
    s.drag = 1.6f;
    // At 36 a second, each living 1.4 s, about 50 particles would be alive at once, so this cap
    // sets the limit in a long slide.
    s.maxParticles = 48;
    return s;
}

eng::ParticleSettings Dust(glm::vec3 colour)
{
    eng::ParticleSettings s = eng::ParticleSettings::Preset(eng::ParticlePreset::Dust);
    s.emissionRate = 26.0f;
    s.lifetime = 1.5f;
    s.startSpeed = 1.6f;
    s.spreadAngle = 45.0f;
    s.startSize = 0.4f;
    s.endSize = 2.2f;
    s.startColor = {colour, 0.55f};
    // The end colour is 12% brighter with no opacity, so the dust pales as it fades out.
    s.endColor = {colour * 1.12f, 0.0f};
    s.gravity = {0.0f, 0.15f, 0.0f};
    s.drag = 1.8f;
    s.maxParticles = 36;
    return s;
}

// Clods and blades thrown up and back, falling again.
eng::ParticleSettings TurfSpray()
{
    eng::ParticleSettings s;
    s.emissionRate = 34.0f;
    s.lifetime = 0.6f;
    s.startSpeed = 3.2f;
    s.spreadAngle = 25.0f;
    s.startSize = 0.16f;
    s.endSize = 0.38f;
    s.startColor = {0.26f, 0.34f, 0.12f, 0.9f};
    s.endColor = {0.36f, 0.32f, 0.18f, 0.0f};
    s.gravity = {0.0f, -7.0f, 0.0f};
    s.drag = 0.8f;
    s.maxParticles = 30;
    return s;
}

} // namespace

// Names are compared exactly, case included; a name that matches none of the three gets tyre
// smoke.
eng::ParticleSettings DRV_WheelParticles::ForGround(std::string_view groundMaterial)
{
    if (groundMaterial == "Grass") return TurfSpray();
    if (groundMaterial == "Gravel") return Dust({0.56f, 0.49f, 0.38f});
    if (groundMaterial == "Dirt") return Dust({0.45f, 0.33f, 0.21f});
    return TyreSmoke();
}

void DRV_WheelParticles::OnCreate()
{
    wheel = GetComponent<DRV_WheelCollider>();
    allWheelParticles.clear();
    const DRV_WheelCollider* tyre = wheel.Get();
    // Leaving here keeps the list empty, so FixedUpdate finds no effect to switch.
    if (!tyre || DRV_Settings::Of(world()).dontUseAnyParticleEffects) return;
    eng::Object* holder = object().Find(kHolderName);
    // A copy of a fitted wheel brings its effects along: use them.
    if (holder) {
        for (std::size_t k = 0; k < holder->childCount(); ++k) {
            if (auto* system = holder->child(k)->GetComponentInChildren<eng::ParticleSystem>()) allWheelParticles.emplace_back(system);
        }
        return;
    }
    holder = &world().CreateObject(kHolderName, &object());
    for (const auto& row : tyre->physicsFrictions()) {
        eng::Object* made = Make(row);
        if (!made) continue;
        made->SetParent(holder, false);
        // The effect may have been made at the wheel's world position; clearing its local pose
        // puts it at the holder's origin.
        made->transform().ResetLocalPose();
        if (auto* system = made->GetComponentInChildren<eng::ParticleSystem>()) {
            system->SetEmissionEnabled(false);
            allWheelParticles.emplace_back(system);
        }
    }
}

// A missing SceneFiles service or a template that fails to load both end in the built-in look, the
// second with a warning. The caller puts the result under the holder.
eng::Object* DRV_WheelParticles::Make(const DRV_GroundMaterials::GroundMaterialFrictions& row)
{
    if (!row.groundParticles.empty()) {
        if (eng::SceneFiles* files = world().GetSubsystem<eng::SceneFiles>()) {
            if (eng::Result<eng::Object*> made = files->Template(row.groundParticles)) {
                return &world().Instantiate(**made, transform().position(), eng::Identity, nullptr);
            } else {
                eng::log::Warning("Tyre effect \"{}\" could not be made ({}); using the game's own", row.groundParticles,
                                  made.error().ToString());
            }
        }
    }
    // Made asleep, so that it does not start the moment it exists.
    eng::Object& effect = world().CreateObject(row.groundMaterialName.empty() ? "Tyre Effect" : row.groundMaterialName);
    effect.SetActive(false);
    auto& system = effect.AddComponent<eng::ParticleSystem>();
    system.settings = ForGround(row.groundMaterialName);
    // Play is left to FixedUpdate, which calls it when the wheel first slips on this ground.
    system.playOnAwake = false;
    effect.SetActive(true);
    return &effect;
}

void DRV_WheelParticles::FixedUpdate()
{
    const DRV_WheelCollider* tyre = wheel.Get();
    if (!tyre) return;
    const auto& rows = tyre->physicsFrictions();
    // A negative ground index counts as row 0.
    const std::size_t ground = static_cast<std::size_t>(std::max(tyre->groundIndex, 0));
    // An index past the table's end borrows the first row's limit, so the table must hold at least
    // one row.
    const float limit = (ground < rows.size() ? rows[ground] : rows.front()).slip;
    // The comparison is strict: with a limit of 0.25, a slip of 0.25 stays off and 0.26 turns the
    // effect on.
    const bool slipping = tyre->totalSlip > limit;
    DRV_WheelCollider::GroundHit hit;
    // The contact is looked up only while slipping. A slipping wheel without a contact still
    // emits, from the effect's last pose.
    const bool touching = slipping && tyre->GetGroundHit(hit);
    const DRV_CarControllerV3* car = tyre->carController();
    for (std::size_t i = 0; i < allWheelParticles.size(); ++i) {
        eng::ParticleSystem* system = allWheelParticles[i].Get();
        if (!system) continue;
        const bool on = slipping && i == ground;
        if (on) {
            // From the tyre's footprint, blown back along the car and up.
            if (touching) {
                const eng::Vec3 back = car ? -car->transform().forward() : -transform().forward();
                // On flat ground the sum is one part back to half a part up, so the spray leaves
                // about 27 degrees above the ground.
                system->transform().SetPositionAndRotation(hit.point + hit.normal * kAboveContact,
                                                           eng::LookRotation(eng::Normalize(back + hit.normal * 0.5f)));
            }
            if (!system->isPlaying()) system->Play();
        }
        if (system->emissionEnabled() != on) system->SetEmissionEnabled(on);
    }
}
