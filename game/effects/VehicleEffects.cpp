/*
 * Fits a vehicle with its effect components and, where it has a drawn body, with lamps and a tail
 * pipe placed from that body's materials and bounds. Equip adds this component once per vehicle,
 * and OnCreate does the fitting. Parts already present are kept, so a vehicle copied with its
 * effects does not get a second set. FitDrawnBody needs a renderer with a mesh for the lamps and
 * the pipe.
 */
#include "game/effects/VehicleEffects.h"

#include "engine/core/World.h"
#include "engine/math/Rotation.h"
#include "engine/render/MeshRenderer.h"
#include "game/effects/DRV_Chassis.h"
#include "game/effects/DRV_ContactSparkles.h"
#include "game/effects/DRV_Damage.h"
#include "game/effects/DRV_Exhaust.h"
#include "game/effects/DRV_Light.h"
#include "game/effects/DRV_SteeringWheelModel.h"
#include "game/effects/DRV_WheelParticles.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_WheelCollider.h"

#include <algorithm>

namespace {

template <typename T>
T& Ensure(eng::Object& object)
{
    T* found = object.GetComponent<T>();
    return found ? *found : object.AddComponent<T>();
}

// The tail pipe sits low at the rear, towards the left, just clear of the body.
constexpr float kPipeAcross = 0.55f;   // of the half width, to the left
constexpr float kPipeHeight = 0.12f;   // metres above the body's lowest point
constexpr float kPipeOut = 0.03f;      // metres behind the body

} // namespace

void VehicleEffects::Equip(eng::Object& vehicle)
{
    // Objects without a controller and vehicles already fitted are left alone, so repeated calls
    // do no harm.
    if (!vehicle.GetComponent<DRV_CarControllerV3>() || vehicle.GetComponent<VehicleEffects>()) return;
    vehicle.AddComponent<VehicleEffects>();
}

void VehicleEffects::OnCreate()
{
    eng::Object& vehicle = object();
    Ensure<DRV_ContactSparkles>(vehicle);
    Ensure<DRV_Damage>(vehicle);
    Ensure<DRV_SteeringWheelModel>(vehicle);
    for (DRV_WheelCollider* wheel : vehicle.GetComponentsInChildren<DRV_WheelCollider>(true)) Ensure<DRV_WheelParticles>(wheel->object());
    if (eng::Object* body = vehicle.Find(kDrawnBody)) FitDrawnBody(*body);
}

void VehicleEffects::FitDrawnBody(eng::Object& body)
{
    Ensure<DRV_Chassis>(body);
    const eng::MeshRenderer* renderer = body.GetComponent<eng::MeshRenderer>();
    if (!renderer || !renderer->mesh) return;

    // The lamps are the glowing slots of the body: the reddest is the tail light, which shows
    // the brakes; the others are head lights.
    const auto& slots = renderer->sharedMaterials();
    int tail = -1;
    float reddest = 0.0f;
    for (std::size_t k = 0; k < slots.size(); ++k) {
        const glm::vec3 glow = slots[k] ? slots[k]->emission : glm::vec3(0.0f);
        // The small term avoids dividing by zero for a pure red glow. A glow of (1, 0.1, 0.1)
        // scores about 5, a warm white (1, 0.9, 0.7) about 0.6.
        const float redness = glow.r / (glow.g + glow.b + 1e-3f);
        // Slots without glow are passed over, and of equally red slots the first is kept.
        if (glow.r + glow.g + glow.b > 0.0f && redness > reddest) {
            reddest = redness;
            tail = static_cast<int>(k);
        }
    }
    // A body that already has a lamp keeps its set as it is.
    if (body.GetComponents<DRV_Light>().empty()) {
        for (std::size_t k = 0; k < slots.size(); ++k) {
            const glm::vec3 glow = slots[k] ? slots[k]->emission : glm::vec3(0.0f);
            if (glow.r + glow.g + glow.b <= 0.0f) continue;
            auto& lamp = body.AddComponent<DRV_Light>();
            lamp.lightType = static_cast<int>(k) == tail ? DRV_Light::LightType::BrakeLight : DRV_Light::LightType::HeadLight;
            // The slot can be set after the lamp is made because DRV_Light reads its slot's glow
            // in its first update.
            lamp.materialSlot = static_cast<std::int32_t>(k);
        }
    }

    const auto* car = object().GetComponent<DRV_CarControllerV3>();
    if (!object().Find(kExhaust) && car && !car->settings().dontUseAnyParticleEffects) {
        const eng::Bounds& box = renderer->mesh->bounds();
        eng::Object& pipe = world().CreateObject(kExhaust, &object());
        // For a box whose minimum is (-0.9, 0.2, -2.1) this gives (-0.495, 0.32, -2.13).
        const eng::Vec3 local{box.min.x * kPipeAcross, box.min.y + kPipeHeight, box.min.z - kPipeOut};
        // The pipe hangs under the vehicle rather than the body, so the point is carried from the
        // body's space into the vehicle's.
        pipe.transform().SetLocalPosition(body.transform().localPosition() + body.transform().localRotation() * local);
        pipe.transform().SetLocalRotation(eng::LookRotation(eng::Back));
        DRV_Exhaust::Fit(pipe);
    }
}
