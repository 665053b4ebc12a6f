/*
 * Keeps the tree of transforms in order and converts between world and local placement. Only local
 * values are stored, so reading a world value walks up the parent chain, and writing one converts
 * it into the parent's space and then marks the change. Links run both ways: a parent pointer, and
 * an entry in either the parent's child list or the scene's root list. SetParent changes both
 * sides together, reading the world placement before it unlinks.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace engine {

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

namespace {
// The list that holds t: its parent's children, or the scene's roots when it has no parent. It is
// chosen by the current parent, so fetch it before parent_ changes.
std::vector<Transform*>& SiblingList(Transform& t) {
    return t.parent() ? const_cast<std::vector<Transform*>&>(t.parent()->children())
                      : const_cast<std::vector<Transform*>&>(t.scene().rootObjects());
}
}  // namespace

int Transform::siblingIndex() const {
    auto& list = SiblingList(const_cast<Transform&>(*this));
    auto it = std::find(list.begin(), list.end(), this);
    // A transform missing from its list reports 0, the same as the first sibling.
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

void Transform::SetSiblingIndex(int index) {
    auto& list = SiblingList(*this);
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    // Clamped after the erase, so the list is one shorter: among 4 siblings, index 9 becomes 3,
    // the last place.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

void Transform::MoveToLastSibling() {
    SetSiblingIndex(1 << 30);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return t;
}

// Takes the first child with a matching name at each level and does not go back to try a later one
// of the same name. An empty path returns this transform, and a trailing slash is ignored.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : current->children_)
            if (c->object().name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Transform*>(current);
}

void Transform::MarkAncestors(Transform* from) {
    // MarkedBelow needs the mark in both sets, so once either watcher has cleared its own, the
    // walk climbs again.
    for (Transform* t = from; t && !t->MarkedBelow(); t = t->parent_) {
        t->changeMarks_ |= kMovedBelow;
        t->queryMarks_ |= kMovedBelow;
    }
}

// Leaves the transform in no list at all; the caller must link it again.
void Transform::DetachFromParent() {
    auto& list = SiblingList(*this);
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) list.erase(it);
    if (parent_) {
        parent_->changeMarks_ |= kChildLeft;
        MarkAncestors(parent_);
    }
    parent_ = nullptr;
}

void Transform::SetParent(Transform* newParent, bool keepWorldPlacement) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(*this)) return;  // would make a cycle
    if (newParent && &newParent->scene() != &scene()) return;
    // World values depend on the old parent chain, so they are read before detaching.
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    const Vector3 oldScale = worldScale();

    DetachFromParent();
    parent_ = newParent;
    if (newParent)
        newParent->children_.push_back(this);
    else
        scene().roots_.push_back(this);

    if (keepWorldPlacement) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const Vector3 parentScale = parent_ ? parent_->worldScale() : Vector3(1);
        // Division per axis: world scale 2 under a parent scale of 4 gives local 0.5. A parent
        // axis of 0 gives 0 instead of infinity.
        auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
        localScale_ = {div(oldScale.x, parentScale.x), div(oldScale.y, parentScale.y),
                       div(oldScale.z, parentScale.z)};
    }
    // Needed even without keepWorldPlacement, since the new parent alone moves the object; this
    // also marks the new ancestors.
    MarkMoved();
    object().scene().PropagateActive(object());
}

Matrix4x4 Transform::LocalToWorld() const {
    Matrix4x4 m = math::TRS(localPosition_, localRotation_, localScale_);
    // Each parent multiplies from the left, so a point passes through the innermost transform
    // first.
    for (const Transform* p = parent_; p; p = p->parent_)
        m = math::TRS(p->localPosition_, p->localRotation_, p->localScale_) * m;
    return m;
}

Matrix4x4 Transform::WorldToLocal() const {
    return glm::inverse(LocalToWorld());
}

Vector3 Transform::position() const {
    if (!parent_) return localPosition_;
    // Its own rotation and scale play no part: local (1,0,0) under an unrotated parent at (10,0,0)
    // with scale 2 gives (12,0,0).
    return Vector3(parent_->LocalToWorld() * Vector4(localPosition_, 1));
}

void Transform::SetPosition(const Vector3& world) {
    localPosition_ = parent_ ? Vector3(parent_->WorldToLocal() * Vector4(world, 1)) : world;
    MarkMoved();
}

Quaternion Transform::rotation() const {
    Quaternion q = localRotation_;
    for (const Transform* p = parent_; p; p = p->parent_)
        q = p->localRotation_ * q;
    return q;
}

void Transform::SetRotation(const Quaternion& world) {
    // Undoes the parent's rotation, so that parent rotation times local rotation gives the wanted
    // one.
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
    MarkMoved();
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

// A product per axis that ignores rotations, so it can differ from the scale within LocalToWorld
// when a rotated child sits under an unevenly scaled parent.
Vector3 Transform::worldScale() const {
    Vector3 s = localScale_;
    for (const Transform* p = parent_; p; p = p->parent_)
        s *= p->localScale_;
    return s;
}

Vector3 Transform::ToWorldPoint(const Vector3& local) const {
    return Vector3(LocalToWorld() * Vector4(local, 1));
}

Vector3 Transform::ToLocalPoint(const Vector3& world) const {
    return Vector3(WorldToLocal() * Vector4(world, 1));
}

void Transform::LookAt(const Vector3& worldTarget, const Vector3& worldUp) {
    const Vector3 dir = worldTarget - position();
    // A direction too short to normalise would give LookRotation's fallback, the identity: an object
    // asked to look at (almost) its own position keeps the way it faces.
    if (math::Normalized(dir) == Vector3(0)) return;
    SetRotation(math::LookRotation(dir, worldUp));
}

}  // namespace engine
