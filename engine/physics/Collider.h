#pragma once
// Base of the colliders. A collider takes part in its scene's physics world while it is enabled and
// its object is active in the hierarchy:
//   - attached to the nearest live Rigidbody on its object or an ancestor, it moves with that body;
//   - without one it is static;
//   - with `isTrigger` it reports trigger enter / stay / exit instead of colliding;
//   - with `queryOnly` it is seen by QuerySphere only and costs the simulation nothing. Query-only
//     colliders follow their objects: before a query the world reads again those under a transform
//     that moved (the transforms' query marks); their fields are read when they join, so call
//     Refresh() after resizing one (or PhysicsWorld::RefreshQueryOnly() after resizing many). The
//     world watches all the others and picks up changes of fields and transforms before every step
//     and every query by itself.
// Switching a collider off or destroying it takes it out of the world at once and sends no exit
// callbacks: the pairs it was in are forgotten (see docs/physics.md). A collider added this frame
// (fields set after AddComponent included) is in the next step and the next query.

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/physics/ShapeGeometry.h"

namespace engine {

class Rigidbody;
class PhysicsWorld;
namespace detail {
struct ColliderRecord;
}

class Collider : public Component {
  public:
    bool isTrigger = false;
    Vector3 center{0, 0, 0};  // in the object's own units
    bool queryOnly = false;

    ~Collider() override;

    // The live body this collider moves with as the world last saw it; null for a static collider.
    Rigidbody* attachedBody() const;
    bool IsInWorld() const { return record_ != nullptr; }
    // Reads fields and placement again now (needed after a query-only collider's fields changed).
    void Refresh();
    // The primitive in world space, computed from the current fields and transform.
    ShapeGeometry WorldGeometry() const;

    // The primitive's size for an object of the given world scale.
    virtual ShapeDims Dims(const Vector3& worldScale) const = 0;

    void OnEnabled();
    void OnDisabled();
    void OnDestroyed();

  protected:
    Collider() = default;
    static void ReflectCollider(TypeBuilder& b);
    // Colliders also work in scenes being edited (queries of editing tools).
    static void MarkEditModeType(ComponentType& type) { type.executeInEditMode = true; }

  private:
    friend class PhysicsWorld;
    detail::ColliderRecord* record_ = nullptr;
};

}  // namespace engine
