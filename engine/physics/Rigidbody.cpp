#include "engine/physics/Rigidbody.h"

#include "engine/physics/PhysicsWorld.h"

namespace engine {

void Rigidbody::Reflect(TypeBuilder& b) {
    b.Field("mass", &Rigidbody::mass);
    b.Field("drag", &Rigidbody::drag).With<RangeAttribute>(0.f, 1.f);
    b.Field("angularDrag", &Rigidbody::angularDrag).With<RangeAttribute>(0.f, 1.f);
    b.Field("useGravity", &Rigidbody::useGravity);
    b.Field("isKinematic", &Rigidbody::isKinematic);
    b.Field("constraints", &Rigidbody::constraints)
        .With<TooltipAttribute>(
            "2, 4, 8 lock the position along X, Y, Z; 16, 32, 64 the rotation about X, Y, Z");
}

void Rigidbody::OnEnable() {
    PhysicsWorld::For(scene()).Add(*this);
}

void Rigidbody::OnDisable() {
    if (record_) PhysicsWorld::For(scene()).Remove(*this);
}

void Rigidbody::OnDestroy() {
    OnDisable();
}

}  // namespace engine
