#include "game/race_ui/CameraManager.h"

#include "engine/audio/AudioListener.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiImage.h"
#include "game/race/RaceManager.h"
#include "game/race_ui/DRV_Camera.h"
#include "game/race_ui/PlayerCamera.h"
#include "game/race_ui/RaceCameraRigs.h"

#include <algorithm>

namespace {

constexpr int kMinimapSearchFrames = 15;

} // namespace

void CameraManager::OnCreate()
{
    instance = this;
    current = this;
}

void CameraManager::Start()
{
    // Built here, not at creation: the grid and the route it looks at exist only once the scene
    // is complete, and the race spawns its racers just after this (its start comes later).
    const auto anyAssigned = [this] { return startingGridCamera || playerCamera || cinematicCamera || minimapCamera; };
    if (!anyAssigned() && world().GetSubsystem<eng::Ui>()) RaceCameraRigs::Build(world(), *this);
    if (!anyAssigned()) {
        SetEnabled(false);   // headless: nothing to switch, nothing to do per frame
        return;
    }
    TakeTheOnlyListener();
    ListCameras();
}

void CameraManager::OnDestroy()
{
    if (instance == this) instance = nullptr;
    if (current == this) current = nullptr;
}

void CameraManager::TakeTheOnlyListener()
{
    eng::Object& holder = world().CreateObject("AudioListener");
    audioListener = &holder.AddComponent<eng::AudioListener>();
    RemoveOtherListeners();
}

void CameraManager::RemoveOtherListeners()
{
    for (eng::AudioListener* other : world().FindObjectsOfType<eng::AudioListener>(true)) {
        if (other != audioListener.Get()) world().DestroyImmediate(*other);
    }
}

void CameraManager::ListCameras()
{
    for (const eng::Handle<eng::Camera>& camera : {startingGridCamera, playerCamera, cinematicCamera}) {
        if (!camera) continue;
        const bool listed = std::any_of(cameraList.begin(), cameraList.end(), [&](const auto& c) { return c == camera; });
        if (!listed) cameraList.push_back(camera);
    }
}

void CameraManager::ActivateStartingGridCamera() { Activate(startingGridCamera.Get()); }
void CameraManager::ActivatePlayerCamera() { Activate(playerCamera.Get()); }
void CameraManager::ActivateCinematicCamera() { Activate(cinematicCamera.Get()); }

void CameraManager::Activate(eng::Camera* chosen)
{
    if (!chosen) return;
    for (const eng::Handle<eng::Camera>& listed : cameraList) {
        if (eng::Camera* camera = listed.Get(); camera && camera != chosen) camera->SetEnabled(false);
    }
    chosen->SetEnabled(true);
    // One pair of ears: a listener something brought in since is not heard beside this one.
    RemoveOtherListeners();
    if (eng::AudioListener* listener = audioListener.Get()) {
        listener->object().SetParent(&chosen->object(), false);
        listener->transform().ResetLocalPose();
    }
}

void CameraManager::ReplacePlayerCamera(eng::Camera& camera)
{
    eng::Camera* replaced = playerCamera.Get();
    const eng::Camera* drawing = ActiveCamera();
    const bool shown = !drawing || drawing == replaced;
    if (replaced && replaced != &camera) {
        std::erase_if(cameraList, [replaced](const eng::Handle<eng::Camera>& c) { return c.Get() == replaced; });
        replaced->SetEnabled(false);
        if (auto* rig = replaced->object().GetComponentInParent<DRV_Camera>()) rig->ToggleCamera(false);
    }
    playerCamera = &camera;
    ListCameras();
    if (shown) {
        ActivatePlayerCamera();
    } else {
        camera.SetEnabled(false);
    }
}

eng::Camera* CameraManager::ActiveCamera() const
{
    for (const eng::Handle<eng::Camera>& listed : cameraList) {
        if (eng::Camera* camera = listed.Get(); camera && camera->isActiveAndEnabled()) return camera;
    }
    return nullptr;
}

void CameraManager::SwicthBetweenReplayCameras()
{
    eng::Camera* cinematic = cinematicCamera.Get();
    eng::Camera* player = playerCamera.Get();
    if (cinematic && cinematic->isActiveAndEnabled()) {
        ActivatePlayerCamera();
    } else if (player && player->isActiveAndEnabled()) {
        if (auto* chase = player->GetComponent<PlayerCamera>()) chase->SwitchCameras();
    }
}

void CameraManager::Update()
{
    eng::Camera* minimap = minimapCamera.Get();
    if (!minimap) return;
    // Looked for at once and then now and then, not every frame: a scene may have no minimap image.
    if (!minimapImage && --minimapSearchIn <= 0) {
        minimapSearchIn = kMinimapSearchFrames;
        ShowMinimapOnTheHud(*minimap);
    }
    if (!RaceManager::instance) return;
    const bool racing = RaceManager::instance->_raceState == RaceState::Racing;
    if (minimap->enabled() != racing) minimap->SetEnabled(racing);
}

void CameraManager::ShowMinimapOnTheHud(eng::Camera& minimap)
{
    // The HUD lays its image out when it likes (hidden panels included): looked for until found.
    if (!minimap.targetTexture) return;
    for (eng::UiImage* image : world().FindObjectsOfType<eng::UiImage>(true)) {
        if (image->object().name() != RaceCameraRigs::kMinimapImage) continue;
        // The image's own colour is the placeholder shown until the map comes; the map brings
        // its own translucent ground.
        image->sprite = minimap.targetTexture;
        image->color = {1.0f, 1.0f, 1.0f, 1.0f};
        minimapImage = image;
        return;
    }
}

void CameraManager::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "startingGridCamera", startingGridCamera);
    eng::Field(v, "playerCamera", playerCamera);
    eng::Field(v, "cinematicCamera", cinematicCamera);
    eng::Field(v, "minimapCamera", minimapCamera);
    eng::RuntimeField(v, "cameraList", cameraList);
    eng::RuntimeField(v, "audioListener", audioListener);
}
