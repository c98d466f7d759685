#include "game/race/PathCreator.h"

#include "engine/core/Format.h"
#include "engine/core/World.h"

#include <string>

void PathCreator::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "pathColor", pathColor);
    eng::Field(v, "nodeColor", nodeColor);
    eng::Field(v, "layoutMode", layoutMode);
}

void PathCreator::Update()
{
    const std::vector<eng::Object*> below = object().Descendants();
    nodes.clear();
    nodes.emplace_back(&object());
    for (std::size_t k = 0; k < below.size(); ++k) {
        nodes.emplace_back(below[k]);
        const std::string name = eng::FormatPadded(static_cast<int>(k), 3);
        if (below[k]->name() != name) below[k]->SetName(name);
    }
}

void PathCreator::DeleteLastNode()
{
    const std::vector<eng::Object*> below = object().Descendants();
    if (below.size() < 2) return;
    world().DestroyImmediate(*below.back());
}
