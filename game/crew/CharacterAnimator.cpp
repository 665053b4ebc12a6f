/*
 * Passes movement, fire fighting and chopping on to the animator, the props and the sounds.
 * Extinguish sets the lookTarget that later Look calls aim at, and Chop starts a timed sequence
 * that StopChop can cut short. The animator and controller are found in OnStart, and their effects
 * are skipped while they are null.
 */
#include "game/crew/CharacterAnimator.h"

#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "game/crew/CharacterController.h"
#include "game/crew/Choppable.h"
#include "game/sound/Sound.h"

namespace firebrigade {

void CharacterAnimator::Reflect(engine::TypeBuilder& b) {
    b.Field("extinguisher", &CharacterAnimator::extinguisher)
        .Field("axe", &CharacterAnimator::axe)
        .Field("lookTarget", &CharacterAnimator::lookTarget);
}

void CharacterAnimator::OnStart() {
    animator = Find<engine::Animator>();
    controller = Find<CharacterController>();
}

void CharacterAnimator::Move(bool move, float moveBlend) {
    if (!animator) return;
    animator->SetBool("move", move);
    animator->SetFloat("moveBlend", moveBlend);
}

void CharacterAnimator::Extinguish(engine::Transform* lookPos, bool start, Sound* sound) {
    if (animator) animator->SetBool("FireFight", start);
    lookTarget = start ? lookPos : nullptr;
    if (sound) sound->FireSound(start);
    for (const auto& prop : extinguisher)
        if (prop) prop->SetActive(start);
}

void CharacterAnimator::Chop(int chopsCount, Choppable* obj) {
    StartSequence(ChopCor(chopsCount, obj));
}

// With chopsCount 3 the swings start at about 0, 0.4 and 0.8 s and the obstacle breaks at 1.2 s;
// with 0 it breaks without a swing.
engine::Sequence CharacterAnimator::ChopCor(int chopsCount, engine::Ref<Choppable> obj) {
    for (int i = 0; i < chopsCount; ++i) {
        // Repeated for each swing because another sequence ending on this fireman hides the axe
        // they share.
        ShowAxe(true);
        if (animator) animator->SetTrigger("axe");
        if (controller && controller->sound) controller->sound->KickWood();
        co_await engine::WaitSeconds{kChopSeconds};
    }
    if (obj) obj->DestroyChoppedObject();
    ShowAxe(false);
}

void CharacterAnimator::StopChop() {
    StopAllSequences();
    ShowAxe(false);
}

void CharacterAnimator::Look(const engine::Vector3& defaultTarget) {
    const engine::Vector3 position = transform().position();
    engine::Vector3 aim = lookTarget ? lookTarget->position() : defaultTarget;
    // Levelling the aim with the fireman keeps him upright when the target is higher or lower.
    aim.y = position.y;
    const engine::Quaternion desired = engine::math::LookRotation(aim - position, engine::Vector3(0, 1, 0));
    // A frame of 0.02 s covers 0.16 of the remaining turn, so the turn slows as it nears the
    // target.
    transform().SetRotation(
        engine::math::Slerp(transform().rotation(), desired, kTurnRate * engine::Time::frameSeconds()));
}

void CharacterAnimator::ShowAxe(bool shown) {
    if (axe) axe->SetActive(shown);
}

}  // namespace firebrigade
