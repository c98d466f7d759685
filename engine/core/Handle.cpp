/*
 * Issues and retires the per-thread slots behind handles. Register reuses a freed slot or grows
 * the vector, Release empties a slot and advances its generation, and HandleOf pairs an entity's
 * slot with the current generation.
 */
#include "engine/core/Handle.h"

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace eng {

std::vector<HandleRegistry::Slot>& HandleRegistry::Slots()
{
    // Slot 0 is never issued, so a zero-initialised handle is always empty.
    thread_local std::vector<Slot> owned(1);
    return owned;
}

std::vector<std::uint32_t>& HandleRegistry::FreeList()
{
    thread_local std::vector<std::uint32_t> free;
    return free;
}

void HandleRegistry::Publish(const std::vector<Slot>& owned)
{
    slots = owned.data();
    slotCount = static_cast<std::uint32_t>(owned.size());
}

std::uint32_t HandleRegistry::Register(void* entity)
{
    auto& owned = Slots();
    auto& free = FreeList();
    if (!free.empty()) {
        const std::uint32_t index = free.back();
        free.pop_back();
        owned[index].entity = entity;
        return index;
    }
    owned.push_back({entity, 1});
    // push_back may move the storage, so the published pointer and count must follow; reusing a
    // freed slot changes neither.
    Publish(owned);
    return static_cast<std::uint32_t>(owned.size() - 1);
}

void HandleRegistry::Release(std::uint32_t index)
{
    Slot& slot = Slots()[index];
    slot.entity = nullptr;
    // A handle {5, 1} stops resolving once slot 5 reaches generation 2, even after a new entity
    // moves in.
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
