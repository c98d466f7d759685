#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector.h"

#include <cstdint>
#include <optional>
#include <vector>

// Authoring aid on a route container: keeps the nodes named by their hierarchy position
// ("000", "001", ...), so that sorting the nodes by name keeps the hierarchy order.
class PathCreator final : public eng::Component {
public:
    /// The container and every node below it, in hierarchy order; checked every frame, rebuilt
    /// whenever an object of the world was added, removed, moved or renamed since the last check.
    std::vector<eng::Handle<eng::Object>> nodes;
    eng::Vec4 pathColor{1.0f, 1.0f, 1.0f, 0.2f};
    eng::Vec4 nodeColor{1.0f, 0.92f, 0.016f, 1.0f};
    bool layoutMode = false;

    /// Destroys the last node now, as long as at least two remain below the container.
    void DeleteLastNode();

    void Describe(eng::FieldVisitor& v) override;

protected:
    void Update() override;

private:
    std::vector<eng::Object*> scratch;   // only its storage outlives a frame: filled anew before every use
    // The world's hierarchy count when the names were last put right. The race's frames leave the
    // hierarchy alone, so most frames end at this compare instead of walking every node.
    std::optional<std::uint64_t> namedAt;
};
