#pragma once
#include "engine/core/Component.h"
#include "game/race/RaceCameras.h"

// The race camera switcher (RaceCameras). The camera rigs are not part of this class yet, so
// switching does nothing.
class CameraManager : public eng::Component, public RaceCameras {
public:
    /// The camera switcher of the running scene; null when there is none.
    static inline thread_local CameraManager* instance = nullptr;

    void ActivateStartingGridCamera() override {}
    void ActivatePlayerCamera() override {}
    void ActivateCinematicCamera() override {}

protected:
    void OnCreate() override;
    void OnDestroy() override;
};
