#pragma once
#include "engine/core/Event.h"

namespace eng {
class Object;
}

// What the vehicle registry asks of the player's camera rig. The rig is presentation (it draws
// and listens), so the registry knows it only through this interface, found on the rig's object.
class DRV_CameraRig {
public:
    /// A rig came alive (was enabled); the argument is the rig's scene object. The registry
    /// takes it as its active player camera.
    static inline thread_local eng::Event<eng::Object*> OnZPKCameraSpawned;

    virtual ~DRV_CameraRig() = default;

    /// From now on the rig follows this vehicle (an object carrying a DRV_CarControllerV3).
    virtual void SetTarget(eng::Object& vehicle) = 0;
    /// The rig follows nothing and hangs free.
    virtual void RemoveTarget() = 0;
    /// The next view of the rig's cycle.
    virtual void ChangeCamera() = 0;
};
