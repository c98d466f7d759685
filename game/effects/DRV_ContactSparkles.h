#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector.h"
#include "engine/render/ParticleSystem.h"

#include <vector>

#include "game/vehicle/DRV_CarControllerV3.h"

// The sparkles a vehicle throws where it scrapes or hits something: a pool of particle systems
// under its "All Contact Particles", `maximumContactSparkle` of them, and as many again when the
// vehicle takes damage. The systems are the settings' `contactParticles` template, or the game's
// own spark shower when the settings name none; none at all with `dontUseAnyParticleEffects`.
class DRV_ContactSparkles : public eng::Component {
public:
    static constexpr std::string_view kSparkleName = "Contact Sparkle";

    std::vector<eng::Handle<eng::ParticleSystem>> contactSparkeList;   // the pool

    /// Fires every idle system of the pool at `point`, the sparks flying towards `direction`
    /// (any length); up to the first one still playing, so a second impact while the first
    /// entry still plays fires nothing.
    void CollisionParticles(eng::Vec3 point, eng::Vec3 direction);

protected:
    void OnCreate() override;
    void OnCollisionEnter(const eng::Collision& collision) override;

private:
    void CreatePool(int sets);
    eng::Object* MakeSparkle(eng::Object& parent);

    eng::Handle<DRV_CarControllerV3> vehicle;
};
