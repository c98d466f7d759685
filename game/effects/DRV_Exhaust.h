#pragma once
#include "engine/core/Component.h"
#include "engine/render/ParticleSystem.h"

#include "game/vehicle/DRV_CarControllerV3.h"

// The exhaust at the tail pipe (the object it sits on, facing out of the pipe): a thin smoke
// that thickens with throttle and revs while the engine runs, and, on vehicles with
// `useExhaustFlame`, a blue-orange flame while the nitro burns.
class DRV_Exhaust : public eng::Component {
public:
    float idleSmokeRate = 6.0f;    // particles per second at idle
    float fullSmokeRate = 45.0f;   // at full throttle and maximum revs

    /// Makes the pipe's smoke and flame under `pipe`, which faces out of the tail pipe.
    static DRV_Exhaust& Fit(eng::Object& pipe);

protected:
    void OnCreate() override;
    void Update() override;

private:
    eng::Handle<DRV_CarControllerV3> vehicle;
    eng::Handle<eng::ParticleSystem> smoke;
    eng::Handle<eng::ParticleSystem> flame;
};
