/*
 * Keeps a path's node list in step with the objects below it, naming them by running index, and
 * can remove the last one.
 */
#include "game/race/PathCreator.h"

#include "engine/core/World.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <string_view>

void PathCreator::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "pathColor", pathColor);
    eng::Field(v, "nodeColor", nodeColor);
    eng::Field(v, "layoutMode", layoutMode);
}

void PathCreator::Update()
{
    // The list is rebuilt only when the world's change count has moved since the last pass.
    if (namedAt == world().HierarchyChanges()) return;
    object().Descendants(scratch);
    nodes.clear();
    // The path's own object comes first, so scratch[k] sits at nodes[k + 1] though its name
    // carries k.
    nodes.emplace_back(&object());
    for (std::size_t k = 0; k < scratch.size(); ++k) {
        nodes.emplace_back(scratch[k]);
        // The running index with at least three digits, written without allocating.
        std::array<char, 16> digits{};
        const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), k).ptr;
        const auto length = static_cast<std::size_t>(written - digits.data());
        std::array<char, 16> text{'0', '0', '0'};
        // For k = 7, length 1 gives pad 2 and "007"; k = 1234 gives pad 0 and "1234".
        const std::size_t pad = length < 3 ? 3 - length : 0;
        std::copy(digits.begin(), digits.begin() + static_cast<std::ptrdiff_t>(length), text.begin() + static_cast<std::ptrdiff_t>(pad));
        const std::string_view name(text.data(), pad + length);
        if (scratch[k]->name() != name) scratch[k]->SetName(name);
    }
    // Taken after the renames above, which count as changes themselves.
    namedAt = world().HierarchyChanges();
}

void PathCreator::DeleteLastNode()
{
    const std::vector<eng::Object*> below = object().Descendants();
    if (below.size() < 2) return;
    // nodes is not touched here; Update rebuilds it.
    world().DestroyImmediate(*below.back());
}
