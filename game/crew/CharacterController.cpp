/*
 * Steers a fireman to his slot in two stages. OnFrame measures the distance and decides whether he
 * has settled, and OnPhysicsUpdate uses that result to freeze his body or push it towards the
 * slot. The puppet's state can hold back either stage.
 */
#include "game/crew/CharacterController.h"

#include <glm/geometric.hpp>

#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/navigation/DestinationFollower.h"
#include "game/crew/CharacterAnimator.h"
#include "game/crew/FollowedObject.h"
#include "game/sound/Sound.h"

namespace firebrigade {

void CharacterController::Reflect(engine::TypeBuilder& b) {
    b.Field("sound", &CharacterController::sound)
        .Field("target", &CharacterController::target)
        .Field("puppet", &CharacterController::puppet)
        .Field("speed", &CharacterController::speed)
        .Field("followedObject", &CharacterController::followedObject);
}

void CharacterController::Initialize(FollowedObject* engine, Sound* soundManager) {
    // Without an engine the body reference is null, which OnFrame counts as resting.
    followedObject = engine ? engine->Find<engine::Rigidbody>() : nullptr;
    sound = soundManager;
}

void CharacterController::OnStart() {
    rb = Find<engine::Rigidbody>();
    animator = Find<CharacterAnimator>();
    pathFinder = Find<engine::PathAgent>();
    // The follower gets the target once, here; changing target later does not update it from this
    // class.
    if (auto* follower = Find<engine::DestinationFollower>()) follower->target = target;
}

void CharacterController::OnFrame() {
    if (!target) return;
    const engine::Vector3 slot = target->position();
    distance = glm::distance(transform().position(), slot);
    const bool engineResting = !followedObject || engine::math::IsZero(followedObject->velocity());
    inTrigger = distance <= kSettleDistance && engineResting;
    // Distance and inTrigger are already updated by now, but the animation and the agent's enabled
    // state stay as they were while he is unpinned.
    if (PuppetIn(engine::Puppet::Unpinned)) return;
    if (animator) {
        animator->Move(!inTrigger, distance * kBlendPerUnit);
        animator->Look(slot);
    }
    if (pathFinder) pathFinder->SetEnabled(distance > kAgentDistance);
}

void CharacterController::OnPhysicsUpdate() {
    if (!rb) return;
    if (inTrigger || PuppetIn(engine::Puppet::Unpinned) || PuppetIn(engine::Puppet::GettingUp)) {
        rb->constraints = engine::RigidbodyConstraints::FreezeAll;
        return;
    }
    if (!target) return;
    const engine::Vector3 dir = engine::math::Normalized(target->position() - transform().position());
    const float dt = engine::Time::stepSeconds();
    const float vy = rb->velocity().y;
    // Speed is scaled by the step: 100 with a 0.02 s step gives at most 2 units per second. The
    // old vertical velocity is put back so that falling continues.
    rb->SetVelocity(engine::Vector3(dir.x * speed * dt, 0, dir.z * speed * dt) + transform().up() * vy);
    // Replaces FreezeAll once he may move again, still keeping him from tipping over.
    rb->constraints =
        engine::RigidbodyConstraints::FreezeRotationX | engine::RigidbodyConstraints::FreezeRotationZ;
}

}  // namespace firebrigade
