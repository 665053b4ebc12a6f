/*
 * Steers a hostage by setting his body's velocity towards a single target transform. A fireman's
 * contact sets that target, and the safe zone replaces it with a slot and sets saved, after which
 * contacts no longer change it. Until a first target exists, the physics update does nothing.
 */
#include "game/hazards/HostageController.h"

#include <glm/geometric.hpp>

#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "game/crew/CharacterController.h"
#include "game/hazards/SafeZone.h"

namespace firebrigade {

void HostageController::Reflect(engine::TypeBuilder& b) {
    b.Field("level", &HostageController::level)
        .Field("stop", &HostageController::stop)
        .Field("target", &HostageController::target)
        .Field("puppet", &HostageController::puppet)
        .Field("speed", &HostageController::speed)
        .Field("saved", &HostageController::saved);
}

void HostageController::Initialize(HazardReports& lvl) {
    level = &lvl;
}

void HostageController::OnStart() {
    rb = Find<engine::Rigidbody>();
    animator = Find<engine::Animator>();
}

void HostageController::OnPhysicsUpdate() {
    if (!target) return;
    engine::Transform& self = transform();
    const engine::Vector3 position = self.position();
    const engine::Vector3 goal = target->position();
    distance = glm::distance(position, goal);
    inTrigger = distance <= kNearDistance;
    // Fear is on while he is farther than 0.2 from the target, and this is updated even without a
    // rigid body.
    if (animator) animator->SetBool("Fear", !inTrigger);
    if (!rb) return;
    if (animator) animator->SetBool("move", !engine::math::IsZero(rb->velocity()));
    // Near the target, or while the puppet is unpinned, rotation is frozen and no new velocity is
    // set, so steering does not compete with the physics.
    if (inTrigger || (puppet && puppet->state() == engine::Puppet::Unpinned)) {
        rb->constraints = engine::RigidbodyConstraints::FreezeRotation;
        return;
    }
    // Rotation about Y stays free for turning. The look point uses his own height, so a higher or
    // lower target does not tilt him.
    rb->constraints =
        engine::RigidbodyConstraints::FreezeRotationX | engine::RigidbodyConstraints::FreezeRotationZ;
    self.LookAt(engine::Vector3(goal.x, position.y, goal.z));
    const engine::Vector3 heading = stop ? engine::Vector3(0) : engine::math::Normalized(goal - position);
    // The step length scales the velocity: a speed of 100 with a step of 0.02 seconds gives 2
    // units per second.
    rb->SetVelocity(engine::math::Normalized(heading) * speed * engine::Time::stepSeconds());
}

void HostageController::OnContactBegin(const engine::Collision& collision) {
    engine::SceneObject* other = collision.object;
    if (!other || other->layer() != kFiremenLayer || !other->Find<CharacterController>()) return;
    // A saved hostage keeps his slot as target, but the bump still triggers getUp and the tutorial
    // report.
    if (!saved) target = &other->transform();
    if (animator) animator->SetTrigger("getUp");
    if (level && level->HasTutorial()) level->NextHostage();
}

void HostageController::OnTriggerBegin(engine::Collider& other) {
    SafeZone* zone = other.object().Find<SafeZone>();
    // A saved hostage who crosses the zone's edge again keeps his slot and is not counted again.
    if (!zone || saved) return;
    saved = true;
    target = zone->TargetSlot();
    if (level) level->DecreaseHostage(this);
    StartSequence(DestroyCor());
}

engine::Sequence HostageController::DestroyCor() {
    co_await engine::WaitSeconds{kRestSeconds};
    if (rb) rb->kinematic = true;
    scene().Destroy(this);
}

}  // namespace firebrigade
