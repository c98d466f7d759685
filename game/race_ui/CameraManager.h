#pragma once
#include "engine/core/Component.h"

// The race camera switcher as the race sees it. The camera rigs are not part of this class yet,
// so switching does nothing.
class CameraManager : public eng::Component {
public:
    /// The camera switcher of the running scene; null when there is none.
    static inline thread_local CameraManager* instance = nullptr;

    void ActivateStartingGridCamera() {}
    void ActivatePlayerCamera() {}
    void ActivateCinematicCamera() {}

protected:
    void OnCreate() override;
    void OnDestroy() override;
};
