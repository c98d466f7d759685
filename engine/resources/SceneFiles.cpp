/*
 * Builds objects and components from a JSON scene or template file in two stages. TreeBuilder
 * first makes the whole tree and queues each component with its JSON; ReadFields then lets the
 * queued components read their plain values and, in a second round, their references, which
 * ReferenceResolver turns into handles. A reference to a template calls back into Template, which
 * may load a further file with a builder of its own. Problems are recorded in the JsonReader and
 * do not stop the build, so the loaders ask reader.ok() before they keep the tree or discard it.
 */
#include "engine/resources/SceneFiles.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/math/Rotation.h"
#include "engine/resources/Json.h"
#include "engine/resources/JsonFields.h"
#include "engine/resources/Resources.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <optional>
#include <functional>
#include <span>
#include <vector>

namespace eng {
namespace {

// What was built for one component, kept for the reference pass.
struct PendingComponent {
    // Borrowed from its object, so no component of the tree may be removed between Build and the
    // end of ReadFields.
    Component* component;
    JsonObject json;
};

// Turns a reference path of a file into the object or component it names.
class ReferenceResolver {
public:
    // `component` is the object that carries the component, and relative paths start from it. The
    // tops and the template loader are borrowed, so a resolver must not outlive the ReadFields
    // call that made it.
    ReferenceResolver(Object& component, std::span<Object* const> tops,
                      const std::function<Result<Object*>(std::string_view)>& templates)
        : owner(&component), fileTops(tops), loadTemplate(&templates)
    {
    }

    // On a failure `handle` keeps its old value; only null, an empty string or a found target
    // changes it.
    void operator()(const JsonValue& v, HandleBase& handle, const ReferenceTarget& target) const
    {
        if (v.Json() && v.Json()->is_null()) {
            handle = {};
            return;
        }
        const std::string path = v.AsString();
        // Besides meaning "no object", this keeps front() here and in Resolve from being called on
        // an empty string.
        if (path.empty()) {
            handle = {};
            return;
        }
        Object* object = nullptr;
        if (path.front() == '@') {
            Result<Object*> found = (*loadTemplate)(std::string_view(path).substr(1));
            if (!found) {
                v.Fail("template \"" + path.substr(1) + "\" could not be loaded: " + found.error().ToString());
                return;
            }
            object = *found;
        } else {
            object = Resolve(path);
        }
        if (!object) {
            v.Fail("no object at \"" + path + "\"");
            return;
        }
        const HandleBase found = target.Find(*object);
        if (!found.Raw()) {
            v.Fail("\"" + object->name() + "\" has no " + target.kind + " for this reference");
            return;
        }
        handle = found;
    }

private:
    // Walks one part at a time: for "../Wheel FL" it steps to the parent and then looks up "Wheel
    // FL". A leading "/" starts from the first top with the given name, so a later top of the same
    // name cannot be reached this way. A step that finds nothing makes `at` null, which ends the
    // walk with a null result.
    Object* Resolve(std::string_view path) const
    {
        const Object* at = owner;
        if (path.front() == '/') {
            path.remove_prefix(1);
            const std::size_t slash = path.find('/');
            const std::string_view first = path.substr(0, slash);
            at = nullptr;
            for (Object* top : fileTops) {
                if (top->name() == first) {
                    at = top;
                    break;
                }
            }
            if (!at) return nullptr;
            path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        }
        while (!path.empty() && at) {
            const std::size_t slash = path.find('/');
            const std::string_view part = path.substr(0, slash);
            if (part == "..") {
                at = at->parent();
            } else if (part != ".") {
                at = at->Find(part);
            }
            path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        }
        return const_cast<Object*>(at);
    }

    Object* owner;
    std::span<Object* const> fileTops;
    const std::function<Result<Object*>(std::string_view)>* loadTemplate;
};

// A placement a world can hold: 100 km from the origin, a thousandfold scale either way.
constexpr float kMaxCoordinate = 1.0e5f;
constexpr float kMaxDegrees = 3600.0f;
constexpr float kMinScale = 1.0e-3f;
constexpr float kMaxScale = 1.0e3f;

// A vector field of `json` whose every component has a size from `low` to `high`, either sign; a
// value outside is reported at its line and reads as `fallback`.
glm::vec3 Within(const JsonObject& json, std::string_view field, glm::vec3 fallback, float low, float high)
{
    const std::optional<JsonValue> value = json.Find(field);
    if (!value) return fallback;
    const glm::vec3 read = value->AsVec3();
    // One bad component discards the whole vector. The condition states what passes, so a NaN
    // fails it too. As a scale, -2 passes because its size 2 lies between 0.001 and 1000, while 0
    // is refused.
    for (int k = 0; k < 3; ++k) {
        const float size = std::fabs(read[k]);
        if (size >= low && size <= high) continue;
        value->Fail(low > 0.0f ? fmt::format("expected \"{}\" from {:g} to {:g} either sign, found {:g}", field, low, high, read[k])
                               : fmt::format("expected \"{}\" from {:g} to {:g}, found {:g}", field, -high, high, read[k]));
        return fallback;
    }
    return read;
}

class TreeBuilder {
public:
    TreeBuilder(World& target, std::function<Result<Object*>(std::string_view)> loadTemplate)
        : world(target), templates(std::move(loadTemplate))
    {
    }

    // Creates the object, then its components, then its children by recursion. A null parent makes
    // a template, which the loaders can later promote or discard as a whole. An unknown layer or
    // component type is reported and skipped, and the build goes on.
    Object& Build(const JsonObject& json, Object* parent)
    {
        const std::string name = json.String("name");
        Object& object = parent ? world.CreateObject(name, parent) : world.CreateTemplate(name);
        object.SetTag(json.String("tag", "Untagged"));
        if (auto layer = json.Find("layer")) {
            const std::string layerName = layer->AsString();
            const int index = world.layers().NameToLayer(layerName);
            if (index < 0) {
                layer->Fail("unknown layer \"" + layerName + "\"");
            } else {
                object.SetLayer(index);
            }
        }
        object.SetActive(json.Bool("active", true));
        object.transform().SetLocalPosition(Within(json, "position", glm::vec3(0.0f), 0.0f, kMaxCoordinate));
        object.transform().SetLocalRotation(Euler(Within(json, "rotation", glm::vec3(0.0f), 0.0f, kMaxDegrees)));
        object.transform().SetLocalScale(Within(json, "scale", glm::vec3(1.0f), kMinScale, kMaxScale));

        for (const JsonObject& c : json.Objects("components", {})) {
            const std::string type = c.String("type");
            const ComponentType* componentType = ComponentRegistry::Find(type);
            if (!componentType) {
                c.Get("type").Fail("unknown component type \"" + type + "\"");
                continue;
            }
            Component* component = object.AddComponent(*componentType);
            if (!component) {
                c.Get("type").Fail("component type \"" + type + "\" cannot be created from a file");
                continue;
            }
            component->SetEnabled(c.Bool("enabled", true));
            pending.push_back({component, c});
        }
        for (const JsonObject& child : json.Objects("children", {})) Build(child, &object);
        // Comes after the object's fields have been asked for; a new field must be read above this
        // line, or files using it would be refused.
        json.RejectUnknownFields();
        return object;
    }

    // Runs after every object of the file exists, so paths can point anywhere in it.
    void ReadFields(std::span<Object* const> fileTops)
    {
        for (auto& p : pending) {
            JsonFieldReader values(JsonFieldReader::Pass::Values, p.json);
            p.component->Describe(values);
            // Build asks only for "type" and "enabled"; the other names become known when Describe
            // asks for them, so the check has to wait until here.
            p.json.RejectUnknownFields();
        }
        // A template loaded from here gets another TreeBuilder with its own queue, so `pending`
        // does not change under this loop.
        for (auto& p : pending) {
            JsonFieldReader references(JsonFieldReader::Pass::References, p.json,
                                       ReferenceResolver(p.component->object(), fileTops, templates));
            p.component->Describe(references);
        }
    }

private:
    World& world;
    std::function<Result<Object*>(std::string_view)> templates;
    std::vector<PendingComponent> pending;
};

void ReadLayers(World& world, const JsonObject& top)
{
    for (const JsonValue& name : top.Array("layers", {})) {
        if (world.layers().Declare(name.AsString()) < 0) name.Fail("no free layer for \"" + name.AsString() + "\"");
    }
    // Read after the layers, so an entry may name a layer declared in the same file.
    for (const JsonValue& entry : top.Array("collisions", {})) {
        const std::vector<JsonValue> parts = entry.AsArray();
        if (parts.size() != 3) {
            entry.Fail("expected [\"LayerA\", \"LayerB\", true or false]");
            continue;
        }
        const int a = world.layers().NameToLayer(parts[0].AsString());
        const int b = world.layers().NameToLayer(parts[1].AsString());
        if (a < 0 || b < 0) {
            entry.Fail("unknown layer in collision entry");
            continue;
        }
        world.layers().SetCollides(a, b, parts[2].AsBool());
    }
}

} // namespace

SceneFiles::SceneFiles(World& w, const Resources& r) : world(&w), resources(&r) {}

Status SceneFiles::LoadScene(std::string_view path)
{
    Result<JsonDocument> document = resources->LoadJson(path);
    if (!document) return document.error();
    JsonReader reader(*document);
    const JsonObject top = reader.Root().AsObject();
    // Has to precede the objects, because Build looks up their layers by name.
    ReadLayers(*world, top);

    TreeBuilder builder(*world, [this](std::string_view p) { return Template(p); });
    std::vector<Object*> roots;
    for (const JsonObject& object : top.Objects("objects")) roots.push_back(&builder.Build(object, nullptr));
    top.RejectUnknownFields();
    if (reader.ok()) builder.ReadFields(roots);
    if (!reader.ok()) {
        for (Object* root : roots) world->DiscardTemplate(*root);
        return reader.error();
    }
    // Up to here the roots are templates, as Build was given no parent. Promoting them only after
    // both passes succeed keeps the objects of a faulty file out of the scene.
    for (Object* root : roots) world->PromoteTemplate(*root);
    return {};
}

Result<Object*> SceneFiles::Template(std::string_view path)
{
    // A handle that no longer leads to an object falls through to a new load, which replaces the
    // entry.
    if (auto it = templates.find(path); it != templates.end()) {
        if (Object* cached = it->second.Get()) return cached;
    }
    // The cache is filled only after a load succeeds, so a template that refers to itself is
    // loaded again at each level. Depths 0 to 16 are let in, which makes 17 nested loads; the next
    // is refused, and that error fails the outer loads in turn.
    if (loadingDepth > 16) {
        return Error{Error::Kind::Invalid, std::string(path), 0, "templates refer to each other in a loop"};
    }
    Result<JsonDocument> document = resources->LoadJson(path);
    if (!document) return document.error();
    JsonReader reader(*document);
    const JsonObject top = reader.Root().AsObject();
    ++loadingDepth;
    TreeBuilder builder(*world, [this](std::string_view p) { return Template(p); });
    Object& root = builder.Build(top.Object("object"), nullptr);
    top.RejectUnknownFields();
    Object* const tops[] = {&root};
    if (reader.ok()) builder.ReadFields(tops);
    --loadingDepth;
    if (!reader.ok()) {
        world->DiscardTemplate(root);
        return reader.error();
    }
    templates[std::string(path)] = root.handle();
    return &root;
}

// The returned function captures this object, which has to outlive it, and loads into the world
// given to the constructor, whichever world it is called with.
SceneBuilder SceneFiles::Builder(std::string path)
{
    return [this, path = std::move(path)](World&) { return LoadScene(path); };
}

} // namespace eng
