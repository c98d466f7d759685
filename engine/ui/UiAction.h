#pragma once
#include "engine/core/Event.h"

#include <functional>

namespace eng {

/// A widget's event with two kinds of listeners kept apart: those bound when the scene was
/// built (persistent) and those added by code at run time. Code can remove every listener it
/// added without touching the scene's. Persistent listeners run first. A copied widget keeps
/// the persistent listeners only; code adds its own to the copy.
template <typename... Args>
class UiAction {
public:
    using Id = typename Event<Args...>::Id;

    UiAction() = default;
    UiAction(const UiAction& other) : persistent(other.persistent) {}
    UiAction& operator=(const UiAction&) = delete;

    Id AddListener(std::function<void(Args...)> listener) { return runtime.Subscribe(std::move(listener)); }
    void RemoveListener(Id id) { runtime.Unsubscribe(id); }
    /// Removes every listener code added; the scene's stay.
    void RemoveAllListeners() { runtime.Clear(); }
    std::size_t listenerCount() const { return runtime.SubscriberCount(); }

    Id AddPersistentListener(std::function<void(Args...)> listener) { return persistent.Subscribe(std::move(listener)); }
    std::size_t persistentListenerCount() const { return persistent.SubscriberCount(); }

    void Invoke(Args... args)
    {
        persistent.Raise(args...);
        runtime.Raise(args...);
    }

private:
    Event<Args...> persistent;
    Event<Args...> runtime;
};

} // namespace eng
