#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Layers.h"
#include "engine/math/Rotation.h"
#include "engine/math/Vector.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "game/race_ui/DRV_CinematicCamera.h"
#include "game/race_ui/DRV_FixedCamera.h"
#include "game/race_ui/DRV_HoodCamera.h"
#include "game/race_ui/DRV_WheelCamera.h"
#include "game/vehicle/DRV_CameraRig.h"
#include "game/vehicle/DRV_CarControllerV3.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace eng {
struct Collision;
struct PointerEvent;
}


// The player's camera rig: rig -> pivot -> camera. The rig follows the player's vehicle in one of
// six views, eases its field of view with speed and nitro, orbits under the player's drag, shakes
// on impacts (the pivot carries the shake) and keeps the view clear of walls: the chase view
// pulls in in front of an obstacle, the others give way to the chase view or move.
//
// Per frame: Update reads input and eases the field of view; LateUpdate, after every vehicle
// moved, places the rig.
class DRV_Camera : public eng::Component, public DRV_CameraRig {
public:
    // Stored by member name; never renumber.
    enum class CameraMode : std::int32_t { TPS = 0, FPS = 1, WHEEL = 2, FIXED = 3, CINEMATIC = 4, TOP = 5 };

    bool isRendering = true;
    eng::Handle<DRV_CarControllerV3> playerCar;
    eng::Handle<eng::Rigidbody> playerRigid;
    eng::Handle<eng::Camera> thisCam;   // the camera under the rig
    eng::Handle<eng::Object> pivot;     // between rig and camera; carries the impact offsets
    CameraMode cameraMode = CameraMode::TPS;
    CameraMode lastCameraMode = CameraMode::TPS;

    bool useTopCameraMode = false;
    bool useHoodCameraMode = true;
    bool useOrbitInTPSCameraMode = true;
    bool useOrbitInHoodCameraMode = true;
    bool useWheelCameraMode = true;
    bool useFixedCameraMode = true;
    bool useCinematicCameraMode = true;
    bool useOrthoForTopCamera = false;
    bool useOcclusion = true;
    std::int32_t occlusionLayerMask = -1;   // every layer
    bool useAutoChangeCamera = false;

    eng::Vec3 topCameraAngle{45.0f, 45.0f, 0.0f};
    float maximumZDistanceOffset = 10.0f;   // metres of look-ahead at 100 km/h
    float topCameraDistance = 100.0f;       // metres behind the pivot

    float TPSDistance = 6.0f;
    float TPSHeight = 2.0f;
    float TPSRotationDamping = 5.0f;
    float TPSTiltMaximum = 15.0f;
    float TPSTiltMultiplier = 2.0f;
    float TPSYawAngle = 0.0f;
    float TPSPitchAngle = 7.0f;
    float TPSOffsetX = 0.0f;
    float TPSOffsetY = 0.5f;
    bool TPSAutoFocus = true;
    float TPSMinimumFOV = 50.0f;
    float TPSMaximumFOV = 70.0f;
    float TPSNosMinFOV = 60.0f;
    float TPSNosMaxFOV = 120.0f;
    float hoodCameraFOV = 60.0f;
    float wheelCameraFOV = 60.0f;
    float minimumOrtSize = 10.0f;
    float maximumOrtSize = 20.0f;
    float minOrbitY = -20.0f;
    float maxOrbitY = 80.0f;
    float orbitXSpeed = 50.0f;
    float orbitYSpeed = 50.0f;
    float orbitSmooth = 10.0f;
    eng::Handle<eng::Object> nosParticles;   // speed lines shown under nitro, in every view

    // Run-time state, read by tests and the HUD.
    float playerSpeed = 0.0f;   // smoothed vehicle speed, km/h
    eng::Vec3 playerVelocity{0.0f};
    float targetFieldOfView = 50.0f;
    std::int32_t direction = 1;
    std::int32_t lastDirection = 1;
    float TPSTiltAngle = 0.0f;
    float distanceOffset = 0.0f;
    eng::Vec3 targetPosition{0.0f};
    eng::Quat currentRotation{1.0f, 0.0f, 0.0f, 0.0f};
    eng::Quat wantedRotation{1.0f, 0.0f, 0.0f, 0.0f};
    float orbitX = 0.0f;
    float orbitY = 0.0f;
    eng::Quat orbitRotation{1.0f, 0.0f, 0.0f, 0.0f};
    float oldOrbitX = 0.0f;
    float oldOrbitY = 0.0f;
    float orbitResetTimer = 0.0f;
    eng::Vec3 collisionVector{0.0f};
    eng::Vec3 collisionPos{0.0f};
    eng::Quat collisionRot{1.0f, 0.0f, 0.0f, 0.0f};
    float index = 0.0f;   // impact wobble phase
    float autoChangeCameraTimer = 0.0f;
    std::int32_t cameraSwitchCount = 0;
    eng::Handle<DRV_HoodCamera> hoodCam;
    eng::Handle<DRV_WheelCamera> wheelCam;
    eng::Handle<DRV_FixedCamera> fixedCam;
    eng::Handle<DRV_CinematicCamera> cinematicCam;

    // DRV_CameraRig
    void SetTarget(eng::Object& vehicle) override;
    void RemoveTarget() override;
    void ChangeCamera() override;
    void ChangeCamera(CameraMode mode) { cameraMode = mode; }
    void ToggleCamera(bool state) { isRendering = state; }
    /// Touch-drag orbit, forwarded by the drag area behind the driving controls.
    void OnDrag(const eng::PointerEvent& data);

    /// Fits the chase distance and height to the vehicle's size over five seconds; the variants
    /// fit them to one to three given objects' render bounds instead.
    void AutoFocus();
    void AutoFocus(eng::Object& b1);
    void AutoFocus(eng::Object& b1, eng::Object& b2);
    void AutoFocus(eng::Object& b1, eng::Object& b2, eng::Object& b3);

    void Describe(eng::FieldVisitor& v) override;

    /// How far a view pulled in front of an obstacle stays from it, metres.
    static constexpr float kObstacleClearance = 0.2f;
    /// Obstacles are looked for on the line from this high above the vehicle's origin to the eye:
    /// the origin is at road level, where that line could start inside the road or slip under
    /// the edge of a barrier; a metre up is inside the body of every car.
    static constexpr float kLookFromHeight = 1.0f;
    /// The point inside `car` the view's obstacle tests start from.
    static eng::Vec3 LookFrom(const DRV_CarControllerV3& car);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;

private:
    void FindPlayerVehicle();
    void Acquire();
    void ResetCamera();
    void RunMode(DRV_CarControllerV3& car);
    void ChaseView(DRV_CarControllerV3& car);
    void HoodView(DRV_CarControllerV3& car);
    void WheelView(DRV_CarControllerV3& car);
    void FixedView(DRV_CarControllerV3& car);
    void CinematicView(DRV_CarControllerV3& car);
    void TopView(DRV_CarControllerV3& car);
    void Orbit();
    void ReadInput();
    void ShowSpeedLines(bool on);
    void Impact(DRV_CarControllerV3* car, const eng::Collision& collision);
    // The first obstacle on the line from `from` to the camera's eye that is neither a trigger
    // nor part of the player's vehicle, on the layers of `mask`.
    struct Obstacle {
        eng::Vec3 point;
        eng::Vec3 normal;
    };
    std::optional<Obstacle> ObstacleBetween(eng::Vec3 from, std::uint32_t mask) const;
    bool IsObstacle(eng::Vec3 from) const;
    // Moves the rig so the eye stands just in front of the first obstacle seen from `from`.
    void PushIn(eng::Vec3 from);
    std::uint32_t AllButVehicleLayer() const;
    eng::Vec3 EyePosition() const;
    eng::Routine FitToBounds(std::array<eng::Handle<eng::Object>, 3> objects, bool sumOfObjects);

    eng::Event<DRV_CarControllerV3*, const eng::Collision&>::Id collisionSubscription = 0;
    bool subscribed = false;
    eng::RoutineId focusRoutine = 0;
};

template <>
struct eng::EnumNames<DRV_Camera::CameraMode> {
    static constexpr std::array<std::string_view, 6> names{"TPS", "FPS", "WHEEL", "FIXED", "CINEMATIC", "TOP"};
};
