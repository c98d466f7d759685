#pragma once
#include <memory>
#include <string>

namespace eng {

/// How a surface rubs and bounces. Materials are shared assets compared by identity: colliders
/// hold a shared pointer, and tables keyed on the surface (ground materials) compare pointers.
/// Where two colliders touch, each value is the average of the two materials'.
struct PhysicsMaterial {
    std::string name;
    float dynamicFriction = 0.6f;
    // Kept with the asset; the solver has one friction coefficient and uses the dynamic one.
    float staticFriction = 0.6f;
    float bounciness = 0.0f;   // 0 (no bounce) .. 1 (elastic)

    /// The material of colliders that name none: one shared instance for the process.
    static const std::shared_ptr<const PhysicsMaterial>& Default();
};

} // namespace eng
