/*
 * Drives the player's view: it acquires a vehicle, then on each frame turns input, speed and
 * impacts into a rig pose and a field of view. Update gathers input and eases values, and
 * LateUpdate runs the current view and then carries out any mode change. A change of view is just
 * a write to cameraMode; LateUpdate compares it with lastCameraMode and calls ResetCamera to
 * reparent the rig. Acquire has to find the vehicle's body and the viewpoints before a view can
 * run. Impact only stores offsets, which the chase view applies to the pivot and eases out.
 */
#include "game/race_ui/DRV_Camera.h"

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/Key.h"
#include "engine/math/MathUtil.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contacts.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/PointerHandler.h"
#include "game/race_ui/DRV_CinematicCamera.h"
#include "game/race_ui/DRV_FixedCamera.h"
#include "game/race_ui/DRV_HoodCamera.h"
#include "game/race_ui/DRV_WheelCamera.h"
#include "game/race_ui/PlayerVehicle.h"
#include "game/race_ui/SpeedLines.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_Settings.h"

#include <algorithm>
#include <cmath>

namespace {

using eng::Quat;
using eng::Vec3;

constexpr Quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f};
// FitToBounds eases by deltaTime per frame, so after these five seconds less than one percent of
// the starting gap is left (e to the power -5, about 0.007).
constexpr float kAutoFocusSeconds = 5.0f;
// With a largest half extent of 2.4 m the chase view settles 2.4 * 2.75 = 6.6 m behind and, by the
// next constant, 2.4 * 0.6 = 1.44 m up.
constexpr float kFocusDistancePerExtent = 2.75f;
constexpr float kFocusHeightPerExtent = 0.6f;
constexpr float kOrbitHoldSeconds = 2.0f;
constexpr float kOrbitSnapBackKmh = 25.0f;
constexpr float kAutoChangeSeconds = 10.0f;
constexpr float kFixedCameraFOV = 60.0f;
constexpr float kCinematicResetFOV = 30.0f;
constexpr float kNitroHeld = 0.9f;
constexpr float kFovSpeedKmh = 150.0f;
constexpr float kCloseInSpeedKmh = 100.0f;   // the chase view is a quarter closer from here on
constexpr float kImpactThreshold = 5.0f;     // m/s of head-on speed below which a contact does not shake the view
// Divides the impact velocity before it becomes an offset: 10 m/s gives a vector of length 0.33,
// which Impact turns into a shift of about 1.67 m.
constexpr float kImpactScale = 30.0f;

void ClearLocalPose(eng::Object* object)
{
    if (object) object->transform().ResetLocalPose();
}

// Puts the rig exactly on its new parent by clearing the local pose. With a null parent the rig is
// only detached and its pose is left alone.
void Attach(eng::Object& rig, eng::Object* parent)
{
    rig.SetParent(parent, true);
    if (parent) rig.transform().ResetLocalPose();
}

// Measures the drawn bounds under the object. Zero means nothing is drawn there, and FitToBounds
// takes that as a reason to leave distance and height as they are.
float LargestHalfExtent(const eng::Object& object)
{
    const std::optional<eng::Bounds> bounds = eng::RenderBoundsUnder(object);
    if (!bounds) return 0.0f;
    const Vec3 e = bounds->extents();
    return std::max({e.x, e.y, e.z});
}

} // namespace

// ---------------------------------------------------------------- life

void DRV_Camera::OnCreate()
{
    subscribed = false;   // a copy starts with no subscription of its own
    if (!thisCam) thisCam = object().GetComponentInChildren<eng::Camera>(true);
    if (!pivot) {
        // The pivot is taken from the hierarchy only when the camera sits on a child object. A
        // camera on the rig itself gets none, and the pivot's users all check for that.
        if (eng::Camera* camera = thisCam.Get(); camera && camera->object().parent() && &camera->object() != &object()) {
            pivot = camera->object().parent();
        }
    }
    // Starting from the lens's own value keeps Update from easing the view toward the field's
    // default before a view has set a target.
    if (eng::Camera* camera = thisCam.Get()) targetFieldOfView = camera->fieldOfView;
}

void DRV_Camera::OnEnable()
{
    // The flag keeps a repeated enable from subscribing twice, which would apply each impact
    // twice.
    if (!subscribed) {
        // The handler captures this component, so the subscription must end in OnDisable before
        // the component goes away.
        collisionSubscription = DRV_CarControllerV3::OnDRVPlayerCollision.Subscribe(
            [this](DRV_CarControllerV3* car, const eng::Collision& collision) { Impact(car, collision); });
        subscribed = true;
    }
    OnZPKCameraSpawned.Raise(&object());
}

void DRV_Camera::OnDisable()
{
    if (!subscribed) return;
    DRV_CarControllerV3::OnDRVPlayerCollision.Unsubscribe(collisionSubscription);
    subscribed = false;
}

// ---------------------------------------------------------------- target

void DRV_Camera::SetTarget(eng::Object& vehicle)
{
    // If the vehicle has no controller the handle becomes null, Acquire returns at once, and
    // Update falls back to looking up the registered player vehicle.
    playerCar = vehicle.GetComponent<DRV_CarControllerV3>();
    playerRigid = nullptr;
    Acquire();
}

// Unparents first because the hood and wheel views hang the rig under a viewpoint on the vehicle.
// While rendering, the next Update looks for the registered player vehicle again, so the rig may
// pick up a target by itself.
void DRV_Camera::RemoveTarget()
{
    object().SetParent(nullptr, true);
    playerCar = nullptr;
    playerRigid = nullptr;
}

void DRV_Camera::FindPlayerVehicle()
{
    // The registry aims the rig as it registers the player's vehicle; a rig that came alive after
    // that, or in a scene whose registry has not seen the vehicle yet, finds it itself.
    if (DRV_CarControllerV3* car = PlayerVehicle(world())) SetTarget(car->object());
}

void DRV_Camera::Acquire()
{
    DRV_CarControllerV3* car = playerCar.Get();
    if (!car) return;
    // The fit runs as a routine over the coming frames, so it does not delay the rest of the
    // acquisition.
    if (TPSAutoFocus) AutoFocus();
    playerRigid = car->GetComponent<eng::Rigidbody>();
    // Hood and wheel viewpoints belong to this vehicle and are searched under it; the fixed and
    // cinematic cameras are shared by the scene. A handle left null makes ChangeCamera skip that
    // view.
    hoodCam = car->object().GetComponentInChildren<DRV_HoodCamera>();
    wheelCam = car->object().GetComponentInChildren<DRV_WheelCamera>();
    fixedCam = world().FindObjectOfType<DRV_FixedCamera>();
    cinematicCam = world().FindObjectOfType<DRV_CinematicCamera>();
    // Comes last because it attaches the rig to the viewpoint handles found just above.
    ResetCamera();
}

// ---------------------------------------------------------------- every frame

void DRV_Camera::Update()
{
    eng::Camera* camera = thisCam.Get();
    if (camera) {
        eng::Object& lens = camera->object();
        // Done ahead of the isRendering exit, so that switching the rig off also switches off its
        // camera object.
        if (lens.activeSelf() != isRendering) lens.SetActive(isRendering);
    }
    if (!isRendering) return;
    if (!playerCar) FindPlayerVehicle();
    // Views need both the car and its body. Until both are there, the frame ends after another
    // attempt, and LateUpdate makes the same check.
    if (!playerCar || !playerRigid) {
        Acquire();
        return;
    }
    DRV_CarControllerV3& car = *playerCar.Get();
    const float dt = world().time().deltaTime();
    ReadInput();
    // Eases toward the car's speed: at 60 frames a second each frame closes about a twelfth of the
    // gap (5 / 60).
    playerSpeed = eng::Lerp(playerSpeed, car.speed, 5.0f * dt);
    // Turned into the car's own axes, so that x is the sideways slip from which ChaseView derives
    // its tilt.
    playerVelocity = car.transform().InverseTransformDirection(playerRigid.Get()->velocity());
    // Impact sets this to 10, so the wobble runs out after about two seconds.
    if (index > 0.0f) index -= 5.0f * dt;
    if (camera) camera->fieldOfView = eng::Lerp(camera->fieldOfView, targetFieldOfView, 5.0f * dt);
    // In every view, not only behind the car: the nitro burns whichever way the player looks.
    ShowSpeedLines(car.boostInput > kNitroHeld && car.nosimage > 0.0f);
}

void DRV_Camera::ShowSpeedLines(bool on)
{
    eng::Object* lines = nosParticles.Get();
    if (!lines) return;
    // Our own lines fade in and out; any other effect is shown and hidden.
    if (auto* ours = lines->GetComponent<SpeedLines>()) {
        // The object has to stay active even when the lines are off, because SpeedLines does its
        // own fading out; deactivating it would cut the fade short.
        if (!lines->activeSelf()) lines->SetActive(true);
        ours->Show(on);
    } else if (lines->activeSelf() != on) {
        lines->SetActive(on);
    }
}

void DRV_Camera::ReadInput()
{
    const eng::Input* input = world().GetSubsystem<eng::Input>();
    if (!input) return;
    const DRV_Settings& settings = DRV_Settings::Of(world());
    switch (settings.controllerType) {
    case DRV_Settings::ControllerType::Keyboard:
        // A key name that does not parse gives no key, and the change control is then simply not
        // there.
        if (const std::optional<eng::Key> key = eng::KeyFromName(settings.changeCameraKB); key && input->GetKeyDown(*key)) {
            ChangeCamera();
        }
        // Input only moves the wanted angles; Orbit clamps and smooths them later. An axis value
        // of 1 at speed 50 adds one degree here, and half a degree with the pad's factor of 0.01.
        orbitX += input->GetAxis(settings.mouseXInput) * orbitXSpeed * 0.02f;
        orbitY -= input->GetAxis(settings.mouseYInput) * orbitYSpeed * 0.02f;
        break;
    case DRV_Settings::ControllerType::XBox360One:
        if (input->GetButtonDown(settings.Xbox_changeCameraKB)) ChangeCamera();
        orbitX += input->GetAxis(settings.Xbox_mouseXInput) * orbitXSpeed * 0.01f;
        orbitY -= input->GetAxis(settings.Xbox_mouseYInput) * orbitYSpeed * 0.01f;
        break;
    // No axes are read for these two types; a touch orbit arrives through OnDrag instead.
    case DRV_Settings::ControllerType::Mobile:
    case DRV_Settings::ControllerType::Custom: break;
    }
}

void DRV_Camera::LateUpdate()
{
    DRV_CarControllerV3* car = playerCar.Get();
    // A vehicle that is switched off leaves the rig at its last pose.
    if (!isRendering || !car || !playerRigid || !car->object().activeInHierarchy()) return;
    // Runs before the comparison because a view may itself give way to the chase view when
    // blocked, and that change is then handled in this same frame.
    RunMode(*car);
    if (cameraMode != lastCameraMode) {
        ResetCamera();
        // Stored before the second run, so that if the new view changes the mode again, the next
        // frame still sees a difference and resets.
        lastCameraMode = cameraMode;
        // The new view is drawn from its own pose this very frame, not from the old view's.
        RunMode(*car);
    }
    // The timer counts even while automatic changing is off, so turning the option on after more
    // than ten seconds changes the view straight away.
    autoChangeCameraTimer += world().time().deltaTime();
    if (autoChangeCameraTimer > kAutoChangeSeconds && useAutoChangeCamera) {
        autoChangeCameraTimer = 0.0f;
        ChangeCamera();
    }
}

void DRV_Camera::RunMode(DRV_CarControllerV3& car)
{
    switch (cameraMode) {
    case CameraMode::TPS:
        ChaseView(car);
        // Orbit follows the placement, so a newly smoothed orbitRotation shows the next time the
        // view runs.
        if (useOrbitInTPSCameraMode) Orbit();
        break;
    case CameraMode::FPS:
        HoodView(car);
        if (useOrbitInHoodCameraMode) Orbit();
        break;
    case CameraMode::WHEEL: WheelView(car); break;
    case CameraMode::FIXED: FixedView(car); break;
    case CameraMode::CINEMATIC: CinematicView(car); break;
    case CameraMode::TOP: TopView(car); break;
    }
}

// ---------------------------------------------------------------- views

void DRV_Camera::ChaseView(DRV_CarControllerV3& car)
{
    const float dt = world().time().deltaTime();
    const eng::Transform& body = car.transform();
    eng::Transform& rig = transform();

    // Going from forward to reverse or back drops the player's orbit, since those angles were
    // chosen for a view from the other side.
    if (car.direction != lastDirection) {
        direction = car.direction;
        orbitX = orbitY = 0.0f;
    }
    lastDirection = car.direction;

    // Reversing shows the car from the front; looking back turns the view once more.
    float turn = direction == 1 ? 0.0f : 180.0f;
    if (const eng::Input* input = world().GetSubsystem<eng::Input>()) {
        const DRV_Settings& settings = DRV_Settings::Of(world());
        if (settings.controllerType == DRV_Settings::ControllerType::Keyboard) {
            // Reversing and looking back add up to 360 degrees, which puts the view behind the car
            // again.
            if (const std::optional<eng::Key> key = eng::KeyFromName(settings.lookBackKB); key && input->GetKey(*key)) turn += 180.0f;
        } else if (settings.controllerType == DRV_Settings::ControllerType::XBox360One) {
            if (input->GetButton(settings.Xbox_lookBackKB)) turn += 180.0f;
        }
    }
    // Multiplying on the left turns about the world's up axis, not the car's own, so the turn
    // stays level on a banked road.
    wantedRotation = eng::AngleAxis(turn, eng::Up) * body.rotation();
    currentRotation = eng::Nlerp(currentRotation, wantedRotation, eng::ExpSmoothing(TPSRotationDamping, dt));
    // In the world's first second the view snaps to the car; otherwise it would visibly swing
    // round from the identity rotation it starts with.
    if (world().time().time() <= 1.0) currentRotation = wantedRotation;

    const float vx = playerVelocity.x;
    // A slip of -5 m/s with the defaults gives lerp(0, 15, 0.1) = 1.5, doubled by the multiplier
    // to 3 degrees. The clamp on vx lets the tilt grow gradually and change sign smoothly below 1
    // m/s.
    TPSTiltAngle = eng::Lerp(0.0f, TPSTiltMaximum * eng::Clamp(-vx, -1.0f, 1.0f), std::abs(vx) / 50.0f) * TPSTiltMultiplier;

    const float bodyKmh = eng::Magnitude(playerRigid.Get()->velocity()) * 3.6f;
    // At 50 km/h the factor is 0.875, so a distance of 6 m becomes 5.25 m and a height of 2 m
    // becomes 1.75 m.
    const float k = eng::Lerp(1.0f, 0.75f, bodyKmh / kCloseInSpeedKmh);
    const Vec3 d = (currentRotation * orbitRotation) * eng::Forward;
    rig.SetPosition(body.position() - d * (TPSDistance * k) + eng::Up * (TPSHeight * k));

    float lookAhead = 0.0f;
    // The aim point lies ahead of the car's origin by the distance to the front left wheel, so it
    // scales with the vehicle. Without that wheel the view aims at the origin.
    if (const eng::Object* wheel = car.FrontLeftWheelTransform.Get()) lookAhead = eng::Distance(body.position(), wheel->transform().position());
    rig.LookAt(body.position() + body.forward() * lookAhead);
    // Applied after LookAt and along the turned axes, so the offsets shift the picture without
    // changing the aim.
    rig.SetPosition(rig.position() + rig.right() * TPSOffsetX + rig.up() * TPSOffsetY);
    // The multiplier can take TPSTiltAngle past TPSTiltMaximum; this clamp holds the tilt's share
    // of the roll within it.
    const float roll = eng::Clamp(-TPSTiltAngle, -TPSTiltMaximum, TPSTiltMaximum) + TPSYawAngle;
    rig.SetRotation(rig.rotation() * eng::Euler(TPSPitchAngle * eng::Lerp(1.0f, 0.75f, playerSpeed / 100.0f), 0.0f, roll));

    // The impact shake eases out; the pivot follows it a little behind.
    collisionPos = eng::Lerp(collisionPos, eng::Zero, eng::Clamp01(5.0f * dt));
    if (dt != 0.0f) collisionRot = eng::Nlerp(collisionRot, kIdentity, 5.0f * dt);
    if (eng::Object* shaker = pivot.Get()) {
        // The pivot chases an offset that is itself shrinking to zero, which turns the sudden jump
        // written by Impact into a smooth push and return.
        shaker->transform().SetLocalPosition(eng::Lerp(shaker->transform().localPosition(), collisionPos, eng::Clamp01(10.0f * dt)));
        shaker->transform().SetLocalRotation(eng::Nlerp(shaker->transform().localRotation(), collisionRot, 10.0f * dt));
    }

    // With index at 0 the cosine is 1, so this adds five degrees at rest: a standing car with a
    // minimum of 50 aims for about 55.
    const float wobble = 5.0f * std::cos(index);
    const bool nitro = car.boostInput > kNitroHeld && car.nosimage > 0.0f;
    const float speedShare = std::abs(playerSpeed) / kFovSpeedKmh;
    // At 75 km/h the share is 0.5, which gives 60 degrees without nitro and 90 with it, before the
    // wobble. Update does the easing toward this target.
    targetFieldOfView = nitro ? eng::Lerp(TPSNosMinFOV, TPSNosMaxFOV, speedShare) + wobble
                              : eng::Lerp(TPSMinimumFOV, TPSMaximumFOV, speedShare) + wobble;

    // Must stay last: the test uses the eye's final position, with offsets and pivot shake
    // included.
    if (useOcclusion) PushIn(LookFrom(car));
}

void DRV_Camera::HoodView(DRV_CarControllerV3& car)
{
    const float dt = world().time().deltaTime();
    // Only the rotation is set, because the rig is parented to the hood viewpoint and takes its
    // position from there. The orbit is applied on top of the car's rotation.
    transform().SetRotation(eng::Nlerp(transform().rotation(), car.transform().rotation() * orbitRotation, 50.0f * dt));
}

void DRV_Camera::WheelView(DRV_CarControllerV3& car)
{
    // Writing the mode is enough; LateUpdate notices the difference after this call, resets the
    // rig and runs the chase view.
    if (useOcclusion && IsObstacle(LookFrom(car))) cameraMode = CameraMode::TPS;
}

void DRV_Camera::FixedView(DRV_CarControllerV3& car)
{
    DRV_FixedCamera* fixed = fixedCam.Get();
    if (!fixed) return;
    // Keeps the fixed camera's object standing in the world, so a moving parent cannot carry it
    // along. The rig is its child and stays with it.
    fixed->object().SetParent(nullptr, true);
    if (useOcclusion && IsObstacle(LookFrom(car))) fixed->ChangePosition();
}

void DRV_Camera::CinematicView(DRV_CarControllerV3& car)
{
    DRV_CinematicCamera* cinematic = cinematicCam.Get();
    if (!cinematic) return;
    cinematic->object().SetParent(nullptr, true);
    // Read again on each run, so it replaces the starting value that ResetCamera gives this view.
    targetFieldOfView = cinematic->targetFOV;
    if (useOcclusion && IsObstacle(LookFrom(car))) cameraMode = CameraMode::TPS;
}

void DRV_Camera::TopView(DRV_CarControllerV3& car)
{
    eng::Camera* camera = thisCam.Get();
    if (camera) camera->orthographic = useOrthoForTopCamera;
    // At 50 km/h the share is 0.5: with the defaults the view looks 5 m ahead and the size is 15.
    const float s = std::abs(playerSpeed) / 100.0f;
    distanceOffset = eng::Lerp(0.0f, maximumZDistanceOffset, s);
    const float size = eng::Lerp(minimumOrtSize, maximumOrtSize, s);
    // The same number serves as field of view in degrees or as orthographic size, whichever
    // projection is in use.
    targetFieldOfView = size;
    if (camera) camera->orthographicSize = size;
    const eng::Transform& body = car.transform();
    transform().SetPosition(body.position() + body.forward() * distanceOffset);
    transform().SetRotation(eng::Euler(topCameraAngle));
    // The rig stands at the car's level and the pivot backs the lens away along the view
    // direction. This has to precede PushIn, which measures from the resulting eye.
    if (eng::Object* p = pivot.Get()) p->transform().SetLocalPosition({0.0f, 0.0f, -topCameraDistance});
    // High above, nothing should stand in the way; if a wall or a bridge does, come in front of it.
    if (useOcclusion) PushIn(LookFrom(car));
}

// ---------------------------------------------------------------- orbit

void DRV_Camera::Orbit()
{
    const float dt = world().time().deltaTime();
    orbitY = eng::Clamp(orbitY, minOrbitY, maxOrbitY);
    // Keeps the angle within one turn without changing the orientation: 361 becomes 1.
    if (orbitX < -360.0f) orbitX += 360.0f;
    if (orbitX > 360.0f) orbitX -= 360.0f;
    orbitRotation = eng::Nlerp(orbitRotation, eng::Euler(orbitY, orbitX, 0.0f), orbitSmooth * dt);

    // Any change since the last run, by axis or by drag, restarts the two-second hold.
    if (orbitX != oldOrbitX || orbitY != oldOrbitY) orbitResetTimer = kOrbitHoldSeconds;
    oldOrbitX = orbitX;
    oldOrbitY = orbitY;
    if (orbitResetTimer > 0.0f) orbitResetTimer -= dt;
    // The view swings back behind the car only when it moves at 25 km/h or more and the hold has
    // run out; at a standstill the chosen angle stays.
    if (playerSpeed >= kOrbitSnapBackKmh && orbitResetTimer <= 0.0f) {
        orbitX = orbitY = 0.0f;
        // Cleared together with the angles, or the next run would take the snap back for new input
        // and start another hold.
        oldOrbitX = oldOrbitY = 0.0f;
    }
}

void DRV_Camera::OnDrag(const eng::PointerEvent& data)
{
    // A drag delta of 20 at speed 50 turns the orbit by one degree. Orbit sees the changed angles
    // on its next run and starts the hold itself.
    orbitX += data.delta.x * orbitXSpeed / 1000.0f;
    orbitY -= data.delta.y * orbitYSpeed / 1000.0f;
    orbitResetTimer = 0.0f;
}

// ---------------------------------------------------------------- reset and cycle

void DRV_Camera::ResetCamera()
{
    // Tracking is stopped for every mode and turned on again only in the FIXED case below, so
    // leaving that view needs no code of its own.
    if (DRV_FixedCamera* fixed = fixedCam.Get()) fixed->canTrackNow = false;
    TPSTiltAngle = 0.0f;
    collisionPos = eng::Zero;
    collisionRot = kIdentity;
    eng::Camera* camera = thisCam.Get();
    if (camera) {
        ClearLocalPose(&camera->object());
        // Undoes projection changes such as the top view's orthographic setting, which would
        // otherwise carry over into the next view.
        camera->ResetProjection();
    }
    ClearLocalPose(pivot.Get());
    // Axis input keeps adding to these angles in views that never run Orbit; clearing them keeps
    // that build-up out of the next view.
    orbitX = orbitY = 0.0f;
    orbitRotation = kIdentity;

    eng::Object& rig = object();
    switch (cameraMode) {
    case CameraMode::TPS:
        rig.SetParent(nullptr, true);
        targetFieldOfView = TPSMinimumFOV;
        break;
    case CameraMode::FPS:
        if (DRV_HoodCamera* hood = hoodCam.Get()) {
            // When the viewpoint is missing the rig stays under its present parent. ChangeCamera
            // avoids this by checking the handle, but ChangeCamera(mode) does not.
            Attach(rig, &hood->object());
            hood->FixShake();
        }
        targetFieldOfView = hoodCameraFOV;
        break;
    case CameraMode::WHEEL:
        if (DRV_WheelCamera* wheel = wheelCam.Get()) Attach(rig, &wheel->object());
        targetFieldOfView = wheelCameraFOV;
        break;
    case CameraMode::FIXED:
        if (DRV_FixedCamera* fixed = fixedCam.Get()) {
            Attach(rig, &fixed->object());
            fixed->canTrackNow = true;
        }
        targetFieldOfView = kFixedCameraFOV;
        break;
    case CameraMode::CINEMATIC:
        // A cinematic camera without a pivot passes null, which leaves the rig detached at its
        // present pose.
        if (DRV_CinematicCamera* cinematic = cinematicCam.Get()) Attach(rig, cinematic->pivot.Get());
        targetFieldOfView = kCinematicResetFOV;
        break;
    case CameraMode::TOP:
        rig.SetParent(nullptr, true);
        targetFieldOfView = minimumOrtSize;
        if (const DRV_CarControllerV3* car = playerCar.Get()) {
            const eng::Transform& body = car->transform();
            targetPosition = body.position() + body.forward() * distanceOffset;
            rig.transform().SetPosition(body.position());
        }
        break;
    }
}

void DRV_Camera::ChangeCamera()
{
    // Each step tries the next view; one whose viewpoint is missing or switched off is skipped.
    for (int tries = 0; tries < 7; ++tries) {
        ++cameraSwitchCount;
        // Count 0 stands for the chase view, which has no conditions, so the cycle always has
        // somewhere to end. From any count between 0 and 5 the wrap comes within six steps, inside
        // the loop's limit of seven.
        if (cameraSwitchCount >= 6) {
            cameraSwitchCount = 0;
            cameraMode = CameraMode::TPS;
            return;
        }
        // The counter is separate from cameraMode: when a blocked wheel view falls back to the
        // chase view the count stays at 2, and the next change goes on to the fixed camera.
        switch (cameraSwitchCount) {
        case 1:
            if (useHoodCameraMode && hoodCam) {
                cameraMode = CameraMode::FPS;
                return;
            }
            break;
        case 2:
            if (useWheelCameraMode && wheelCam) {
                cameraMode = CameraMode::WHEEL;
                return;
            }
            break;
        case 3:
            if (useFixedCameraMode && fixedCam) {
                cameraMode = CameraMode::FIXED;
                return;
            }
            break;
        case 4:
            if (useCinematicCameraMode && cinematicCam) {
                cameraMode = CameraMode::CINEMATIC;
                return;
            }
            break;
        case 5:
            if (useTopCameraMode) {
                cameraMode = CameraMode::TOP;
                return;
            }
            break;
        default: break;
        }
    }
}

// ---------------------------------------------------------------- impacts

void DRV_Camera::Impact(DRV_CarControllerV3* car, const eng::Collision& collision)
{
    // The event reports collisions by controller, so those of other cars are dropped here. Only
    // the chase view uses the offsets.
    if (!car || car != playerCar.Get() || !isActiveAndEnabled() || !isRendering || cameraMode != CameraMode::TPS) return;
    if (collision.contacts.empty()) return;
    const Vec3 n = collision.contacts.front().normal;
    // A push along the rig's up (a landing) does not shake the view sideways.
    const Vec3 v = collision.relativeVelocity * (1.0f - std::abs(eng::Dot(transform().up(), n)));
    const float speed = eng::Magnitude(v);
    // A contact straight along the rig's up axis scales the velocity to zero, and this exit avoids
    // dividing by it below.
    if (speed <= 0.0f) return;
    const float headOn = std::abs(eng::Dot(n, v / speed));
    // Scraping along a wall at 20 m/s with a head-on share of 0.2 gives 4 and is ignored; a share
    // of 0.3 gives 6 and shakes the view.
    if (speed * headOn < kImpactThreshold) return;
    collisionVector = transform().InverseTransformDirection(v) / kImpactScale;
    // Subtracting lets quick successive hits add up, while the rotation on the next line is
    // replaced by the latest hit.
    collisionPos -= 5.0f * collisionVector;
    collisionRot = eng::Euler(-10.0f * collisionVector.z, -10.0f * collisionVector.y, -10.0f * collisionVector.x);
    if (const eng::Camera* camera = thisCam.Get()) {
        // Narrows the view by up to 15 degrees. The dip is brief, as ChaseView writes a new target
        // on its next run.
        targetFieldOfView = camera->fieldOfView - eng::Clamp(eng::Magnitude(collision.relativeVelocity), 0.0f, 15.0f);
    }
    // Past the threshold the product is at least 5 * 50 = 250, so the clamp always yields the full
    // 10.
    index = eng::Clamp(headOn * speed * 50.0f, 0.0f, 10.0f);
}

// ---------------------------------------------------------------- obstacles

eng::Vec3 DRV_Camera::LookFrom(const DRV_CarControllerV3& car)
{
    return car.transform().TransformPoint({0.0f, kLookFromHeight, 0.0f});
}

std::uint32_t DRV_Camera::AllButVehicleLayer() const
{
    const int vehicles = world().layers().NameToLayer(DRV_Settings::Of(world()).DRVLayer);
    // An unknown layer name gives a negative index, which must not reach the shift; every layer is
    // tested then. Otherwise just that one bit is cleared, bit 9 for layer 9.
    return vehicles < 0 ? eng::Layers::kAll : eng::Layers::kAll & ~(1u << vehicles);
}

eng::Vec3 DRV_Camera::EyePosition() const
{
    if (const eng::Camera* camera = thisCam.Get()) return camera->transform().position();
    return transform().position();
}

std::optional<DRV_Camera::Obstacle> DRV_Camera::ObstacleBetween(eng::Vec3 from, std::uint32_t mask) const
{
    eng::PhysicsWorld* physics = world().GetSubsystem<eng::PhysicsWorld>();
    const DRV_CarControllerV3* car = playerCar.Get();
    // Without physics or a car nothing counts as an obstacle, so no view gives way.
    if (!physics || !car) return std::nullopt;
    const std::optional<eng::RaycastHit> hit =
        physics->Linecast(from, EyePosition(), mask, eng::QueryTriggers::Ignore, playerRigid.Get());
    if (!hit) return std::nullopt;
    const eng::Collider* collider = hit->collider.Get();
    if (!collider || collider->isTrigger || car->object().IsSelfOrAncestorOf(collider->object())) return std::nullopt;
    return Obstacle{hit->point, hit->normal};
}

bool DRV_Camera::IsObstacle(eng::Vec3 from) const { return ObstacleBetween(from, AllButVehicleLayer()).has_value(); }

void DRV_Camera::PushIn(eng::Vec3 from)
{
    // Pulling in follows the rig's own mask, whereas IsObstacle tests everything but the vehicle
    // layer. The default of -1 converts to all 32 bits set.
    const std::optional<Obstacle> obstacle = ObstacleBetween(from, static_cast<std::uint32_t>(occlusionLayerMask));
    if (!obstacle) return;
    // The whole rig moves, so the eye (shake included) lands just in front of the obstacle.
    const Vec3 eye = obstacle->point + obstacle->normal * kObstacleClearance;
    // The rig is moved by the eye's error, not set to the target point, because pivot and lens
    // offsets lie between the two.
    transform().SetPosition(transform().position() + (eye - EyePosition()));
}

// ---------------------------------------------------------------- auto focus

void DRV_Camera::AutoFocus()
{
    if (DRV_CarControllerV3* car = playerCar.Get()) {
        // Stops the running fit first; two at once would pull distance and height toward different
        // sizes.
        StopRoutine(focusRoutine);
        focusRoutine = StartRoutine(FitToBounds({car->object().handle(), nullptr, nullptr}, false));
    }
}

void DRV_Camera::AutoFocus(eng::Object& b1)
{
    StopRoutine(focusRoutine);
    focusRoutine = StartRoutine(FitToBounds({b1.handle(), nullptr, nullptr}, true));
}

void DRV_Camera::AutoFocus(eng::Object& b1, eng::Object& b2)
{
    StopRoutine(focusRoutine);
    focusRoutine = StartRoutine(FitToBounds({b1.handle(), b2.handle(), nullptr}, true));
}

void DRV_Camera::AutoFocus(eng::Object& b1, eng::Object& b2, eng::Object& b3)
{
    StopRoutine(focusRoutine);
    focusRoutine = StartRoutine(FitToBounds({b1.handle(), b2.handle(), b3.handle()}, true));
}

// Takes handles because the objects may disappear between frames; each frame skips the empty ones
// and measures the rest afresh. Several objects have their sizes summed, so a group is seen from
// further away.
eng::Routine DRV_Camera::FitToBounds(std::array<eng::Handle<eng::Object>, 3> objects, bool sumOfObjects)
{
    float elapsed = 0.0f;
    while (elapsed < kAutoFocusSeconds) {
        float extent = 0.0f;
        for (const eng::Handle<eng::Object>& handle : objects) {
            if (const eng::Object* o = handle.Get()) {
                const float e = LargestHalfExtent(*o);
                extent = sumOfObjects ? extent + e : std::max(extent, e);
            }
        }
        const float dt = world().time().deltaTime();
        // Nothing drawn (no bounds): the authored distance and height stay.
        if (extent > 0.0f) {
            // Writes straight into the authored settings, so a finished fit replaces the
            // configured distance and height.
            TPSDistance = eng::Lerp(TPSDistance, kFocusDistancePerExtent * extent, dt);
            TPSHeight = eng::Lerp(TPSHeight, kFocusHeightPerExtent * extent, dt);
        }
        elapsed += dt;
        co_await eng::NextFrame{};
    }
}

// ---------------------------------------------------------------- fields

void DRV_Camera::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "isRendering", isRendering);
    eng::Field(v, "thisCam", thisCam);
    eng::Field(v, "pivot", pivot);
    eng::Field(v, "cameraMode", cameraMode);
    eng::Field(v, "useTopCameraMode", useTopCameraMode);
    eng::Field(v, "useHoodCameraMode", useHoodCameraMode);
    eng::Field(v, "useOrbitInTPSCameraMode", useOrbitInTPSCameraMode);
    eng::Field(v, "useOrbitInHoodCameraMode", useOrbitInHoodCameraMode);
    eng::Field(v, "useWheelCameraMode", useWheelCameraMode);
    eng::Field(v, "useFixedCameraMode", useFixedCameraMode);
    eng::Field(v, "useCinematicCameraMode", useCinematicCameraMode);
    eng::Field(v, "useOrthoForTopCamera", useOrthoForTopCamera);
    eng::Field(v, "useOcclusion", useOcclusion);
    eng::Field(v, "occlusionLayerMask", occlusionLayerMask);
    eng::Field(v, "useAutoChangeCamera", useAutoChangeCamera);
    eng::Field(v, "topCameraAngle", topCameraAngle);
    eng::Field(v, "maximumZDistanceOffset", maximumZDistanceOffset);
    eng::Field(v, "topCameraDistance", topCameraDistance);
    eng::Field(v, "TPSDistance", TPSDistance);
    eng::Field(v, "TPSHeight", TPSHeight);
    eng::Field(v, "TPSRotationDamping", TPSRotationDamping);
    eng::Field(v, "TPSTiltMaximum", TPSTiltMaximum);
    eng::Field(v, "TPSTiltMultiplier", TPSTiltMultiplier);
    eng::Field(v, "TPSYawAngle", TPSYawAngle);
    eng::Field(v, "TPSPitchAngle", TPSPitchAngle);
    eng::Field(v, "TPSOffsetX", TPSOffsetX);
    eng::Field(v, "TPSOffsetY", TPSOffsetY);
    eng::Field(v, "TPSAutoFocus", TPSAutoFocus);
    eng::Field(v, "TPSMinimumFOV", TPSMinimumFOV);
    eng::Field(v, "TPSMaximumFOV", TPSMaximumFOV);
    eng::Field(v, "TPSNosMinFOV", TPSNosMinFOV);
    eng::Field(v, "TPSNosMaxFOV", TPSNosMaxFOV);
    eng::Field(v, "hoodCameraFOV", hoodCameraFOV);
    eng::Field(v, "wheelCameraFOV", wheelCameraFOV);
    eng::Field(v, "minimumOrtSize", minimumOrtSize);
    eng::Field(v, "maximumOrtSize", maximumOrtSize);
    eng::Field(v, "minOrbitY", minOrbitY);
    eng::Field(v, "maxOrbitY", maxOrbitY);
    eng::Field(v, "orbitXSpeed", orbitXSpeed);
    eng::Field(v, "orbitYSpeed", orbitYSpeed);
    eng::Field(v, "orbitSmooth", orbitSmooth);
    eng::Field(v, "nosParticles", nosParticles);
    // The handles from here on are filled in by SetTarget and Acquire while running, unlike the
    // settings above.
    eng::RuntimeField(v, "playerCar", playerCar);
    eng::RuntimeField(v, "playerRigid", playerRigid);
    eng::RuntimeField(v, "hoodCam", hoodCam);
    eng::RuntimeField(v, "wheelCam", wheelCam);
    eng::RuntimeField(v, "fixedCam", fixedCam);
    eng::RuntimeField(v, "cinematicCam", cinematicCam);
}
