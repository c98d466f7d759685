#pragma once
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

namespace eng {

/// A multicast callback list. Handlers run in subscription order; subscribing or unsubscribing
/// while the event is being raised is safe (a handler added during a raise first runs on the
/// next raise; one removed during a raise does not run again).
template <typename... Args>
class Event {
public:
    using Id = std::uint64_t;

    /// Adds a handler; keep the id to unsubscribe.
    Id Subscribe(std::function<void(Args...)> handler)
    {
        const Id id = ++lastId;
        handlers.push_back({id, std::move(handler)});
        return id;
    }

    /// A subscription that ends with its scope: what a handler holding references to locals
    /// needs, so an early return (a failed assertion) cannot leave it subscribed.
    class Scoped {
    public:
        Scoped(Event& source, std::function<void(Args...)> handler) : event(&source), id(source.Subscribe(std::move(handler))) {}
        ~Scoped() { event->Unsubscribe(id); }
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;

    private:
        Event* event;
        Id id;
    };

    /// Removes a handler; unknown ids are ignored.
    void Unsubscribe(Id id)
    {
        for (auto& entry : handlers) {
            if (entry.id == id) entry.id = 0;
        }
        if (raising == 0) Compact();
    }

    void Raise(Args... args)
    {
        ++raising;
        const std::size_t count = handlers.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (handlers[i].id == 0) continue;
            handlers[i].handler(args...);
        }
        if (--raising == 0) Compact();
    }

    std::size_t SubscriberCount() const
    {
        return static_cast<std::size_t>(std::count_if(handlers.begin(), handlers.end(),
                                                      [](const Entry& e) { return e.id != 0; }));
    }

    void Clear()
    {
        for (auto& entry : handlers) entry.id = 0;
        if (raising == 0) Compact();
    }

private:
    struct Entry {
        Id id;
        std::function<void(Args...)> handler;
    };

    void Compact()
    {
        handlers.erase(std::remove_if(handlers.begin(), handlers.end(), [](const Entry& e) { return e.id == 0; }),
                       handlers.end());
    }

    // A deque keeps a running handler in place when another subscribes during the raise;
    // removed entries are only erased once no raise is in progress.
    std::deque<Entry> handlers;
    Id lastId = 0;
    int raising = 0;
};

} // namespace eng
