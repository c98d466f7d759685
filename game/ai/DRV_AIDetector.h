#pragma once
#include "engine/core/Component.h"
#include "game/ai/DRV_AICarController.h"

// The chase sphere's end of a waypoint driver. The sphere sits on its own kinematic body under the
// vehicle, so what it touches is reported here and nowhere else: the racer's finish-line,
// checkpoint, brake-zone and nitro logic never sees the 100 m sphere reach those triggers early.
class DRV_AIDetector final : public eng::Component {
public:
    eng::Handle<DRV_AICarController> driver;

    void Describe(eng::FieldVisitor& v) override { eng::Field(v, "driver", driver); }

protected:
    void OnTriggerEnter(const eng::TriggerContact& contact) override;
};
