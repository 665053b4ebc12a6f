#pragma once
// A fireman's animation, facing and tools: turns his state into animator parameters, turns him
// smoothly towards his slot or the fire he fights, shows the extinguisher while he fights and the axe
// while he chops, and runs the chop sequences after which an obstacle breaks.

#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Sequence.h"
#include "engine/core/Transform.h"

namespace firebrigade {

class CharacterController;
class Choppable;
class Sound;

class CharacterAnimator : public engine::Component {
  public:
    static constexpr float kChopSeconds = 0.4f;
    static constexpr float kTurnRate = 8.0f;  // share of the remaining turn per second

    std::vector<engine::Ref<engine::SceneObject>> extinguisher;
    engine::Ref<engine::SceneObject> axe;
    engine::Ref<engine::Transform> lookTarget;
    engine::Ref<engine::Animator> animator;       // looked up at the start
    engine::Ref<CharacterController> controller;  // looked up at the start

    static void Reflect(engine::TypeBuilder& b);

    void OnStart();

    void Move(bool move, float moveBlend);
    void Extinguish(engine::Transform* lookPos, bool start, Sound* sound);
    void Chop(int chopsCount, Choppable* obj);
    // Chops every 0.4 s of game time, then breaks `obj`; several may run at once on one fireman.
    engine::Sequence ChopCor(int chopsCount, engine::Ref<Choppable> obj);
    // Ends every chop sequence of this fireman; the obstacle stays whole.
    void StopChop();
    // One frame's turn towards lookTarget, or `defaultTarget` when there is none, about the vertical axis.
    void Look(const engine::Vector3& defaultTarget);

  private:
    void ShowAxe(bool shown);
};

}  // namespace firebrigade
