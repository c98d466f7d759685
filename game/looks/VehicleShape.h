#pragma once
#include "engine/core/Object.h"
#include "engine/core/Result.h"
#include "engine/math/Vector.h"

#include <string>
#include <vector>

// Where a wheel's model sits, in the vehicle's frame (metres): x and z are its wheel collider's,
// y the model's resting height.
struct WheelPlacement {
    std::string model;           // the wheel model object's name ("FL Model")
    eng::Vec3 centre{0.0f};
    float radius = 0.3f;
    bool isLeft = false;         // the rim faces -x
};

// The dimensions a vehicle's look is built from, read from its template: the body and cabin
// boxes of its colliders and its wheels. Metres, in the vehicle's frame (x right, y up, z forward).
struct VehicleShape {
    eng::Vec3 bodyCentre{0.0f};
    eng::Vec3 bodySize{1.0f};
    eng::Vec3 cabinCentre{0.0f};
    eng::Vec3 cabinSize{0.0f};   // zero when the vehicle has no "Cabin" box
    std::vector<WheelPlacement> wheels;

    float BodyBottom() const { return bodyCentre.y - 0.5f * bodySize.y; }
    float BodyTop() const { return bodyCentre.y + 0.5f * bodySize.y; }
    float BodyFront() const { return bodyCentre.z + 0.5f * bodySize.z; }
    float BodyRear() const { return bodyCentre.z - 0.5f * bodySize.z; }

    /// Reads the "Body" and "Cabin" box colliders and, for each wheel the vehicle controller
    /// pairs with a model, the wheel collider's radius and position. An error names the vehicle
    /// and what is missing (no body box, no wheels).
    static eng::Result<VehicleShape> FromVehicle(const eng::Object& vehicle);
};
