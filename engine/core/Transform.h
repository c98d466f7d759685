#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace eng {

class Object;

/// The pose of a scene object: local position, rotation and scale relative to the parent, with
/// the world pose derived on demand and cached until this or an ancestor moves.
/// Axes: x right, y up, z forward; rotations are quaternions, angles at interfaces in degrees.
class Transform {
public:
    explicit Transform(Object& object) : owner(&object) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    glm::vec3 localPosition() const { return localPos; }
    glm::quat localRotation() const { return localRot; }
    glm::vec3 localScale() const { return localScl; }
    void SetLocalPosition(glm::vec3 value);
    void SetLocalRotation(glm::quat value);
    void SetLocalScale(glm::vec3 value);
    /// Local position zero and local rotation identity.
    void ResetLocalPose();

    glm::vec3 position() const { Refresh(); return worldPos; }
    glm::quat rotation() const { Refresh(); return worldRot; }
    /// World scale along each local axis (exact for unrotated or uniformly scaled parents).
    glm::vec3 lossyScale() const { Refresh(); return worldScl; }
    void SetPosition(glm::vec3 value);
    void SetRotation(glm::quat value);
    void SetPositionAndRotation(glm::vec3 position, glm::quat rotation);

    /// Euler angles in degrees (pitch about x, yaw about y, roll about z), each read back in [0, 360).
    glm::vec3 eulerAngles() const;
    glm::vec3 localEulerAngles() const;
    void SetEulerAngles(glm::vec3 degrees);
    void SetLocalEulerAngles(glm::vec3 degrees);

    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }

    /// Local point → world point (scale, rotation and position applied).
    glm::vec3 TransformPoint(glm::vec3 local) const;
    /// World point → local point.
    glm::vec3 InverseTransformPoint(glm::vec3 world) const;
    /// Local direction → world direction (rotation only).
    glm::vec3 TransformDirection(glm::vec3 local) const { return rotation() * local; }
    glm::vec3 InverseTransformDirection(glm::vec3 world) const { return glm::inverse(rotation()) * world; }
    /// Local vector → world vector (scale and rotation, no position).
    glm::vec3 TransformVector(glm::vec3 local) const { return rotation() * (lossyScale() * local); }

    /// Turns about `axis` (world space) by `degrees`.
    void RotateAround(glm::vec3 point, glm::vec3 axis, float degrees);
    /// Turns by `degrees` about a local axis.
    void Rotate(glm::vec3 localAxis, float degrees);
    /// Points forward at `target`, keeping up as close to `worldUp` as possible.
    void LookAt(glm::vec3 target, glm::vec3 worldUp = glm::vec3(0, 1, 0));

    Object& object() const { return *owner; }

    /// Set whenever this pose or an ancestor's changes; whoever mirrors the pose (a physics
    /// body) clears it after syncing.
    bool hasChanged() const { return changed; }
    void ClearChanged() { changed = false; }

private:
    friend class Object;
    friend class World;
    void Refresh() const;
    void MarkDirty();
    // Called when something else moved the world pose (a parent change keeping world placement).
    void SetWorldPose(glm::vec3 position, glm::quat rotation, glm::vec3 newLocalScale);

    Object* owner;
    glm::vec3 localPos{0.0f};
    glm::quat localRot{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScl{1.0f};

    mutable glm::vec3 worldPos{0.0f};
    mutable glm::quat worldRot{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 worldScl{1.0f};
    mutable bool dirty = true;
    bool changed = true;
};

} // namespace eng
