#pragma once
#include "engine/audio/AudioListener.h"
#include "engine/core/Component.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiImage.h"
#include "game/race/RaceCameras.h"

#include <vector>


// The race's camera switchboard: of the starting-grid, player and cinematic cameras exactly one
// draws after any switch, and the scene's single audio listener rides on it. The minimap camera
// draws only while racing.
//
// A scene may assign the cameras; a race in a world that shows the race (one with the Ui service)
// and assigns none gets the standard set built at start (RaceCameraRigs). Headless, nothing is
// built and every switch is a no-op.
class CameraManager : public eng::Component, public RaceCameras {
public:
    /// The camera switcher of the running scene; null when there is none.
    static inline thread_local CameraManager* instance = nullptr;

    std::vector<eng::Handle<eng::Camera>> cameraList;   // the cameras switched
    eng::Handle<eng::AudioListener> audioListener;
    eng::Handle<eng::Camera> startingGridCamera;
    eng::Handle<eng::Camera> playerCamera;
    eng::Handle<eng::Camera> cinematicCamera;
    eng::Handle<eng::Camera> minimapCamera;

    void ActivateStartingGridCamera() override;
    void ActivatePlayerCamera() override;
    void ActivateCinematicCamera() override;
    /// From the replay controls: the cinematic camera gives way to the player camera; the player
    /// camera, when it is the race kit's chase camera, steps through its viewpoints.
    void SwicthBetweenReplayCameras();

    /// A camera of the caller's own (a viewer's) takes the player camera's place: the one it
    /// replaces stops drawing for good (a rig under it stops rendering), and where the player
    /// camera was the one drawing, this one draws now and carries the listener.
    void ReplacePlayerCamera(eng::Camera& camera);

    /// The listed camera that is enabled, or null.
    eng::Camera* ActiveCamera() const;

    void Describe(eng::FieldVisitor& v) override;

protected:
    void OnCreate() override;
    void Start() override;
    void OnDestroy() override;
    void Update() override;

private:
    void Activate(eng::Camera* chosen);
    void TakeTheOnlyListener();
    void RemoveOtherListeners();
    void ListCameras();
    void ShowMinimapOnTheHud(eng::Camera& minimap);

    eng::Handle<eng::UiImage> minimapImage;   // the HUD's image the minimap camera draws into
    int minimapSearchIn = 0;                  // frames until the image is looked for again
};
