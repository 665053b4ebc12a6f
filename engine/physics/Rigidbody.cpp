/*
 * Exposes the body's settings to reflection and keeps it registered with its scene's PhysicsWorld
 * while it is enabled.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/Reflection.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

void Rigidbody::Reflect(TypeBuilder& b) {
    b.Field("mass", &Rigidbody::mass);
    b.Field("drag", &Rigidbody::drag).With<RangeAttribute>(0.f, 1.f);
    b.Field("angularDrag", &Rigidbody::angularDrag).With<RangeAttribute>(0.f, 1.f);
    b.Field("affectedByGravity", &Rigidbody::affectedByGravity);
    b.Field("kinematic", &Rigidbody::kinematic);
    b.Field("constraints", &Rigidbody::constraints)
        .With<TooltipAttribute>(
            "2, 4, 8 lock the position along X, Y, Z; 16, 32, 64 the rotation about X, Y, Z");
}

void Rigidbody::OnEnabled() {
    PhysicsWorld::For(scene()).Add(*this);
}

void Rigidbody::OnDisabled() {
    // Without a record there is nothing to remove, so OnDestroyed can call this again after the
    // component was already disabled.
    if (record_) PhysicsWorld::For(scene()).Remove(*this);
}

void Rigidbody::OnDestroyed() {
    OnDisabled();
}

}  // namespace engine
