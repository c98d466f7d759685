/*
 * Throws sparks from a ready-made pool of particle systems when the vehicle hits something hard
 * enough. OnCreate fills the pool under a child object, and MakeSparkle supplies each new entry
 * from the settings' template or as a built-in burst. OnCollisionEnter drops weak hits, works out
 * a direction from the first contact and passes it to CollisionParticles, which moves idle systems
 * to the spot and plays them. No system is created at impact time, so the pool must exist before
 * the first hit.
 */
#include "game/effects/DRV_ContactSparkles.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Contacts.h"
#include "engine/resources/SceneFiles.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_Settings.h"

namespace {

constexpr std::string_view kContactParticlesName = "All Contact Particles";

// A short burst of bright sparks, big enough to read on a phone's screen.
eng::ParticleSettings Sparkle()
{
    eng::ParticleSettings s = eng::ParticleSettings::Preset(eng::ParticlePreset::Sparks);
    // 260 sparks a second for 0.15 s make 39, just within the 40 of maxParticles; a higher rate or
    // longer duration needs a higher cap too.
    s.emissionRate = 260.0f;
    s.duration = 0.15f;
    s.lifetime = 0.5f;
    s.startSpeed = 6.5f;
    s.spreadAngle = 55.0f;
    s.startSize = 0.13f;
    s.endSize = 0.03f;
    s.startColor = {1.0f, 0.92f, 0.55f, 1.0f};
    s.endColor = {1.0f, 0.35f, 0.05f, 0.0f};
    s.maxParticles = 40;
    return s;
}

} // namespace

void DRV_ContactSparkles::OnCreate()
{
    vehicle = GetComponent<DRV_CarControllerV3>();
    contactSparkeList.clear();
    const DRV_CarControllerV3* car = vehicle.Get();
    if (!car) return;
    CreatePool(car->useDamage ? 2 : 1);
}

void DRV_ContactSparkles::CreatePool(int sets)
{
    // The handle is used unchecked here and in MakeSparkle, so call this only once OnCreate has
    // found the controller.
    const DRV_CarControllerV3& car = *vehicle.Get();
    eng::Object* parent = object().Find(kContactParticlesName);
    if (!parent) parent = &world().CreateObject(kContactParticlesName, &object());
    // A copy of a vehicle brings its pool along: use it rather than growing a second one.
    for (eng::Object* child : parent->Descendants()) {
        if (auto* system = child->GetComponent<eng::ParticleSystem>()) contactSparkeList.emplace_back(system);
    }
    // Systems found above are kept as they are, whatever their number; the count and the particle
    // setting matter only when a new pool is built.
    if (!contactSparkeList.empty() || car.maximumContactSparkle < 1 || car.settings().dontUseAnyParticleEffects) return;
    for (int k = 0; k < sets * car.maximumContactSparkle; ++k) {
        eng::Object* made = MakeSparkle(*parent);
        if (!made) return;
        if (auto* system = made->GetComponentInChildren<eng::ParticleSystem>()) {
            // Emission stays off until CollisionParticles turns it on for a hit.
            system->SetEmissionEnabled(false);
            contactSparkeList.emplace_back(system);
        }
    }
}

eng::Object* DRV_ContactSparkles::MakeSparkle(eng::Object& parent)
{
    const std::string& path = vehicle->settings().contactParticles;
    if (!path.empty()) {
        if (eng::SceneFiles* files = world().GetSubsystem<eng::SceneFiles>()) {
            if (eng::Result<eng::Object*> made = files->Template(path)) {
                return &world().Instantiate(**made, transform().position(), eng::Identity, &parent);
            } else {
                // A template that fails to load is not fatal: after the warning, control falls
                // through to the built-in sparks below.
                eng::log::Warning("Contact sparkle \"{}\" could not be made ({}); using the game's own sparks", path,
                                  made.error().ToString());
            }
        }
    }
    // Made asleep, so that it does not fire the moment it exists.
    eng::Object& sparkle = world().CreateObject(kSparkleName, &parent);
    sparkle.SetActive(false);
    sparkle.transform().SetPositionAndRotation(transform().position(), eng::Identity);
    auto& system = sparkle.AddComponent<eng::ParticleSystem>();
    system.settings = Sparkle();
    system.playOnAwake = false;
    sparkle.SetActive(true);
    return &sparkle;
}

void DRV_ContactSparkles::OnCollisionEnter(const eng::Collision& collision)
{
    const DRV_CarControllerV3* car = vehicle.Get();
    if (!car || collision.contacts.empty()) return;
    if (eng::Magnitude(collision.relativeVelocity) < car->minimumCollisionForce) return;
    // Sparks are dragged along by the other surface's motion past the car, and thrown up.
    const eng::ContactPoint& first = collision.contacts.front();
    // Taking out the part along the normal leaves the sliding motion. In a head-on hit that part
    // vanishes, and the normal and up terms below aim the sparks alone.
    const eng::Vec3 along = eng::ProjectOnPlane(collision.relativeVelocity, first.normal);
    CollisionParticles(first.point, eng::Normalize(along) + first.normal * 0.3f + eng::Up * 0.5f);
}

void DRV_ContactSparkles::CollisionParticles(eng::Vec3 point, eng::Vec3 direction)
{
    eng::Vec3 away = eng::Normalize(direction);
    // The parts of a direction can cancel out to nothing, and a facing cannot be built from a zero
    // vector.
    if (away == eng::Zero) away = eng::Up;
    const eng::Quat facing = eng::LookRotation(away);
    for (const eng::Handle<eng::ParticleSystem>& handle : contactSparkeList) {
        eng::ParticleSystem* system = handle.Get();
        if (!system) continue;
        if (system->isPlaying()) break;
        system->transform().SetPositionAndRotation(point, facing);
        system->SetEmissionEnabled(true);
        system->Play();
    }
}
