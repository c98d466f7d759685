#include "OrbitCamera.h"

#include "engine/core/World.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

namespace racer {

void OrbitCamera::LateUpdate()
{
    if (targets.empty()) return;
    following = std::clamp(following, 0, static_cast<int>(targets.size()) - 1);
    const eng::Object* target = targets[static_cast<std::size_t>(following)].Get();
    if (!target) return;
    yaw += orbitSpeed * world().time().unscaledDeltaTime();
    const glm::vec3 focus = target->transform().position() + glm::vec3(0.0f, 0.8f, 0.0f);
    const glm::quat heading = glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)) * target->transform().rotation();
    const glm::quat turn = heading * glm::angleAxis(glm::radians(pitch), glm::vec3(1, 0, 0));
    transform().SetPosition(focus - turn * glm::vec3(0.0f, 0.0f, distance));
    transform().LookAt(focus);
}

} // namespace racer
