/*
 * Builds shader programs and keeps meshes and textures on the GPU, then draws streamed triangles
 * and Dear ImGui lists. Callers pass the current frame number to the Use methods, which upload on
 * first use or when the source's version has changed and stamp the entry; Evict compares those
 * stamps and frees what has gone unused. GlStream instead overwrites one pair of buffers for each
 * draw, and DrawImGui combines it with a program and the texture cache. Handles are raw and freed
 * in destructors, so the GL context must still be current when these objects die.
 */
#include "engine/render/GlResources.h"

#include "engine/core/Log.h"
#include "engine/render/GlFunctions.h"
#include "engine/render/ShaderSource.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace eng {
namespace {

// Frames a cached GPU object may go undrawn before it is freed.
constexpr std::uint64_t kEvictAfterFrames = 300;

// Returns a shader handle that the caller must delete, or 0 after logging the compiler's message.
// A failed shader object is deleted here, so 0 leaves nothing to clean up.
GLuint CompileStage(const ShaderSource& source, GLenum stage, std::string_view name)
{
    const GLuint shader = glCreateShader(stage);
    const char* text = source.text.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    log::Error("render: shader \"{}\" ({} stage) does not compile:\n{}", name, stage == GL_VERTEX_SHADER ? "vertex" : "fragment",
               source.NameFiles(log.c_str()));
    glDeleteShader(shader);
    return 0;
}

} // namespace

int GlProgram::Uniform(std::string_view uniform) const
{
    for (const auto& [key, location] : uniforms) {
        if (key == uniform) return location;
    }
    return -1;
}

GlPrograms::~GlPrograms()
{
    for (const GlProgram& p : programs) glDeleteProgram(p.id);
}

// Looks among built programs, then among known failures, and only then reads and compiles.
// Programs are appended and never removed, so an index stays valid for the life of the object,
// whereas a reference from Get may dangle once another Find grows the vector.
int GlPrograms::Find(std::string_view name)
{
    for (std::size_t k = 0; k < programs.size(); ++k) {
        if (programs[k].name == name) return static_cast<int>(k);
    }
    if (std::find(failed.begin(), failed.end(), name) != failed.end()) return -1;
    // Remembers the name so that later calls return -1 without reading the files or logging again.
    // An empty reason means CompileStage has already logged the error.
    const auto fail = [&](const std::string& why) {
        if (!why.empty()) log::Error("render: shader \"{}\": {}", name, why);
        failed.emplace_back(name);
        return -1;
    };
    const Result<ShaderSource> vertex = ShaderSource::Load(dir, name, "VERTEX");
    if (!vertex) return fail(vertex.error().ToString());
    const Result<ShaderSource> fragment = ShaderSource::Load(dir, name, "FRAGMENT");
    if (!fragment) return fail(fragment.error().ToString());
    const GLuint vs = CompileStage(*vertex, GL_VERTEX_SHADER, name);
    const GLuint fs = vs ? CompileStage(*fragment, GL_FRAGMENT_SHADER, name) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        return fail("");
    }
    const GLuint id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glBindFragDataLocation(id, 0, "o_color");
    glLinkProgram(id);
    // The program keeps its attached shaders alive: GL only marks them for deletion here and frees
    // them along with the program, including on the failed link below.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(id, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(id, length, nullptr, log.data());
        glDeleteProgram(id);
        return fail("does not link: " + fragment->NameFiles(log.c_str()));
    }
    GlProgram program;
    program.id = id;
    program.name = std::string(name);
    GLint count = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    for (GLint k = 0; k < count; ++k) {
        char buffer[128];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(id, static_cast<GLuint>(k), sizeof buffer, &length, &size, &type, buffer);
        const std::string uniform(buffer, static_cast<std::size_t>(length));
        program.uniforms.emplace_back(uniform, glGetUniformLocation(id, uniform.c_str()));
    }
    programs.push_back(std::move(program));
    return static_cast<int>(programs.size()) - 1;
}

// Can still return -1, when Standard itself does not build, so the result has to be checked before
// Get, which does no range check.
int GlPrograms::FindOrStandard(std::string_view name)
{
    const int found = Find(name);
    return found >= 0 ? found : Find("Standard");
}

GlMeshes::~GlMeshes()
{
    for (auto& [id, m] : cache) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
}

// The returned pointer refers into the cache. Entries of an unordered_map stay put when others are
// added, so it remains valid until Evict erases the entry.
const GlMesh* GlMeshes::Use(const Mesh& mesh, std::uint64_t frame)
{
    auto [it, added] = cache.try_emplace(mesh.id());
    GlMesh& m = it->second;
    m.lastUsed = frame;
    if (added) {
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        // The index buffer binding is stored in the vertex array, so the array has to be bound
        // first; the same order matters at the later upload.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        constexpr GLsizei stride = 12 * sizeof(float);
        const int sizes[4] = {3, 3, 2, 4};
        std::size_t offset = 0;
        // Locations 0 to 3 take 3, 3, 2 and 4 floats, giving byte offsets 0, 12, 24 and 32 within
        // a 48-byte vertex.
        for (GLuint a = 0; a < 4; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
            offset += static_cast<std::size_t>(sizes[a]) * sizeof(float);
        }
    }
    if (m.version != mesh.version()) {
        // Interleaved position, normal, uv, colour; absent arrays read as up, zero and white.
        const MeshData& d = mesh.data();
        const std::size_t n = d.positions.size();
        interleaved.resize(n * 12);
        for (std::size_t v = 0; v < n; ++v) {
            float* out = &interleaved[v * 12];
            const glm::vec3 p = d.positions[v];
            const glm::vec3 nrm = v < d.normals.size() ? d.normals[v] : glm::vec3(0, 1, 0);
            const glm::vec2 uv = v < d.uvs.size() ? d.uvs[v] : glm::vec2(0.0f);
            const glm::vec4 c = v < d.colors.size() ? d.colors[v] : glm::vec4(1.0f);
            const float values[12] = {p.x, p.y, p.z, nrm.x, nrm.y, nrm.z, uv.x, uv.y, c.r, c.g, c.b, c.a};
            std::memcpy(out, values, sizeof values);
        }
        // Indices that point past the vertices would read outside the buffer: they draw nothing.
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        const std::size_t vertexBytes = interleaved.size() * sizeof(float);
        // The stored vertexBytes is the largest size uploaded so far, not the current one. A mesh
        // shrinking from 100 vertices (4800 bytes) to 60 (2880 bytes) overwrites the front of the
        // old storage instead of allocating again.
        if (vertexBytes > m.vertexBytes) {
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), interleaved.data(), GL_DYNAMIC_DRAW);
            m.vertexBytes = vertexBytes;
        } else if (vertexBytes > 0) {
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), interleaved.data());
        }
        const std::size_t indexBytes = d.indices.size() * sizeof(std::uint32_t);
        bool valid = true;
        for (const std::uint32_t i : d.indices) valid = valid && i < n;
        if (!valid) {
            log::Warning("render: a mesh has triangle indices past its {} vertices; it is not drawn", n);
            // Recording the version keeps the same bad data from being uploaded and logged again
            // on every frame.
            m.version = mesh.version();
            return nullptr;
        }
        if (indexBytes > m.indexBytes) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), d.indices.data(), GL_DYNAMIC_DRAW);
            m.indexBytes = indexBytes;
        } else if (indexBytes > 0) {
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes), d.indices.data());
        }
        m.version = mesh.version();
    }
    return m.indexBytes > 0 ? &m : nullptr;
}

// Frees meshes unused for more than 300 frames, looking only on every 60th frame. A mesh last
// drawn at frame 60 is still kept at 360, where the difference is exactly 300, and goes at 420.
// Frame numbers must not run backwards: the subtraction is unsigned and would wrap to a huge age.
void GlMeshes::Evict(std::uint64_t frame)
{
    if (frame % 60 != 0) return;
    for (auto it = cache.begin(); it != cache.end();) {
        if (frame - it->second.lastUsed > kEvictAfterFrames) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
}

// Aliased textures belong to the caller and are not in the cache, so they are not deleted here.
GlTextures::~GlTextures()
{
    for (auto& [key, e] : cache) glDeleteTextures(1, &e.id);
}

// Returns a handle without promising that it is bound: a cached texture is returned untouched,
// while an upload binds it on the active texture unit. Callers bind the result themselves. The
// sRGB flag is part of the key, so one image used both ways holds two textures.
unsigned int GlTextures::Use(const Image* image, bool srgb, std::uint64_t frame)
{
    // Aliases come before the checks on the image's pixels, so the image standing for a camera's
    // target may itself be empty.
    if (!aliases.empty()) {
        if (const auto alias = aliases.find(image); alias != aliases.end()) return alias->second;
    }
    if (!image || image->empty() || image->rgba.size() < static_cast<std::size_t>(image->width) * image->height * 4) return 0;
    auto [it, added] = cache.try_emplace(Key{image, srgb});
    Entry& e = it->second;
    e.lastUsed = frame;
    if (!added && e.version == image->version && e.width == image->width && e.height == image->height) return e.id;
    if (added) glGenTextures(1, &e.id);
    glBindTexture(GL_TEXTURE_2D, e.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Specifying level 0 afresh also covers a change of size under the same handle. The sRGB
    // format makes the sampler decode colours to linear values; the other passes them through as
    // stored.
    glTexImage2D(GL_TEXTURE_2D, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, image->width, image->height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image->rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, srgb ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, srgb ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    // Applied only during an upload, so a later SetMaxAnisotropy does not touch textures already
    // cached at their current version.
    if (maxAnisotropy > 1.0f) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, maxAnisotropy);
    e.version = image->version;
    e.width = image->width;
    e.height = image->height;
    return e.id;
}

void GlTextures::Evict(std::uint64_t frame)
{
    if (frame % 60 != 0) return;
    for (auto it = cache.begin(); it != cache.end();) {
        if (frame - it->second.lastUsed > kEvictAfterFrames) {
            glDeleteTextures(1, &it->second.id);
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
}

GlStream::~GlStream()
{
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ibo) glDeleteBuffers(1, &ibo);
}

// Leaves the vertex array and both buffers bound, ready for the caller to fill. Growth discards
// the old contents: with a capacity of 1000 bytes, a request for 1200 allocates 2000, and one for
// 5000 allocates exactly 5000.
void GlStream::Bind(std::size_t vertexBytes, std::size_t indexBytes)
{
    if (!vao) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ibo);
    }
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    // Grown in doublings, never shrunk: steady frames reuse the same storage.
    if (vertexBytes > vertexCapacity) {
        vertexCapacity = std::max<std::size_t>(vertexBytes, vertexCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCapacity), nullptr, GL_STREAM_DRAW);
    }
    if (indexBytes > indexCapacity) {
        indexCapacity = std::max<std::size_t>(indexBytes, indexCapacity * 2);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCapacity), nullptr, GL_STREAM_DRAW);
    }
}

// Attribute locations follow the order of the layout. A layout of 3, 2 and 4 gives a stride of 9
// floats (36 bytes) with offsets 0, 12 and 20.
void GlStream::Draw(std::span<const float> vertices, std::span<const std::uint32_t> indices, std::initializer_list<int> layout)
{
    if (indices.empty()) return;
    Bind(vertices.size_bytes(), indices.size_bytes());
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices.size_bytes()), vertices.data());
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indices.size_bytes()), indices.data());
    int stride = 0;
    for (const int n : layout) stride += n;
    std::size_t offset = 0;
    GLuint attribute = 0;
    for (const int n : layout) {
        glEnableVertexAttribArray(attribute);
        glVertexAttribPointer(attribute, n, GL_FLOAT, GL_FALSE, stride * static_cast<GLsizei>(sizeof(float)),
                              reinterpret_cast<const void*>(offset));
        offset += static_cast<std::size_t>(n) * sizeof(float);
        ++attribute;
    }
    // The vertex array is shared by draws with different layouts, so locations left on by an
    // earlier one are switched off.
    for (; attribute < 4; ++attribute) glDisableVertexAttribArray(attribute);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
}

void DrawImGui(const ImDrawData& data, glm::ivec2 size, const GlProgram& program, GlTextures& textures, GlStream& stream,
               const Image& white, std::uint64_t frame, int& drawCalls)
{
    // ImGui's coordinates run from DisplayPos, y down; clip rectangles are in the same space.
    const glm::vec2 origin(data.DisplayPos.x, data.DisplayPos.y);
    // Falls back to the pixel size when ImGui has no display size, which avoids dividing by zero
    // and gives a scale of 1.
    const glm::vec2 extent = data.DisplaySize.x > 0.0f && data.DisplaySize.y > 0.0f
                                 ? glm::vec2(data.DisplaySize.x, data.DisplaySize.y)
                                 : glm::vec2(size);
    const glm::vec2 scale = glm::vec2(size) / extent;
    const glm::mat4 projection = glm::ortho(origin.x, origin.x + extent.x, origin.y + extent.y, origin.y, -1.0f, 1.0f);

    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha uses its own factors so that coverage adds up: 0.5 drawn over 0.5 gives 0.75, where
    // the colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glViewport(0, 0, size.x, size.y);
    glUseProgram(program.id);
    glUniformMatrix4fv(program.Uniform("u_projection"), 1, GL_FALSE, glm::value_ptr(projection));
    glUniform1i(program.Uniform("u_mainTex"), 0);
    glActiveTexture(GL_TEXTURE0);

    // Every list reuses the start of the same buffers, so its commands are issued before the next
    // list overwrites them.
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList* list = data.CmdLists[n];
        if (!list || list->VtxBuffer.Size == 0 || list->IdxBuffer.Size == 0) continue;
        const std::size_t vertexBytes = static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert);
        const std::size_t indexBytes = static_cast<std::size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx);
        stream.Bind(vertexBytes, indexBytes);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), list->VtxBuffer.Data);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes), list->IdxBuffer.Data);
        constexpr GLsizei stride = sizeof(ImDrawVert);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(ImDrawVert, pos)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(ImDrawVert, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(offsetof(ImDrawVert, col)));
        glDisableVertexAttribArray(3);
        for (int c = 0; c < list->CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = list->CmdBuffer[c];
            if (cmd.UserCallback || cmd.ElemCount == 0) continue;
            const glm::vec2 clipMin = (glm::vec2(cmd.ClipRect.x, cmd.ClipRect.y) - origin) * scale;
            const glm::vec2 clipMax = (glm::vec2(cmd.ClipRect.z, cmd.ClipRect.w) - origin) * scale;
            if (clipMax.x <= clipMin.x || clipMax.y <= clipMin.y) continue;
            // GL measures the scissor box from the bottom edge: in a target 1080 pixels high, a
            // clip from y 100 to 300 starts at 1080 - 300 = 780 and is 200 high.
            glScissor(static_cast<GLint>(clipMin.x), static_cast<GLint>(static_cast<float>(size.y) - clipMax.y),
                      static_cast<GLsizei>(clipMax.x - clipMin.x), static_cast<GLsizei>(clipMax.y - clipMin.y));
            const auto* image = static_cast<const Image*>(cmd.GetTexID());
            const unsigned int texture = textures.Use(image ? image : &white, false, frame);
            glBindTexture(GL_TEXTURE_2D, texture ? texture : textures.Use(&white, false, frame));
            // IdxOffset counts indices, so it is scaled to bytes: with 16-bit indices, 300 becomes
            // 600. VtxOffset is added to each index, letting 16-bit indices reach beyond 65536
            // vertices.
            glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                                     sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                     reinterpret_cast<const void*>(static_cast<std::uintptr_t>(cmd.IdxOffset) * sizeof(ImDrawIdx)),
                                     static_cast<GLint>(cmd.VtxOffset));
            ++drawCalls;
        }
    }
    // Only scissoring and blending are turned off again. Culling and depth testing stay disabled,
    // and the viewport and program stay set for whatever draws next.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
}

} // namespace eng
