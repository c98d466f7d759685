#pragma once
// Internal to the OpenGL back-end: GPU objects kept in caches keyed by what they draw.
// GL handles are plain unsigned ints here so that no GL header leaks out of the .cpp files.
#include "engine/core/Image.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/Mesh.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct ImDrawData;

namespace eng {

/// A linked shader program and its uniform locations, looked up once by name.
struct GlProgram {
    unsigned int id = 0;
    std::string name;
    std::vector<std::pair<std::string, int>> uniforms;
    /// The location of a uniform (-1 when the program has none of that name: setting it is a no-op).
    int Uniform(std::string_view uniform) const;
};

/// Programs by shader name, built on first use from the shader folder. A shader that does not
/// build is logged once with its file and line and stands in as the standard shader.
class GlPrograms {
public:
    explicit GlPrograms(std::filesystem::path shaderDir) : dir(std::move(shaderDir)) {}
    ~GlPrograms();
    GlPrograms(const GlPrograms&) = delete;
    GlPrograms& operator=(const GlPrograms&) = delete;
    /// Index of the program, building it on first use; -1 when it does not build.
    int Find(std::string_view name);
    /// The same, with "Standard" for a shader that does not build.
    int FindOrStandard(std::string_view name);
    const GlProgram& Get(int index) const { return programs[static_cast<std::size_t>(index)]; }

private:
    std::filesystem::path dir;
    std::vector<GlProgram> programs;
    std::vector<std::string> failed;
};

struct GlMesh {
    unsigned int vao = 0;
    unsigned int vbo = 0;
    unsigned int ibo = 0;
    std::uint32_t version = 0;
    std::size_t vertexBytes = 0;
    std::size_t indexBytes = 0;
    std::uint64_t lastUsed = 0;
};

/// Meshes on the GPU by mesh identity, uploaded again when their version moves on and freed
/// when no frame has drawn them for a while.
class GlMeshes {
public:
    GlMeshes() = default;
    ~GlMeshes();
    GlMeshes(const GlMeshes&) = delete;
    GlMeshes& operator=(const GlMeshes&) = delete;
    const GlMesh* Use(const Mesh& mesh, std::uint64_t frame);
    void Evict(std::uint64_t frame);

private:
    std::unordered_map<std::uint64_t, GlMesh> cache;
    std::vector<float> interleaved;
};

/// Textures on the GPU by image address and version: sRGB-decoded for scene materials, as
/// they are for the UI's display colours.
class GlTextures {
public:
    GlTextures() = default;
    ~GlTextures();
    GlTextures(const GlTextures&) = delete;
    GlTextures& operator=(const GlTextures&) = delete;
    unsigned int Use(const Image* image, bool srgb, std::uint64_t frame);
    void Evict(std::uint64_t frame);
    /// The anisotropic filtering textures made from now on get (1 = none).
    void SetMaxAnisotropy(float samples) { maxAnisotropy = samples; }
    /// From now on `image` stands for a texture drawn on the GPU (a camera's target): Use gives
    /// that texture, owned by the caller, and uploads nothing.
    void Alias(const Image* image, unsigned int texture) { aliases[image] = texture; }
    void ClearAliases() { aliases.clear(); }

private:
    struct Key {
        const Image* image;
        bool srgb;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const { return std::hash<const void*>()(k.image) ^ (k.srgb ? 1u : 0u); }
    };
    struct Entry {
        unsigned int id = 0;
        std::uint32_t version = 0;
        int width = 0;
        int height = 0;
        std::uint64_t lastUsed = 0;
    };
    std::unordered_map<Key, Entry, KeyHash> cache;
    float maxAnisotropy = 1.0f;
    std::unordered_map<const Image*, unsigned int> aliases;
};

/// One vertex and index buffer refilled for each streamed draw (particles, text, UI).
class GlStream {
public:
    GlStream() = default;
    ~GlStream();
    GlStream(const GlStream&) = delete;
    GlStream& operator=(const GlStream&) = delete;
    /// Draws float vertices whose attributes have the given float counts, as indexed triangles.
    void Draw(std::span<const float> vertices, std::span<const std::uint32_t> indices, std::initializer_list<int> layout);
    /// Binds the buffers for a caller that sets its own layout; grows them to these sizes.
    void Bind(std::size_t vertexBytes, std::size_t indexBytes);

private:
    unsigned int vao = 0;
    unsigned int vbo = 0;
    unsigned int ibo = 0;
    std::size_t vertexCapacity = 0;
    std::size_t indexCapacity = 0;
};

/// Draws Dear ImGui draw lists over the current framebuffer of `size` pixels. Texture ids are
/// `const Image*` (null: white). Adds its draw calls to `drawCalls`.
void DrawImGui(const ImDrawData& data, glm::ivec2 size, const GlProgram& program, GlTextures& textures, GlStream& stream,
               const Image& white, std::uint64_t frame, int& drawCalls);

} // namespace eng
