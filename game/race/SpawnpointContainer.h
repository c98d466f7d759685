#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector.h"

#include <vector>

// Marks the node whose descendants, in hierarchy order, are the starting-grid slots (slot 1
// first). The race manager reads the hierarchy itself; the list here is for the author.
class SpawnpointContainer final : public eng::Component {
public:
    std::vector<eng::Handle<eng::Object>> spawnpoints;
    eng::Vec4 spawnpointColor{1.0f, 0.0f, 0.0f, 0.5f};

    void Describe(eng::FieldVisitor& v) override;
};
