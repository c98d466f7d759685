#include "engine/core/Handle.h"

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace eng {

std::vector<HandleRegistry::Slot>& HandleRegistry::Slots()
{
    // Slot 0 is never issued, so a zero-initialised handle is always empty.
    static std::vector<Slot> slots(1);
    return slots;
}

std::vector<std::uint32_t>& HandleRegistry::FreeList()
{
    static std::vector<std::uint32_t> free;
    return free;
}

std::uint32_t HandleRegistry::Register(void* entity)
{
    auto& slots = Slots();
    auto& free = FreeList();
    if (!free.empty()) {
        const std::uint32_t index = free.back();
        free.pop_back();
        slots[index].entity = entity;
        return index;
    }
    slots.push_back({entity, 1});
    return static_cast<std::uint32_t>(slots.size() - 1);
}

void HandleRegistry::Release(std::uint32_t index)
{
    Slot& slot = Slots()[index];
    slot.entity = nullptr;
    ++slot.generation;
    FreeList().push_back(index);
}

HandleBase HandleOf(const Object* object)
{
    if (!object || object->slot == 0) return {};
    return {object->slot, HandleRegistry::GenerationOf(object->slot)};
}

HandleBase HandleOf(const Component* component)
{
    if (!component || component->slot == 0) return {};
    return {component->slot, HandleRegistry::GenerationOf(component->slot)};
}

} // namespace eng
