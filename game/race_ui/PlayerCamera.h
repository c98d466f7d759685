#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector.h"
#include "engine/physics/Rigidbody.h"
#include "game/race_ui/ChildCameraPosition.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>


// The race kit's own chase camera, for scenes whose player camera carries it instead of a
// DRV_Camera rig: a smooth follow behind the car tagged "Player", or one of the car's fixed and
// first-person viewpoints (ChildCameraPosition), stepped through by SwitchCameras.
class PlayerCamera : public eng::Component {
public:
    // Stored by member name; never renumber.
    enum class CameraMode : std::int32_t { Chase = 0, Fixed = 1, FirstPerson = 2 };

    eng::Handle<eng::Object> target;
    eng::Handle<eng::Rigidbody> targetBody;
    CameraMode cameraMode = CameraMode::Chase;
    float distance = 5.0f;
    float height = 1.5f;
    float lookAtHeight = 0.5f;
    float heightDamping = 5.0f;
    float rotationDamping = 2.5f;
    float distanceZoomSpeed = 5.0f;
    float distanceMultiplier = 0.05f;
    bool distanceBasedOnVelocity = true;
    float xSpeed = 100.0f;
    float ySpeed = 100.0f;
    float yMinLimit = -20.0f;
    float yMaxLimit = 30.0f;
    float xMinLimit = -60.0f;
    float xMaxLimit = 60.0f;
    bool allowOrbit = true;
    bool autoSnapRotation = true;
    bool lookLeft = false;
    bool lookRight = false;
    bool lookBack = false;
    std::vector<eng::Handle<ChildCameraPosition>> fixedCameraPositions;
    std::int32_t index = -1;   // the viewpoint in use; -1 = the chase view

    /// The next viewpoint; past the last one, back to the chase view (and, during a replay, to
    /// the cinematic camera).
    void SwitchCameras();

    void Describe(eng::FieldVisitor& v) override;

protected:
    void Update() override;
    void LateUpdate() override;

private:
    void FindTarget();
    void ReadOrbit();

    float currentHeading = 0.0f;
    float currentHeight = 0.0f;
    float currentDistance = 5.0f;
    float orbitX = 0.0f;
    float orbitY = 0.0f;
};

template <>
struct eng::EnumNames<PlayerCamera::CameraMode> {
    static constexpr std::array<std::string_view, 3> names{"Chase", "Fixed", "FirstPerson"};
};
