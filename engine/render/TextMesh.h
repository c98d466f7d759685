#pragma once
#include "engine/core/Component.h"

#include <glm/vec4.hpp>
#include <string>

namespace eng {

class Renderer;

/// Text drawn in the world (speed and gear read-outs, labels over cars): one or more lines
/// centred on its object, in the object's x-y plane facing its back (-z), so an object looking
/// at the camera shows it the right way round; with `faceCamera` it turns to every camera.
class TextMesh : public Component {
public:
    TextMesh() = default;
    TextMesh(const TextMesh& other);
    ~TextMesh() override;

    std::string text;
    glm::vec4 color{1.0f};
    float characterSize = 0.5f;   // metres from the top of a line to the next
    bool faceCamera = false;
    /// A drop shadow drawn just below and to the right of the text, for text over a bright sky:
    /// none while its alpha is 0.
    glm::vec4 shadowColor{0.0f};
    float shadowOffset = 0.06f;   // of the character size

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Renderer;
    Renderer* registeredWith = nullptr;
    std::size_t registryIndex = 0;
};

} // namespace eng
