/*
 * Turns a measured VehicleShape and a VehicleStyle into the meshes, materials and textures a
 * vehicle is drawn with. Materials refer to textures by name only, and the map filled at the end
 * of BuildVehicleLook holds an image under each of those names, so a new material name needs an
 * entry there too. The shape must hold at least one wheel, which VehicleShape::FromVehicle ensures
 * whenever it succeeds.
 */
#include "game/looks/VehicleLook.h"

#include "game/looks/BodyMesh.h"
#include "game/looks/LookTextures.h"
#include "game/looks/MeshWriter.h"

namespace {

using Names = VehicleTextureNames;

constexpr float kShadowLift = 0.03f;   // above the ground the wheels stand on
constexpr float kShadowMargin = 0.35f; // beyond the body on every side

} // namespace

// Names must match exactly, including case; any other name gets the member defaults of
// VehicleStyle. Entries that leave out the fourth value keep hasRearWing false.
VehicleStyle VehicleStyle::ForVehicle(std::string_view vehicleName)
{
    if (vehicleName == "Hatchback") return {Hex(0xf2b705), RimStyle::FiveSpoke, Hex(0xd5d9de)};
    if (vehicleName == "MuscleCar") return {Hex(0xc81d25), RimStyle::Dish, Hex(0xd9dde2)};
    if (vehicleName == "RallyCar") return {Hex(0x1f6fd1), RimStyle::Split, Hex(0xf2f2f2), true};
    if (vehicleName == "SportsCar") return {Hex(0xff5a1f), RimStyle::MultiSpoke, Hex(0x3a3d42), true};
    if (vehicleName == "Van") return {Hex(0xf4f4f0), RimStyle::FiveSpoke, Hex(0xa9afb6)};
    return {};
}

VehicleLook BuildVehicleLook(const VehicleShape& shape, const VehicleStyle& style)
{
    VehicleLook look;
    look.body.name = "Body Look";
    look.body.mesh = BuildBodyMesh(shape, style.hasRearWing);
    // Two entries share the indicator texture, so the map below needs only one image for both.
    look.body.materials = {LookMaterial{Names::kPaint, LookMaterial::Shading::Glossy},
                           LookMaterial{Names::kGlass, LookMaterial::Shading::Glossy}, LookMaterial{Names::kTrim},
                           LookMaterial{Names::kHeadLight, LookMaterial::Shading::Glowing, Colour{1.0f}, Hex(0x8c8a80)},
                           LookMaterial{Names::kTailLight, LookMaterial::Shading::Glowing, Colour{1.0f}, Hex(0x8a1010)},
                           LookMaterial{Names::kIndicator, LookMaterial::Shading::Glowing, Colour{1.0f}, Hex(0x4a2a00)},
                           LookMaterial{Names::kIndicator, LookMaterial::Shading::Glowing, Colour{1.0f}, Hex(0x4a2a00)},
                           LookMaterial{Names::kReverseLight, LookMaterial::Shading::Glowing, Colour{1.0f}, Hex(0x2c2c2c)},
                           LookMaterial{Names::kInterior}};
    look.cockpit = Cockpit::Of(shape);
    // Without a cockpit the steering wheel stays a default LookPart, so callers should test
    // `cockpit` before placing it.
    if (look.cockpit) {
        look.steeringWheel = LookPart{"Steering Wheel", BuildSteeringWheelMesh(look.cockpit->wheelRadius),
                                      {LookMaterial{Names::kTrim}, LookMaterial{Names::kPaint, LookMaterial::Shading::Glossy}}};
    }
    for (const WheelPlacement& wheel : shape.wheels) {
        // The materials follow the order of WheelSlot, tyre then rim. Each wheel gets its own mesh
        // because radius and side can differ between wheels.
        LookPart part{"Wheel Look", BuildWheelMesh(WheelSize::ForRadius(wheel.radius), style.rims, wheel.isLeft),
                      {LookMaterial{Names::kTyre}, LookMaterial{Names::kRim, LookMaterial::Shading::Glossy}}};
        look.wheels.push_back(WheelLook{wheel.model, std::move(part)});
    }

    MeshWriter blob(1);
    // A body 1.8 m wide gives 0.9 + 0.35 = 1.25, so the quad spans 2.5 m, laid out about x = 0;
    // its length is laid out about the body's centre.
    const float halfWidth = 0.5f * shape.bodySize.x + kShadowMargin;
    const float halfLength = 0.5f * shape.bodySize.z + kShadowMargin;
    // The lowest point of any wheel counts as the ground. With a centre at 0.30 and a radius of
    // 0.32 it lies at -0.02, which puts the shadow at 0.01. Calling front() on an empty list would
    // be undefined behaviour.
    float ground = shape.wheels.front().centre.y - shape.wheels.front().radius;
    for (const WheelPlacement& wheel : shape.wheels) ground = std::min(ground, wheel.centre.y - wheel.radius);
    const float y = ground + kShadowLift;
    const float z = shape.bodyCentre.z;
    blob.QuadFacing(0, {-halfWidth, y, z - halfLength}, {-halfWidth, y, z + halfLength}, {halfWidth, y, z + halfLength},
                    {halfWidth, y, z - halfLength}, {0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, eng::Up);
    look.shadow = LookPart{"Shadow", blob.Finish(), {LookMaterial{Names::kShadow, LookMaterial::Shading::Transparent}}};

    // Only the paint and the rim finish depend on the style; the other images are made without
    // arguments.
    look.textures.emplace(Names::kPaint, LookTextures::Paint(style.paint));
    look.textures.emplace(Names::kGlass, LookTextures::Glass());
    look.textures.emplace(Names::kTrim, LookTextures::Trim());
    look.textures.emplace(Names::kHeadLight, LookTextures::HeadLight());
    look.textures.emplace(Names::kTailLight, LookTextures::TailLight());
    look.textures.emplace(Names::kIndicator, LookTextures::Indicator());
    look.textures.emplace(Names::kReverseLight, LookTextures::ReverseLight());
    look.textures.emplace(Names::kInterior, LookTextures::Interior());
    look.textures.emplace(Names::kTyre, LookTextures::Tyre());
    look.textures.emplace(Names::kRim, LookTextures::Rim(style.rimFinish));
    look.textures.emplace(Names::kShadow, LookTextures::ShadowBlob());
    return look;
}
