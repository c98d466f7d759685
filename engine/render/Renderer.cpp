/*
 * Holds the lists of active scene components, picks a back-end once at construction and passes it
 * each frame to draw. Components join and leave through Register and Unregister, which note the
 * owner and the list position inside the component itself. Render decides whether the frame is
 * drawn and Present obeys that decision, so Present has to follow Render within a frame.
 */
#include "engine/render/Renderer.h"

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/TextMesh.h"

#include <algorithm>

namespace eng {
namespace {

// Headless: nothing to draw on and nothing to spend.
class NullBackend final : public RenderBackend {
public:
    // A zero or negative side becomes 1, so a size of 0x720 is kept as 1x720.
    explicit NullBackend(glm::ivec2 screen) : size(glm::max(screen, glm::ivec2(1))) {}
    glm::ivec2 screenSize() const override { return size; }
    void Render(Renderer&, RenderStats&) override {}
    void Present() override {}
    bool Capture(Image&) override { return false; }

private:
    glm::ivec2 size;
};

} // namespace

Renderer::Renderer(World& world, RendererSettings rendererSettings) : home(world), settings(std::move(rendererSettings))
{
    level = std::clamp(settings.qualityLevel, 0, static_cast<int>(QualityLevels().size()) - 1);
    samples = QualityLevels()[static_cast<std::size_t>(level)].msaa;
    if (settings.surface) backend = MakeGlBackend(*settings.surface, settings);
    // Has to be read before the next line fills `backend`. It is true both without a surface and
    // when MakeGlBackend returned null, so a failed OpenGL start runs on as headless.
    nullBackend = !backend;
    if (!backend) backend = std::make_unique<NullBackend>(settings.headlessSize);
}

Renderer::~Renderer()
{
    // Components that outlive the service (torn down after it) must not call back into it.
    for (MeshRenderer* r : renderers) r->registeredWith = nullptr;
    for (Camera* c : cameraList) c->registeredWith = nullptr;
    for (Light* l : lightList) l->registeredWith = nullptr;
    for (ParticleSystem* p : particleList) p->registeredWith = nullptr;
    for (TextMesh* t : textList) t->registeredWith = nullptr;
}

// A minimised window reports 0x0; the floor of 1 keeps the promised minimum size.
glm::ivec2 Renderer::screenSize() const { return glm::max(backend->screenSize(), glm::ivec2(1)); }

void Renderer::SetQualityLevel(int newLevel, bool applyExpensiveChanges)
{
    level = std::clamp(newLevel, 0, static_cast<int>(QualityLevels().size()) - 1);
    if (applyExpensiveChanges) samples = quality().msaa;
}

const QualityLevel& Renderer::quality() const { return QualityLevels()[static_cast<std::size_t>(level)]; }

// A tagged camera wins at once whatever its depth. Among equal depths the one earlier in the list
// wins, and Remove can change that order.
Camera* Renderer::mainCamera() const
{
    Camera* lowest = nullptr;
    for (Camera* c : cameraList) {
        if (c->targetTexture) continue;   // draws into a texture, not the view
        if (c->object().CompareTag("MainCamera")) return c;
        if (!lowest || c->depth < lowest->depth) lowest = c;
    }
    return lowest;
}

// "First" means list position, not age: with directional lights A, B, C, removing A moves C into
// its place and C becomes the sun.
Light* Renderer::sun() const
{
    for (Light* l : lightList) {
        if (l->type == LightType::Directional) return l;
    }
    return nullptr;
}

bool Renderer::Capture(Image& out) { return backend->Capture(out); }

// The span points into `ordered`, which each call refills, so use it before calling again.
std::span<Camera* const> Renderer::camerasInOrder()
{
    // An insertion sort: stable, and unlike std::stable_sort it needs no buffer (a handful of cameras).
    ordered.assign(cameraList.begin(), cameraList.end());
    for (std::size_t k = 1; k < ordered.size(); ++k) {
        Camera* c = ordered[k];
        std::size_t j = k;
        // Shifts deeper cameras right until `c` fits: depths 2, 0, 1 become 0, 2, 1 and then 0, 1,
        // 2. The strict comparison leaves equal depths in list order.
        for (; j > 0 && ordered[j - 1]->depth > c->depth; --j) ordered[j] = ordered[j - 1];
        ordered[j] = c;
    }
    return ordered;
}

void Renderer::Render()
{
    // Cleared even when the frame is skipped, so the statistics then read zero.
    frameStats = {};
    drawn = home.time().time() >= drawFrom;
    if (drawn) backend->Render(*this, frameStats);
}

void Renderer::Present()
{
    if (drawn) backend->Present();
}

template <typename T>
void Renderer::Add(std::vector<T*>& list, T& item, Renderer* self)
{
    // A second registration does nothing; a duplicate entry would leave the stored index pointing
    // at just one of the two.
    if (item.registeredWith) return;
    item.registeredWith = self;
    item.registryIndex = list.size();
    list.push_back(&item);
}

template <typename T>
void Renderer::Remove(std::vector<T*>& list, T& item)
{
    if (!item.registeredWith) return;
    const std::size_t index = item.registryIndex;
    if (index < list.size() && list[index] == &item) {
        // Fills the gap with the last item instead of shifting the rest: removing A from A, B, C
        // leaves C, B, with C's index set to 0. The moved item's index must be updated or its own
        // removal would miss it.
        list[index] = list.back();
        list[index]->registryIndex = index;
        list.pop_back();
    }
    item.registeredWith = nullptr;
}

void Renderer::Register(MeshRenderer& r) { Add(renderers, r, this); }
void Renderer::Unregister(MeshRenderer& r) { Remove(renderers, r); }
void Renderer::Register(Camera& c) { Add(cameraList, c, this); }
void Renderer::Unregister(Camera& c) { Remove(cameraList, c); }
void Renderer::Register(Light& l) { Add(lightList, l, this); }
void Renderer::Unregister(Light& l) { Remove(lightList, l); }
void Renderer::Register(ParticleSystem& p) { Add(particleList, p, this); }
void Renderer::Unregister(ParticleSystem& p) { Remove(particleList, p); }
void Renderer::Register(TextMesh& t) { Add(textList, t, this); }
void Renderer::Unregister(TextMesh& t) { Remove(textList, t); }

} // namespace eng
