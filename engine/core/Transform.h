#pragma once
// Placement of a scene object: parent, ordered children and local position, rotation and scale.
// World values are computed from the parent chain on demand.

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Transform final : public Component {
  public:
    Transform() = default;

    // Hierarchy.
    Transform* parent() const { return parent_; }
    // With keepWorldPlacement the object keeps its world position, rotation and (as far as a
    // transform can express it) scale; otherwise its local values are kept.
    void SetParent(Transform* newParent, bool keepWorldPlacement = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int siblingIndex() const;
    void SetSiblingIndex(int index);  // clamped into the sibling range
    void MoveToFirstSibling() { SetSiblingIndex(0); }
    void MoveToLastSibling();
    bool IsChildOf(const Transform& ancestor) const;  // true for itself too
    Transform* root();
    // Direct child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) const;

    // Local placement.
    const Vector3& localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& v) {
        localPosition_ = v;
        MarkMoved();
    }
    const Quaternion& localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q) {
        localRotation_ = glm::normalize(q);
        MarkMoved();
    }
    const Vector3& localScale() const { return localScale_; }
    void SetLocalScale(const Vector3& v) {
        localScale_ = v;
        MarkMoved();
    }
    Vector3 localEuler() const { return math::ToEuler(localRotation_); }
    void SetLocalEuler(const Vector3& degrees) { SetLocalRotation(math::FromEuler(degrees)); }

    // World placement.
    Vector3 position() const;
    void SetPosition(const Vector3& world);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& world);
    Vector3 euler() const { return math::ToEuler(rotation()); }
    void SetEuler(const Vector3& degrees) { SetRotation(math::FromEuler(degrees)); }
    Vector3 worldScale() const;
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    Vector3 forward() const { return rotation() * Vector3(0, 0, 1); }
    Vector3 right() const { return rotation() * Vector3(1, 0, 0); }
    Vector3 up() const { return rotation() * Vector3(0, 1, 0); }

    Matrix4x4 LocalToWorld() const;
    Matrix4x4 WorldToLocal() const;
    Vector3 ToWorldPoint(const Vector3& local) const;
    Vector3 ToLocalPoint(const Vector3& world) const;
    Vector3 ToWorldDirection(const Vector3& local) const { return rotation() * local; }
    Vector3 ToLocalDirection(const Vector3& world) const { return glm::inverse(rotation()) * world; }

    // Turns the object so that its forward axis points at the target, with `worldUp` as up hint. A
    // target closer than 1e-5 (too close to give a direction) leaves the rotation as it is.
    void LookAt(const Vector3& worldTarget, const Vector3& worldUp = Vector3(0, 1, 0));
    void LookAt(const Transform& target, const Vector3& worldUp = Vector3(0, 1, 0)) {
        LookAt(target.position(), worldUp);
    }
    void Translate(const Vector3& worldDelta) { SetPosition(position() + worldDelta); }
    void Rotate(const Vector3& localEulerDegrees) {
        SetLocalRotation(localRotation_ * math::FromEuler(localEulerDegrees));
    }

    // Change marks, for caches of placement (render::StaticGroup keeps prepared draw data of a
    // subtree). Every change of local placement or parent marks the transform kMoved and its
    // ancestors kMovedBelow; a child taken away marks its old parent kChildLeft. Marks stay until the
    // cache that watches the subtree clears them, top down; the walk up ends at an ancestor that is
    // already marked, so where nothing clears marks a change costs one test of the parent.
    enum ChangeMark : uint8_t { kMoved = 1, kMovedBelow = 2, kChildLeft = 4 };
    uint8_t changeMarks() const { return changeMarks_; }
    void ClearChangeMarks() { changeMarks_ = 0; }
    // The same kMoved and kMovedBelow marks kept apart for the physics world, whose query-only
    // colliders follow their objects: the draw caches and the world clear each their own.
    uint8_t queryMarks() const { return queryMarks_; }
    void ClearQueryMarks() { queryMarks_ = 0; }

  private:
    friend class SceneObject;
    friend class Scene;
    void DetachFromParent();
    void MarkMoved() {
        changeMarks_ |= kMoved;
        queryMarks_ |= kMoved;
        if (parent_ && !parent_->MarkedBelow()) MarkAncestors(parent_);
    }
    bool MarkedBelow() const { return changeMarks_ & queryMarks_ & kMovedBelow; }
    static void MarkAncestors(Transform* from);

    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_{0, 0, 0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1, 1, 1};
    uint8_t changeMarks_ = 0;
    uint8_t queryMarks_ = 0;
};

}  // namespace engine
