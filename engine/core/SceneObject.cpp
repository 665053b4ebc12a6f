/*
 * Builds and tears down an object around its embedded transform and keeps its component list. Both
 * AddComponent forms meet in Attach, which links the component to its object before the scene may
 * wake it. SetActive only records the flag and leaves the subtree to the scene.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

SceneObject::SceneObject(Scene& scene, std::string name, size_t componentCapacity)
    : scene_(&scene), name_(std::move(name)), transform_(&ownTransform_) {
    ownTransform_.object_ = this;
    ownTransform_.type_ = &ComponentType::Of<Transform>();
    ownTransform_.created_ = true;
    components_.reserve(std::max<size_t>(1, componentCapacity));
    components_.emplace_back(&ownTransform_);
}

SceneObject::~SceneObject() {
    KillReferences();
    // Components die with their object; their references read as empty from here on. The transform
    // is not the list's to free, and goes last, with the object.
    (void)components_.front().release();
    components_.clear();
}

void SceneObject::SetActive(bool value) {
    if (activeSelf_ == value || destroying_) return;
    activeSelf_ = value;
    scene_->PropagateActive(*this);
}

void SceneObject::SetLayer(int layer) {
    layer_ = std::clamp(layer, 0, 31);
}

Component* SceneObject::AddComponent(const ComponentType& type) {
    if (!type.create) return nullptr;
    return Attach(type.create(), type);
}

Component* SceneObject::Attach(std::unique_ptr<Component> c, const ComponentType& type) {
    Component* raw = c.get();
    raw->object_ = this;
    raw->type_ = &type;
    components_.push_back(std::move(c));
    // Linked and listed first, since waking can run callbacks that look up the object or its
    // components. If they add more, the list may reallocate, but raw still points at the same
    // component.
    if (activeInHierarchy_ && !destroying_) scene_->ActivateComponent(*raw);
    return raw;
}

void SceneObject::RemoveComponent(Component* c) {
    // Erasing this entry would delete a member of the object, not a heap allocation.
    if (c == transform_) return;
    auto it = std::find_if(components_.begin(), components_.end(),
                           [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    if (it != components_.end()) components_.erase(it);
}

}  // namespace engine
