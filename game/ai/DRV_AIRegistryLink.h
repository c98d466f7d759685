#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"

class DRV_AICarController;

// Keeps the vehicle registry's list of every vehicle in step with the computer drivers: a
// driver that comes alive lists its vehicle, one that is destroyed takes it off. It sits on the
// registry's object; the registry itself lives below the drivers and cannot hear them.
class DRV_AIRegistryLink : public eng::Component {
protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Spawned(DRV_AICarController* driver);
    void Destroyed(DRV_AICarController* driver);

    eng::Event<DRV_AICarController*>::Id spawned = 0, destroyed = 0;
    bool subscribed = false;
};
