#pragma once
#include "game/looks/Cockpit.h"
#include "game/looks/Colour.h"
#include "game/looks/LookPart.h"
#include "game/looks/VehicleShape.h"
#include "game/looks/WheelMesh.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Texture names a vehicle's look uses.
struct VehicleTextureNames {
    static constexpr const char* kPaint = "Paint";
    static constexpr const char* kGlass = "Glass";
    static constexpr const char* kTrim = "Trim";
    static constexpr const char* kHeadLight = "Head Light";
    static constexpr const char* kTailLight = "Tail Light";
    static constexpr const char* kIndicator = "Indicator";
    static constexpr const char* kReverseLight = "Reverse Light";
    static constexpr const char* kInterior = "Interior";
    static constexpr const char* kTyre = "Tyre";
    static constexpr const char* kRim = "Rim";
    static constexpr const char* kShadow = "Shadow";
};

// How a vehicle is dressed: its paint and its rims.
struct VehicleStyle {
    Colour paint = Hex(0xe8462a);
    RimStyle rims = RimStyle::FiveSpoke;
    Colour rimFinish = Hex(0xc8ccd2);
    bool hasRearWing = false;

    /// The colours each of our vehicles leaves the factory in, by vehicle name; others get the
    /// game's orange-red.
    static VehicleStyle ForVehicle(std::string_view vehicleName);
};

// A wheel's mesh, to hang under its model object (centred on it).
struct WheelLook {
    std::string model;
    LookPart part;
};

struct VehicleLook {
    LookPart body;                  // in the vehicle's frame
    std::optional<Cockpit> cockpit; // where the driver sits, when the vehicle has a cabin
    LookPart steeringWheel;         // in its own frame (Cockpit::wheelCentre, leaning back); empty without a cabin
    std::vector<WheelLook> wheels;
    LookPart shadow;                // a soft dark quad on the ground under the body, vehicle frame
    std::map<std::string, eng::Image, std::less<>> textures;
};

/// A vehicle's whole look from its shape: the body with paint, glass, trim, lamps and the cabin's
/// inside, the steering wheel, a wheel for each wheel model in `style`'s rims, and the shadow
/// under it.
VehicleLook BuildVehicleLook(const VehicleShape& shape, const VehicleStyle& style);
