#pragma once
// A rigid body: the object it sits on is moved by the simulation (dynamic) or by its own transform
// (kinematic). Colliders on the object and on descendants without a body of their own move with it.
//
// The fields are read before every physics step, so setting them from OnPhysicsUpdate takes effect in the
// same step. Moving the transform from code teleports the body before the next step or query; after
// each step the simulation writes the poses of dynamic bodies back to their transforms. Bodies never
// fall asleep: a body driven by setting its velocity every step must never be left behind.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

namespace detail {
struct BodyRecord;
}

// Bits of Rigidbody::constraints. Position locks are along world axes, rotation locks about them.
namespace RigidbodyConstraints {
enum : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
}

class Rigidbody final : public Component {
  public:
    float mass = 1;             // kg; never below 1e-7
    float drag = 0;             // share of the linear velocity lost per second, 0..1
    float angularDrag = 0.05f;  // share of the angular velocity lost per second, 0..1
    bool affectedByGravity = true;
    bool kinematic = false;
    int constraints = RigidbodyConstraints::None;

    static void Reflect(TypeBuilder& b);

    // World-space velocities. Locked axes read as zero after a step; what is set on them is dropped.
    Vector3 velocity() const { return velocity_; }
    void SetVelocity(const Vector3& v) { velocity_ = v; }
    Vector3 angularVelocity() const { return angularVelocity_; }  // radians per second
    void SetAngularVelocity(const Vector3& w) { angularVelocity_ = w; }
    // Applied in the next physics step; a force acts for the whole step.
    void AddForce(const Vector3& force) { force_ += force; }
    void AddImpulse(const Vector3& impulse) { impulse_ += impulse; }

    bool IsInWorld() const { return record_ != nullptr; }

    void OnEnabled();
    void OnDisabled();
    void OnDestroyed();

  private:
    friend class PhysicsWorld;
    detail::BodyRecord* record_ = nullptr;
    Vector3 velocity_{0, 0, 0};
    Vector3 angularVelocity_{0, 0, 0};
    Vector3 force_{0, 0, 0};
    Vector3 impulse_{0, 0, 0};
};

}  // namespace engine
