#pragma once
#include "engine/core/Component.h"
#include "engine/render/ParticleSystem.h"

#include <string_view>
#include <vector>

#include "game/vehicle/DRV_WheelCollider.h"

// The tyre's smoke, dust and spray: on the wheel's object, one effect per row of the ground table
// (list index = row), made from the row's `groundParticles` template or, when it names none, the
// game's own look for that ground: white-grey smoke on tarmac and kerbs, brown dust on gravel
// and dirt, a green-brown spray of turf on grass. Every physics step the effect of the ground
// under the wheel emits exactly while the wheel slips more than that ground allows; every other
// one is off. None at all with the settings' `dontUseAnyParticleEffects`.
class DRV_WheelParticles : public eng::Component {
public:
    std::vector<eng::Handle<eng::ParticleSystem>> allWheelParticles;

    /// The game's own effect for the ground named `groundMaterial` ("Asphalt", "Grass", ...).
    static eng::ParticleSettings ForGround(std::string_view groundMaterial);

protected:
    void OnCreate() override;
    void FixedUpdate() override;

private:
    eng::Object* Make(const DRV_GroundMaterials::GroundMaterialFrictions& row);

    eng::Handle<DRV_WheelCollider> wheel;
};
