/*
 * Loads the table of grounds and ties its rows to shared physics material instances. Of caches one
 * table per world through Read, which turns a failed Load into a usable single-row table and then
 * resolves names to pointers. The Describe methods map the resource's fields onto the records, and
 * those fill only the names; the material pointers stay null until ResolveMaterials has run.
 */
#include "game/vehicle/DRV_GroundMaterials.h"

#include "engine/core/Log.h"
#include "engine/resources/JsonFields.h"
#include "engine/resources/ResourceCache.h"

#include <algorithm>

DRV_GroundMaterials& DRV_GroundMaterials::Of(eng::World& world)
{
    return eng::ResourceCache::Of(world).Get<DRV_GroundMaterials>(kResourcePath, &DRV_GroundMaterials::Read);
}

// Never fails: both error branches log and leave the table empty, which the check below turns into
// one default row.
DRV_GroundMaterials DRV_GroundMaterials::Read(const eng::Resources* resources)
{
    DRV_GroundMaterials table;
    if (!resources) {
        eng::log::Error("\"{}\" could not be read: no game resources are set; using one default ground", kResourcePath);
    } else if (eng::Result<DRV_GroundMaterials> read = Load(*resources); !read) {
        eng::log::Error("\"{}\" could not be read ({}); using one default ground", kResourcePath, read.error().ToString());
    } else {
        table = std::move(*read);
    }
    // Load refuses a table without grounds, so this is reached only after one of the errors above.
    // The name "Default" makes the row resolve to the engine's default material.
    if (table.frictions.empty()) {
        GroundMaterialFrictions fallback;
        fallback.groundMaterialName = "Default";
        table.frictions.push_back(fallback);
    }
    // The rows hold shared pointers rather than addresses inside the table, so they stay valid
    // when the table is returned by value.
    table.ResolveMaterials();
    return table;
}

// Strict counterpart of Read: errors go to the caller and no fallback row is added. The returned
// table is not resolved, so its groundMaterial pointers are still null.
eng::Result<DRV_GroundMaterials> DRV_GroundMaterials::Load(const eng::Resources& resources)
{
    DRV_GroundMaterials table;
    if (const eng::Status read = eng::ReadJsonResource(resources, kResourcePath, table); !read) return read.error();
    if (table.frictions.empty()) {
        return eng::Error{eng::Error::Kind::Invalid, std::string(kResourcePath), 0,
                          "expected at least one ground in \"frictions\""};
    }
    return table;
}

// Rows without a name are skipped and a repeated name keeps its first position: grass, sand, grass
// gives grass, sand. The result can therefore be shorter than `frictions`, and its positions are
// not row indexes.
std::vector<std::string> DRV_GroundMaterials::SurfaceNames() const
{
    std::vector<std::string> names;
    for (const GroundMaterialFrictions& row : frictions) {
        if (!row.groundMaterialName.empty() &&
            std::find(names.begin(), names.end(), row.groundMaterialName) == names.end()) {
            names.push_back(row.groundMaterialName);
        }
    }
    return names;
}

std::shared_ptr<const eng::PhysicsMaterial> DRV_GroundMaterials::PhysicsMaterialNamed(std::string_view name)
{
    // The default material is the engine's own instance and bypasses the map, so colliders using
    // it and rows naming it share one pointer.
    if (name.empty() || name == eng::PhysicsMaterial::Default()->name) return eng::PhysicsMaterial::Default();
    auto& materials = materialsByName;
    if (auto found = materials.find(name); found != materials.end()) return found->second;
    eng::PhysicsMaterial made{std::string(name)};
    // On a resolved table the declared names are already in the map, so a name that gets this far
    // is an undeclared one and keeps the engine's default values. The search matters for a table
    // that comes straight from Load.
    for (const PhysicsMaterialAsset& asset : physicsMaterials) {
        if (asset.name == name) {
            made.dynamicFriction = asset.dynamicFriction;
            made.staticFriction = asset.staticFriction;
            made.bounciness = asset.bounciness;
        }
    }
    auto material = std::make_shared<const eng::PhysicsMaterial>(std::move(made));
    // Storing the instance is what makes later requests return the same pointer; a second instance
    // with equal values would not match by identity.
    materials.emplace(std::string(name), material);
    return material;
}

void DRV_GroundMaterials::ResolveMaterials()
{
    // Declared materials first, so the values they declare are the ones made.
    for (const PhysicsMaterialAsset& asset : physicsMaterials) {
        auto& materials = materialsByName;
        // When a name is declared twice the first declaration is kept, because materials already
        // handed out must not be replaced.
        if (asset.name.empty() || materials.contains(asset.name)) continue;
        materials.emplace(asset.name, std::make_shared<const eng::PhysicsMaterial>(eng::PhysicsMaterial{
                                          asset.name, asset.dynamicFriction, asset.staticFriction, asset.bounciness}));
    }
    // Grounds, terrains and terrain layers that give the same name end up with the same pointer,
    // whichever of them is resolved first.
    for (GroundMaterialFrictions& row : frictions) row.groundMaterial = PhysicsMaterialNamed(row.groundMaterialName);
    for (TerrainFrictions& row : terrainFrictions) {
        row.groundMaterial = PhysicsMaterialNamed(row.groundMaterialName);
        for (SplatmapIndexes& layer : row.splatmapIndexes) {
            layer.groundMaterial = PhysicsMaterialNamed(layer.groundMaterialName);
        }
    }
}

// The field "groundMaterial" holds a name, so it is read into groundMaterialName; the pointer of
// the similar name is not described and is filled in by ResolveMaterials.
void DRV_GroundMaterials::GroundMaterialFrictions::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "groundMaterial", groundMaterialName);
    eng::Field(v, "forwardStiffness", forwardStiffness, eng::Limits{0, 10});
    eng::Field(v, "sidewaysStiffness", sidewaysStiffness, eng::Limits{0, 10});
    eng::Field(v, "slip", slip, eng::Limits{0, 10});
    eng::Field(v, "damp", damp, eng::Limits{0, 1000});
    eng::Field(v, "volume", volume, eng::Limits{0, 1});
    eng::Field(v, "groundParticles", groundParticles);
    eng::Field(v, "groundSound", groundSound);
    eng::Field(v, "skidmark", skidmark);
}

void DRV_GroundMaterials::SplatmapIndexes::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "index", index, eng::Limits{0, 255});
    eng::Field(v, "groundMaterial", groundMaterialName);
}

void DRV_GroundMaterials::TerrainFrictions::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "groundMaterial", groundMaterialName);
    eng::Field(v, "splatmapIndexes", splatmapIndexes);
}

void DRV_GroundMaterials::PhysicsMaterialAsset::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "name", name);
    eng::Field(v, "dynamicFriction", dynamicFriction, eng::Limits{0, 10});
    eng::Field(v, "staticFriction", staticFriction, eng::Limits{0, 10});
    eng::Field(v, "bounciness", bounciness, eng::Limits{0, 1});
}

// The order of the three lists in the resource does not matter, since names are resolved only
// after the whole table is read.
void DRV_GroundMaterials::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "physicsMaterials", physicsMaterials);
    eng::Field(v, "frictions", frictions);
    eng::Field(v, "terrainFrictions", terrainFrictions);
}
