#pragma once
// A scene object: a name, an active flag, a physics layer, editor flags, exactly one Transform
// (always its first component) and an ordered list of further components. Objects belong to a scene;
// they are made with Scene::CreateObject or Instantiate and ended with Destroy / DestroyImmediate.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/Transform.h"

namespace engine {

// Flags an editor keeps on objects; the runtime only stores and copies them.
enum class EditorFlags : uint32_t {
    None = 0,
    HideInHierarchy = 1,  // not listed in the editor's object tree
    HideInInspector = 2,  // its components are not shown
    NotEditable = 4,      // shown, but its fields cannot be changed
    DontSave = 8,         // left out when the scene is written
};
constexpr EditorFlags operator|(EditorFlags a, EditorFlags b) {
    return static_cast<EditorFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool HasFlag(EditorFlags set, EditorFlags flag) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flag)) == static_cast<uint32_t>(flag);
}

class SceneObject final : public Object {
  public:
    ~SceneObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Switching an object off disables every component in its subtree (OnDisabled, no more frame
    // callbacks, timed sequences ended); switching it on again enables them.
    void SetActive(bool value);

    int layer() const { return layer_; }
    void SetLayer(int layer);  // 0..31; other values are clamped

    EditorFlags editorFlags() const { return editorFlags_; }
    void SetEditorFlags(EditorFlags f) { editorFlags_ = f; }

    Transform& transform() const { return *transform_; }
    Scene& scene() const { return *scene_; }
    bool IsBeingDestroyed() const { return destroying_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    // Adds a component of a registered type by its record; null for abstract types.
    Component* AddComponent(const ComponentType& type);

    template <class T>
    T* Find() const;
    template <class T>
    std::vector<T*> FindAll() const;
    // Searches this object, then its descendants depth-first in child order. Inactive objects are
    // skipped unless includeInactive.
    template <class T>
    T* FindInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindAllInChildren(bool includeInactive = false) const;
    template <class T>
    T* FindInParents() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  private:
    friend class Scene;
    friend class Component;
    friend class Transform;
    // `componentCapacity` counts the transform: a copy knows how many components it will get.
    SceneObject(Scene& scene, std::string name, size_t componentCapacity = 1);
    Component* Attach(std::unique_ptr<Component> c, const ComponentType& type);
    void RemoveComponent(Component* c);

    template <class T, class Visit>
    bool VisitTree(bool includeInactive, Visit&& visit) const;

    Scene* scene_;
    std::string name_;
    // The transform lives inside its object (one allocation for both); the first entry of
    // components_ points at it without owning it.
    Transform ownTransform_;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    size_t storeIndex_ = 0;
    int layer_ = 0;
    EditorFlags editorFlags_ = EditorFlags::None;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // becomes true when the scene activates it
    bool destroying_ = false;
    bool destroyQueued_ = false;
    bool unlinking_ = false;  // a root of the trees being ended, about to leave its sibling list
};

// --- templates -------------------------------------------------------------------------------

template <class T, class... Args>
T* SceneObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    static_assert(!std::is_same_v<T, Transform>, "every object already has its Transform");
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    return static_cast<T*>(Attach(std::move(c), ComponentType::Of<T>()));
}

namespace detail {

// The component as a T, or null. A dynamic_cast that fails compares type names for each base class
// it tries, and searches of a scene walk every component of every object: with a block map's tens of
// thousands of objects those failures were most of a frame. Whether a component is a T depends on its
// concrete type alone, which its type record names (an object's components are made from their own
// type's record), so the records found not to be a T are remembered, a few per T and thread.
template <class T>
T* ComponentAs(Component* c) {
    constexpr size_t kRemembered = 8;  // a search meets a few types many times (transforms, shapes)
    thread_local const ComponentType* notT[kRemembered] = {};
    thread_local size_t next = 0;
    const ComponentType* type = &c->type();
    for (const ComponentType* no : notT)
        if (no == type) return nullptr;
    T* t = dynamic_cast<T*>(c);
    if (!t) {
        notT[next] = type;
        next = (next + 1) % kRemembered;
    }
    return t;
}

}  // namespace detail

template <class T>
T* SceneObject::Find() const {
    if constexpr (std::is_same_v<T, Transform>) {
        return transform_;
    } else {
        for (const auto& c : components_)
            if (auto* t = detail::ComponentAs<T>(c.get()); t && !c->IsBeingDestroyed()) return t;
        return nullptr;
    }
}

template <class T>
std::vector<T*> SceneObject::FindAll() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* t = detail::ComponentAs<T>(c.get()); t && !c->IsBeingDestroyed()) out.push_back(t);
    return out;
}

template <class T, class Visit>
bool SceneObject::VisitTree(bool includeInactive, Visit&& visit) const {
    if (!includeInactive && !activeSelf_) return false;
    for (const auto& c : components_)
        if (auto* t = detail::ComponentAs<T>(c.get()); t && !c->IsBeingDestroyed())
            if (visit(t)) return true;
    for (Transform* child : transform_->children())
        if (child->object().template VisitTree<T>(includeInactive, visit)) return true;
    return false;
}

template <class T>
T* SceneObject::FindInChildren(bool includeInactive) const {
    T* found = nullptr;
    VisitTree<T>(includeInactive, [&](T* t) {
        found = t;
        return true;
    });
    return found;
}

template <class T>
std::vector<T*> SceneObject::FindAllInChildren(bool includeInactive) const {
    std::vector<T*> out;
    VisitTree<T>(includeInactive, [&](T* t) {
        out.push_back(t);
        return false;
    });
    return out;
}

template <class T>
T* SceneObject::FindInParents() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (T* c = t->object().template Find<T>()) return c;
    return nullptr;
}

template <class T>
T* Component::Find() const {
    return object_->Find<T>();
}

}  // namespace engine
