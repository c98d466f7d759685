/*
 * Defines the constructor and destructor where Object is a complete type, as deleting the roots
 * through unique_ptr requires.
 */
#include "engine/core/Scene.h"

#include "engine/core/Object.h"

namespace eng {

Scene::Scene(std::string name, int buildIndex) : sceneName(std::move(name)), index(buildIndex) {}
Scene::~Scene() = default;

} // namespace eng
