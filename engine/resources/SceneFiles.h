#pragma once
#include "engine/core/Result.h"
#include "engine/core/World.h"

#include <map>
#include <string>
#include <string_view>

namespace eng {

class Resources;

/// Loads scene and template files into a world and keeps every loaded template by path.
///
/// A file is a JSON object. A scene file has "objects" (and may declare "layers" and
/// "collisions": [["LayerA", "LayerB", false], ...]); a template file has one "object".
/// An object has "name" and optional "tag", "layer", "active", "position", "rotation"
/// (Euler degrees), "scale", "components" and "children". A component is {"type": name,
/// "enabled": bool, <field>: value, ...} with the fields its type describes; unknown fields
/// are errors. A reference field holds a path: "Body/Wheel FL" from the component's object,
/// ".." for its parent, "/Car/Body" from the top of the file, "@templates/Ball" for a
/// template, or null.
class SceneFiles final : public Subsystem {
public:
    SceneFiles(World& world, const Resources& resources);

    /// Builds the scene file at `path` (e.g. "scenes/Demo") into the active scene. Nothing is
    /// added when the file is malformed; the error names the file, the line and the problem.
    Status LoadScene(std::string_view path);
    /// The template at `path` (e.g. "templates/Ball"), loaded on first use.
    Result<Object*> Template(std::string_view path);
    /// A scene builder for World::AddScene that loads the scene file at `path`.
    SceneBuilder Builder(std::string path);

private:
    World* world;
    const Resources* resources;
    std::map<std::string, Handle<Object>, std::less<>> templates;
    int loadingDepth = 0;
};

} // namespace eng
