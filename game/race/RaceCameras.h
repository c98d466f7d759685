#pragma once

// The camera switches the race makes. The scene's camera switcher (CameraManager) implements it
// and publishes itself as the current one.
class RaceCameras {
public:
    /// The cameras of the race running on this thread; null when there is none.
    static inline thread_local RaceCameras* current = nullptr;

    virtual ~RaceCameras() = default;

    virtual void ActivateStartingGridCamera() = 0;
    virtual void ActivatePlayerCamera() = 0;
    virtual void ActivateCinematicCamera() = 0;
};
