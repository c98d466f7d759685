#include "game/vehicle/VehicleComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_SceneManager.h"
#include "game/vehicle/DRV_Skidmarks.h"
#include "game/vehicle/DRV_SkidmarksManager.h"
#include "game/vehicle/DRV_WheelCollider.h"

namespace {

// Vehicle templates are made of these engine parts too; they are registered here unless the
// engine already registered them under the same names.
template <typename T>
void RegisterIfAbsent(std::string_view name)
{
    if (!eng::ComponentRegistry::Find(name)) eng::ComponentRegistry::Register<T>(name);
}

} // namespace

void RegisterVehicleComponents()
{
    RegisterIfAbsent<eng::Rigidbody>("Rigidbody");
    RegisterIfAbsent<eng::BoxCollider>("BoxCollider");
    RegisterIfAbsent<eng::SphereCollider>("SphereCollider");
    RegisterIfAbsent<eng::CapsuleCollider>("CapsuleCollider");
    RegisterIfAbsent<eng::WheelCollider>("WheelCollider");
    eng::ComponentRegistry::Register<DRV_CarControllerV3>("DRV_CarControllerV3");
    eng::ComponentRegistry::Register<DRV_WheelCollider>("DRV_WheelCollider");
    eng::ComponentRegistry::Register<DRV_SceneManager>("DRV_SceneManager");
    eng::ComponentRegistry::Register<DRV_SkidmarksManager>("DRV_SkidmarksManager");
    eng::ComponentRegistry::Register<DRV_Skidmarks>("DRV_Skidmarks");
}
