/*
 * Steers a camera around one of several cars. Update turns input into angles, distance and choice
 * of car; LateUpdate then places the camera, after the frame's Update calls.
 */
#include "OrbitCamera.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace racer {

void OrbitCamera::Update()
{
    const eng::Input* input = world().GetSubsystem<eng::Input>();
    if (!input) return;
    for (int k = 0; k < 9; ++k) {
        const auto key = static_cast<eng::Key>(static_cast<int>(eng::Key::Alpha1) + k);
        // A number key beyond the last car is ignored.
        if (input->GetKeyDown(key) && k < static_cast<int>(targets.size())) following = k;
    }
    if (input->GetMouseButton(0)) {
        const glm::vec2 drag = input->mouseDelta();
        if (drag != glm::vec2(0.0f)) steered = true;
        yaw += drag.x * dragSpeed;
        pitch = std::clamp(pitch - drag.y * dragSpeed, -5.0f, 85.0f);
    }
    if (const float wheel = input->mouseWheel(); wheel != 0.0f) {
        // Scaling keeps zoom steps even at any distance: one notch takes 11 to 9.68.
        distance = std::clamp(distance * std::pow(0.88f, wheel), 3.0f, 200.0f);
    }
}

void OrbitCamera::LateUpdate()
{
    if (targets.empty()) return;
    // Both fields are public, so the index may not fit the list.
    following = std::clamp(following, 0, static_cast<int>(targets.size()) - 1);
    const eng::Object* target = targets[static_cast<std::size_t>(following)].Get();
    if (!target) return;
    if (!steered) yaw += orbitSpeed * world().time().unscaledDeltaTime();
    const glm::vec3 focus = target->transform().position() + glm::vec3(0.0f, 0.8f, 0.0f);
    const glm::quat heading = glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)) * target->transform().rotation();
    const glm::quat turn = heading * glm::angleAxis(glm::radians(pitch), glm::vec3(1, 0, 0));
    // On a level car, yaw 0, pitch 18 and distance 11 put the camera 10.46 behind and 3.40 above
    // the focus.
    transform().SetPosition(focus - turn * glm::vec3(0.0f, 0.0f, distance));
    transform().LookAt(focus);
}

} // namespace racer
