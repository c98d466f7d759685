#pragma once
#include <cstdint>
#include <type_traits>
#include <vector>

namespace eng {

class Object;
class Component;

/// Generational slots for every live object and component. A handle names a slot and the
/// generation it was issued for; once the entity dies the generation moves on and every
/// handle to it reads as empty.
///
/// One registry per thread: a world and its objects live on the thread that made them, so
/// worlds on two threads share nothing, and worlds on one thread simply draw distinct slots.
class HandleRegistry {
public:
    struct Slot {
        void* entity = nullptr;
        std::uint32_t generation = 1;
    };

    static std::uint32_t Register(void* entity);
    static void Release(std::uint32_t index);
    static void* Resolve(std::uint32_t index, std::uint32_t generation)
    {
        if (index == 0 || index >= slotCount) return nullptr;
        const Slot& slot = slots[index];
        return slot.generation == generation ? slot.entity : nullptr;
    }
    static std::uint32_t GenerationOf(std::uint32_t index) { return slots[index].generation; }

private:
    static std::vector<Slot>& Slots();
    static std::vector<std::uint32_t>& FreeList();
    static void Publish(const std::vector<Slot>& owned);

    // This thread's slots as plain values, so the hot lookups above read them without the
    // first-use checks a thread-local vector would cost; Publish keeps them in step with Slots().
    static inline thread_local const Slot* slots = nullptr;
    static inline thread_local std::uint32_t slotCount = 0;
};

struct HandleBase;
/// The handle of a live object or component (empty for nullptr).
HandleBase HandleOf(const Object* object);
HandleBase HandleOf(const Component* component);

/// The untyped part of a handle; what field visitors see.
struct HandleBase {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    void* Raw() const { return HandleRegistry::Resolve(index, generation); }
    bool operator==(const HandleBase&) const = default;
};

/// A reference to an object or component that may die: reads as empty once it is gone.
template <typename T>
class Handle : public HandleBase {
    static_assert(std::is_same_v<T, Object> || std::is_base_of_v<Component, T>);

public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* entity) : HandleBase(HandleOf(entity)) {}
    explicit Handle(HandleBase base) : HandleBase(base) {}
    template <typename U, typename = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Handle(const Handle<U>& other) : HandleBase(other) {}

    /// The entity, or nullptr when it has been destroyed or was never set.
    T* Get() const
    {
        void* raw = Raw();
        if constexpr (std::is_same_v<T, Object>) {
            return static_cast<Object*>(raw);
        } else {
            return static_cast<T*>(static_cast<Component*>(raw));
        }
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& other) const { return HandleBase::operator==(other); }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
};

} // namespace eng
