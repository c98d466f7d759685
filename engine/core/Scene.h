#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Object;

/// A set of root objects loaded together and unloaded together.
class Scene {
public:
    Scene(std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return sceneName; }
    /// Position in the world's build list; -1 for scenes outside it.
    int buildIndex() const { return index; }
    std::size_t rootCount() const { return roots.size(); }
    Object* root(std::size_t i) const { return i < roots.size() ? roots[i].get() : nullptr; }

private:
    friend class World;
    friend class Object;

    std::string sceneName;
    int index;
    std::vector<std::unique_ptr<Object>> roots;
};

} // namespace eng
