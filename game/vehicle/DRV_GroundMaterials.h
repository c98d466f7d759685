#pragma once
#include "engine/core/Fields.h"
#include "engine/core/Result.h"
#include "engine/physics/PhysicsMaterial.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <map>

namespace eng {
class Resources;
class World;
} // namespace eng

// The table of ground materials every wheel reads: per physics material a grip, a slip
// threshold, a damping rate, a skid sound, a tyre effect and a skid-mark strip, plus the mapping
// of terrain texture layers to rows. Read from "DRV Assets/DRV_GroundMaterials" on first use and
// kept for the world. Row 0 is the fallback for airborne wheels and unlisted materials.
//
// Physics materials are shared by name: PhysicsMaterialNamed gives every caller (these rows,
// track colliders) the same instance for the same name, so rows match colliders by identity.
class DRV_GroundMaterials {
public:
    struct GroundMaterialFrictions {
        std::string groundMaterialName;   // read as "groundMaterial"
        std::shared_ptr<const eng::PhysicsMaterial> groundMaterial;
        float forwardStiffness = 1.0f;
        float sidewaysStiffness = 1.0f;
        float slip = 0.25f;     // above it the wheel counts as skidding here
        float damp = 1.0f;      // wheel damping rate
        float volume = 1.0f;    // maximum skid-sound volume
        std::string groundParticles;   // tyre effect template path
        std::string groundSound;       // skid sound clip
        std::string skidmark;          // skid-mark strip template path; empty: a plain strip

        void Describe(eng::FieldVisitor& v);
    };

    struct SplatmapIndexes {
        std::int32_t index = 0;   // a row of `frictions`
        std::string groundMaterialName;
        std::shared_ptr<const eng::PhysicsMaterial> groundMaterial;

        void Describe(eng::FieldVisitor& v);
    };

    struct TerrainFrictions {
        std::string groundMaterialName;
        std::shared_ptr<const eng::PhysicsMaterial> groundMaterial;
        std::vector<SplatmapIndexes> splatmapIndexes;   // entry k: texture layer k

        void Describe(eng::FieldVisitor& v);
    };

    // A physics material the table declares, with how it rubs and bounces.
    struct PhysicsMaterialAsset {
        std::string name;
        float dynamicFriction = 0.6f;
        float staticFriction = 0.6f;
        float bounciness = 0.0f;

        void Describe(eng::FieldVisitor& v);
    };

    static constexpr std::string_view kResourcePath = "DRV Assets/DRV_GroundMaterials";

    /// The table of `world`, read from its resources on first use. Without resources or on a
    /// read error the error is logged and the table holds one default row, so row 0 always
    /// exists. Same address for the life of the world.
    static DRV_GroundMaterials& Of(eng::World& world);
    /// The table as read from `resources`, its materials resolved (one default row, with the
    /// error logged, when null or unreadable).
    static DRV_GroundMaterials Read(const eng::Resources* resources);
    /// The table as the resource sets it; an unreadable or invalid resource, or one without a
    /// ground, is an error naming the file, the line and the field.
    static eng::Result<DRV_GroundMaterials> Load(const eng::Resources& resources);
    /// The names of the grounds, each once, in table order.
    std::vector<std::string> SurfaceNames() const;

    /// The one physics material of this name for this table's world, made on first request
    /// with the values the table declares for it (or the defaults). "Default" and the empty
    /// name give eng::PhysicsMaterial::Default().
    std::shared_ptr<const eng::PhysicsMaterial> PhysicsMaterialNamed(std::string_view name);

    std::vector<PhysicsMaterialAsset> physicsMaterials;
    std::vector<GroundMaterialFrictions> frictions;
    std::vector<TerrainFrictions> terrainFrictions;

    void Describe(eng::FieldVisitor& v);

private:
    void ResolveMaterials();

    // Every named material made for this world; entries are never dropped, so identity is stable.
    std::map<std::string, std::shared_ptr<const eng::PhysicsMaterial>, std::less<>> materialsByName;
};
