#pragma once
#include <cstdint>

namespace eng::physics_detail {

struct Engine;

// A component's place in the physics world while it is registered. Copies of a component
// start unregistered: the copy registers itself when it is enabled.
struct Link {
    Engine* engine = nullptr;
    std::int32_t slot = -1;
    std::uint32_t serial = 0;   // never reused; names the component in contact bookkeeping

    Link() = default;
    Link(const Link&) {}
    Link& operator=(const Link&) { return *this; }

    void Reset()
    {
        engine = nullptr;
        slot = -1;
        serial = 0;
    }
};

} // namespace eng::physics_detail
