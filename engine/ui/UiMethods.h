#pragma once
#include "engine/core/Component.h"

#include <functional>
#include <string>
#include <string_view>

namespace eng {

/// A click action bound in a scene file: call `method` of the `component` (its registered type
/// name) on the `target` object. Resolved when it runs, so the target may come and go.
struct UiBinding {
    Handle<Object> target;
    std::string component;
    std::string method;

    void Describe(FieldVisitor& visitor)
    {
        Field(visitor, "target", target);
        Field(visitor, "component", component);
        Field(visitor, "method", method);
    }
};

/// The methods scene files may bind widgets to, by component type name and method name
/// ("MenuManager", "StartRace"). Game modules register theirs at start-up, next to their
/// component types.
class UiMethods {
public:
    using Method = std::function<void(Component&)>;

    static void Register(std::string_view component, std::string_view method, Method call);
    /// Runs a binding; a target, component or method that is not there is logged (naming the
    /// binding) and skipped.
    static void Invoke(const UiBinding& binding, std::string_view widget);
    static void Clear();
};

} // namespace eng
