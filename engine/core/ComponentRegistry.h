#pragma once
#include "engine/core/Component.h"

#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// Component types by the names scene and template files use. Registration is explicit (each
/// module registers its own types once at start-up), so nothing depends on static
/// initialisation order.
class ComponentRegistry {
public:
    template <typename T>
    static void Register(std::string_view name)
    {
        ComponentType& type = ComponentType::Of<T>();
        type.name = name;
        Add(type);
    }

    /// The type registered under `name`, or nullptr.
    static const ComponentType* Find(std::string_view name);
    /// Every registered name, sorted, for error messages.
    static std::vector<std::string> Names();

private:
    static void Add(ComponentType& type);
};

} // namespace eng
