/*
 * Maintains the object tree: naming, activation, lookup, sibling order, reparenting and attaching
 * components. A root is owned by its scene and any other object by its parent, so scene lookup
 * climbs to the root first. Activation spreads downward through RefreshActive, which tells the
 * World about each object whose effective state flips. Renames, reorders and layer changes bump
 * World counters.
 */
#include "engine/core/Object.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

#include <algorithm>

namespace eng {

Object::Object(World& world, std::string_view name)
    : home(&world), slot(HandleRegistry::Register(this)), objectName(name), pose(*this)
{
}

Object::~Object()
{
    if (slot != 0) HandleRegistry::Release(slot);
}

Scene* Object::scene() const
{
    const Object* top = this;
    while (top->parentObject) top = top->parentObject;
    return top->ownerScene;
}

void Object::SetName(std::string_view value)
{
    if (objectName == value) return;
    objectName = value;
    ++home->hierarchyChanges;
}

void Object::SetLayer(int value)
{
    if (value < 0 || value >= Layers::kCount) {
        log::Error("Layer {} of \"{}\" is out of range 0..31", value, objectName);
        return;
    }
    if (value != objectLayer) ++home->layerChanges;
    objectLayer = value;
}

void Object::SetActive(bool value)
{
    if (selfActive == value) return;
    selfActive = value;
    // Templates and dead objects only store the flag; no callbacks run for them.
    if (entered && !dead) RefreshActive();
}

void Object::RefreshActive()
{
    const bool should = selfActive && (!parentObject || parentObject->hierarchyActive);
    // Children depend on this object only through its effective state, so an unchanged result ends
    // the walk. Enabling a child of an inactive parent stops here.
    if (should == hierarchyActive) return;
    hierarchyActive = should;
    if (should) {
        home->Activate(*this);
    } else {
        home->Deactivate(*this);
    }
    // Activation callbacks may add or remove children, so the loop goes by index and rereads the
    // size, and it stops if this object dies.
    for (std::size_t i = 0; i < children.size() && !dead; ++i) children[i]->RefreshActive();
}

Object& Object::root()
{
    Object* top = this;
    while (top->parentObject) top = top->parentObject;
    return *top;
}

// Descends one name per step: "Arm/Hand" looks for "Arm" here, then "Hand" below it. The first
// sibling with a matching name is taken without trying later ones, and a trailing slash is
// ignored. An empty path gives nullptr.
Object* Object::Find(std::string_view path) const
{
    const Object* at = this;
    while (!path.empty() && at) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Object* next = nullptr;
        for (const auto& c : at->children) {
            if (c->objectName == part) {
                next = c.get();
                break;
            }
        }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return at == this ? nullptr : const_cast<Object*>(at);
}

std::vector<Object*> Object::Descendants() const
{
    std::vector<Object*> out;
    Descendants(out);
    return out;
}

void Object::Descendants(std::vector<Object*>& out) const
{
    out.clear();
    AppendDescendants(out);
}

void Object::AppendDescendants(std::vector<Object*>& out) const
{
    for (const auto& c : children) {
        out.push_back(c.get());
        c->AppendDescendants(out);
    }
}

bool Object::IsSelfOrAncestorOf(const Object& other) const
{
    for (const Object* o = &other; o; o = o->parentObject) {
        if (o == this) return true;
    }
    return false;
}

std::size_t Object::siblingIndex() const
{
    const auto& list = parentObject ? parentObject->children : ownerScene->roots;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == this) return i;
    }
    return 0;
}

void Object::SetSiblingIndex(std::size_t index)
{
    auto& list = parentObject ? parentObject->children : ownerScene->roots;
    const std::size_t from = siblingIndex();
    // The list holds at least this object, so size() - 1 cannot wrap.
    index = std::min(index, list.size() - 1);
    if (from == index) return;
    ++home->hierarchyChanges;
    auto moved = std::move(list[from]);
    // The index is the final position: moving A to 2 in A B C D leaves B C D after the erase, then
    // B C A D.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(moved));
}

void Object::SetParent(Object* newParent, bool keepWorldPose)
{
    if (newParent == parentObject || dead) return;
    // Without this check the subtree would end up owning itself, and the climbs to the root would
    // never end.
    if (newParent && IsSelfOrAncestorOf(*newParent)) {
        log::Error("Cannot parent \"{}\" under its own descendant \"{}\"", objectName, newParent->objectName);
        return;
    }
    if (newParent && newParent->entered != entered) {
        log::Error("Cannot parent \"{}\" across templates and live objects", objectName);
        return;
    }
    // World pose and scene are read before the detach, because both are derived through the old
    // parent chain.
    const glm::vec3 worldPosition = pose.position();
    const glm::quat worldRotation = pose.rotation();
    const glm::vec3 worldScale = pose.lossyScale();
    Scene* sceneBefore = scene();

    std::unique_ptr<Object> self = home->Take(*this);   // counts as a hierarchy change
    if (newParent) {
        parentObject = newParent;
        // Only roots carry a scene pointer, which keeps scene() correct when the whole subtree
        // later moves.
        ownerScene = nullptr;
        newParent->children.push_back(std::move(self));
    } else {
        ownerScene = sceneBefore;
        sceneBefore->roots.push_back(std::move(self));
    }

    if (keepWorldPose) {
        // The parent's scale is divided out: world scale 6 under a parent of scale 2 passes 3. The
        // small floor avoids dividing by zero under a parent flattened to zero.
        const glm::vec3 parentScale = newParent ? newParent->pose.lossyScale() : glm::vec3(1.0f);
        pose.SetWorldPose(worldPosition, worldRotation, worldScale / glm::max(parentScale, glm::vec3(1e-12f)));
    } else {
        // The local values stay, but the world placement derived from them now depends on another
        // parent.
        pose.MarkDirty();
    }
    // The new parent's effective state may differ from the old one's.
    if (entered) RefreshActive();
}

Component* Object::AddComponent(const ComponentType& type)
{
    if (!type.create) return nullptr;
    std::unique_ptr<Component> owned = type.create();
    Component* ref = owned.get();
    Attach(std::move(owned), &type);
    return ref;
}

void Object::Attach(std::unique_ptr<Component> component, const ComponentType* type)
{
    Component& c = *component;
    // Owner and type are set before Register, so the World receives a component that already knows
    // its object. On a template the component is just stored.
    c.owner = this;
    c.componentType = type;
    components.push_back(std::move(component));
    if (entered) home->Register(c);
}

} // namespace eng
