#include "game/vehicle/DRV_Devices.h"

#include "engine/core/Object.h"

namespace {

// One world shows a race at a time on a thread; reads as empty once the devices are gone.
thread_local eng::Handle<DRV_Devices> published;

} // namespace

DRV_Devices* DRV_Devices::Of(const eng::World& world)
{
    DRV_Devices* devices = published.Get();
    return devices && devices->isActiveAndEnabled() && &devices->world() == &world ? devices : nullptr;
}

void DRV_Devices::OnEnable() { published = this; }

void DRV_Devices::OnDisable()
{
    if (published.Get() == this) published = nullptr;
}
