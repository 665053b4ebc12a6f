/*
 * Ties a collider to its scene's PhysicsWorld: enabling adds it, and disabling or destroying
 * removes it if it has a record_.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Collider::~Collider() = default;

void Collider::ReflectCollider(TypeBuilder& b) {
    b.Field("isTrigger", &Collider::isTrigger);
    b.Field("center", &Collider::center);
    b.Field("queryOnly", &Collider::queryOnly)
        .With<TooltipAttribute>(
            "seen by overlap queries only; never simulated, costs the physics step nothing");
}

Rigidbody* Collider::attachedBody() const {
    // Once the record is past Pending its body is the answer, even when null; before that the
    // hierarchy is searched.
    if (record_ && record_->home != detail::Home::Pending) return record_->body ? record_->body->rb : nullptr;
    if (queryOnly) return nullptr;
    // Starts at the collider's own object, so the nearest Rigidbody that is in the world wins.
    for (const Transform* t = &transform(); t; t = t->parent())
        for (const auto& comp : t->object().components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->IsInWorld()) return rb;
    return nullptr;
}

void Collider::Refresh() {
    if (record_) PhysicsWorld::For(scene()).Refresh(*this);
}

ShapeGeometry Collider::WorldGeometry() const {
    const Transform& t = transform();
    const Vector3 scale = t.worldScale();
    const Pose pose{t.position(), t.rotation()};
    // The centre is scaled before the pose rotates and moves it, because the pose carries no
    // scale: centre (1, 0, 0) at scale 2 lies 2 units along the object's own x axis.
    return {Dims(scale), pose * Pose{center * scale, Quaternion(1, 0, 0, 0)}};
}

void Collider::OnEnabled() {
    PhysicsWorld::For(scene()).Add(*this);
}

void Collider::OnDisabled() {
    if (record_) PhysicsWorld::For(scene()).Remove(*this);
}

void Collider::OnDestroyed() {
    OnDisabled();
}

Transform& Collision::transform() const {
    return object->transform();
}

}  // namespace engine
