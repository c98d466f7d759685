#pragma once
#include "engine/core/Image.h"
#include "engine/render/MeshData.h"
#include "game/looks/Colour.h"

#include <map>
#include <string>
#include <vector>

// What a slot of a generated mesh is drawn with: a texture of the look by name, and how it is lit.
struct LookMaterial {
    enum class Shading { Lit, Glossy, Glowing, Transparent };
    std::string texture;
    Shading shading = Shading::Lit;
    Colour tint{1.0f};
    Colour glow{0.0f};   // light a lamp gives off whatever lights it (Glowing)
};

// One generated mesh and the material of each of its sub-meshes, in world space (track pieces)
// or in its object's frame (vehicle parts).
struct LookPart {
    std::string name;
    eng::MeshData mesh;
    std::vector<LookMaterial> materials;   // one per sub-mesh
};

// Generated meshes and the textures they name.
struct Look {
    std::vector<LookPart> parts;
    std::map<std::string, eng::Image, std::less<>> textures;
};

/// Removes the sub-meshes with no triangles and their materials (pieces of a track with no
/// kerb, no gravel, ...); a part left with none is left with an empty mesh.
void DropEmptySlots(LookPart& part);
