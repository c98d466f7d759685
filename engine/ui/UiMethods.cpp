/*
 * Holds one table of callbacks for the whole process, keyed by component type name and method
 * name. Register fills it and Invoke searches it afresh on every call, so a binding stores only
 * names and a handle.
 */
#include "engine/ui/UiMethods.h"

#include "engine/core/Log.h"

#include <vector>

namespace eng {

namespace {

struct Entry {
    std::string component;
    std::string method;
    UiMethods::Method call;
};

// The table is built on first use, so registering during static initialisation works in whatever
// order the files are initialised.
std::vector<Entry>& Table()
{
    static std::vector<Entry> table;
    return table;
}

} // namespace

void UiMethods::Register(std::string_view component, std::string_view method, Method call)
{
    // Registering the same pair again replaces its callback, so a pair has at most one entry.
    for (Entry& e : Table()) {
        if (e.component == component && e.method == method) {
            e.call = std::move(call);
            return;
        }
    }
    Table().push_back({std::string(component), std::string(method), std::move(call)});
}

void UiMethods::Clear() { Table().clear(); }

void UiMethods::Invoke(const UiBinding& binding, std::string_view widget)
{
    Object* target = binding.target.Get();
    if (!target) {
        log::Error("UI: {} is bound to {}.{} on an object that is gone", widget, binding.component, binding.method);
        return;
    }
    const Entry* entry = nullptr;
    for (const Entry& e : Table()) {
        if (e.component == binding.component && e.method == binding.method) entry = &e;
    }
    if (!entry) {
        log::Error("UI: {} is bound to {}.{}, which no module registered", widget, binding.component, binding.method);
        return;
    }
    // The first component with exactly this type name gets the call; later ones of the same type
    // are passed over.
    for (std::size_t i = 0; i < target->componentCount(); ++i) {
        Component* c = target->component(i);
        if (c->type().name == binding.component) {
            entry->call(*c);
            return;
        }
    }
    log::Error("UI: {} is bound to {}.{} but \"{}\" has no {}", widget, binding.component, binding.method, target->name(),
               binding.component);
}

} // namespace eng
