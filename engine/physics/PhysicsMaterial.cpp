/*
 * Builds the fallback surface once, on first use, and hands out that same pointer afterwards.
 */
#include "engine/physics/PhysicsMaterial.h"

namespace eng {

const std::shared_ptr<const PhysicsMaterial>& PhysicsMaterial::Default()
{
    static const std::shared_ptr<const PhysicsMaterial> material =
        std::make_shared<const PhysicsMaterial>(PhysicsMaterial{"Default", 0.6f, 0.6f, 0.0f});
    return material;
}

} // namespace eng
