/*
 * Measures a vehicle from its object tree, turning collider and wheel positions into the vehicle's
 * own frame. A body box, a car controller and at least one complete wheel are required, and
 * lacking any of them ends in an error; the cabin is optional.
 */
#include "game/looks/VehicleShape.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/WheelCollider.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_WheelCollider.h"

#include <fmt/format.h>

#include <utility>

namespace {

// A box collider's centre and size in the vehicle's frame.
bool ReadBox(const eng::Object& vehicle, std::string_view child, eng::Vec3& centre, eng::Vec3& size)
{
    const eng::Object* part = vehicle.Find(child);
    const eng::BoxCollider* box = part ? part->GetComponent<eng::BoxCollider>() : nullptr;
    // The outputs are left untouched on failure, so the caller's defaults survive.
    if (!box) return false;
    // Going through world space takes in the offset, rotation and scale of every node between the
    // child and the vehicle.
    centre = vehicle.transform().InverseTransformPoint(part->transform().TransformPoint(box->center));
    // Scaled but not rotated: the size is measured along the child's own axes.
    size = box->size * part->transform().lossyScale();
    return true;
}

} // namespace

eng::Result<VehicleShape> VehicleShape::FromVehicle(const eng::Object& vehicle)
{
    const auto fail = [&](std::string what) {
        return eng::Error{eng::Error::Kind::Invalid, vehicle.name(), 0, std::move(what)};
    };
    VehicleShape shape;
    if (!ReadBox(vehicle, "Body", shape.bodyCentre, shape.bodySize)) return fail("no \"Body\" box collider to shape the body from");
    // The result is ignored because a missing cabin is allowed and leaves cabinSize at zero.
    ReadBox(vehicle, "Cabin", shape.cabinCentre, shape.cabinSize);

    const auto* car = vehicle.GetComponent<DRV_CarControllerV3>();
    if (!car) return fail("no DRV_CarControllerV3 pairing wheels with their models");
    const std::pair<const eng::Handle<DRV_WheelCollider>*, const eng::Handle<eng::Object>*> pairs[] = {
        {&car->FrontLeftWheelCollider, &car->FrontLeftWheelTransform},
        {&car->FrontRightWheelCollider, &car->FrontRightWheelTransform},
        {&car->RearLeftWheelCollider, &car->RearLeftWheelTransform},
        {&car->RearRightWheelCollider, &car->RearRightWheelTransform},
    };
    for (const auto& [colliderHandle, modelHandle] : pairs) {
        const DRV_WheelCollider* collider = colliderHandle->Get();
        const eng::Object* model = modelHandle->Get();
        const eng::WheelCollider* wheel = collider ? collider->object().GetComponent<eng::WheelCollider>() : nullptr;
        // An incomplete pair is skipped, so an index into `wheels` does not reliably tell which
        // corner a wheel belongs to.
        if (!wheel || !model) continue;
        const eng::Vec3 mount = vehicle.transform().InverseTransformPoint(collider->transform().position());
        const eng::Vec3 rest = vehicle.transform().InverseTransformPoint(model->transform().position());
        WheelPlacement placed;
        placed.model = model->name();
        placed.centre = {mount.x, rest.y, mount.z};
        // A collider radius of 0.3 under a vertical scale of 1.1 gives 0.33.
        placed.radius = wheel->radius * collider->transform().lossyScale().y;
        placed.isLeft = mount.x < 0.0f;
        shape.wheels.push_back(std::move(placed));
    }
    if (shape.wheels.empty()) return fail("no wheel with both a wheel collider and a model");
    return shape;
}
