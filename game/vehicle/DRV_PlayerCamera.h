#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"

// The player's camera rig as the vehicle registry drives it. The rig itself (DRV_Camera) is
// presentation and lives above the vehicle layer; it derives from this class and raises
// OnZPKCameraSpawned with its object when it is enabled. The registry of the rig's world then
// records it as the active player camera, aims it at every registered player vehicle, drops
// the target when the player is deregistered and forwards camera changes.
class DRV_PlayerCamera : public eng::Component {
public:
    /// A player camera rig was enabled; the argument is its object.
    static inline thread_local eng::Event<eng::Object*> OnZPKCameraSpawned;

    /// From now on the rig follows `vehicle` (an object carrying a DRV_CarControllerV3).
    virtual void SetTarget(eng::Object& vehicle) = 0;
    /// The rig follows nothing and is detached from any parent.
    virtual void RemoveTarget() = 0;
    /// The next camera mode of the rig's cycle.
    virtual void ChangeCamera() = 0;
};
