/*
 * Keeps one sorted map from name to component type, storing pointers to the types rather than
 * copies.
 */
#include "engine/core/ComponentRegistry.h"

#include <algorithm>
#include <map>

namespace eng {
namespace {
// std::less<> lets Find search by string_view without building a string.
std::map<std::string, ComponentType*, std::less<>>& Types()
{
    static std::map<std::string, ComponentType*, std::less<>> types;
    return types;
}
} // namespace

// A later type with the same name replaces the earlier one.
void ComponentRegistry::Add(ComponentType& type) { Types()[type.name] = &type; }

const ComponentType* ComponentRegistry::Find(std::string_view name)
{
    const auto& types = Types();
    auto it = types.find(name);
    return it == types.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::Names()
{
    std::vector<std::string> names;
    for (const auto& [name, type] : Types()) names.push_back(name);
    return names;
}

} // namespace eng
