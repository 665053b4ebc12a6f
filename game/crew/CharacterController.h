#pragma once
// One fireman's movement. He chases his slot: the path-finding agent takes over while he is more than
// 1 away, and every physics step also sets his body's velocity towards the slot. He settles (frozen)
// within 0.25 of the slot only while the engine rests, and is not driven while his puppet is down.

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/navigation/PathAgent.h"
#include "engine/physics/Puppet.h"
#include "engine/physics/Rigidbody.h"

namespace firebrigade {

class CharacterAnimator;
class FollowedObject;
class Sound;

class CharacterController : public engine::Component {
  public:
    static constexpr float kSettleDistance = 0.25f;
    static constexpr float kAgentDistance = 1.0f;
    static constexpr float kBlendPerUnit = 12.0f;

    engine::Ref<Sound> sound;
    engine::Ref<CharacterAnimator> animator;  // looked up at the start
    engine::Ref<engine::Transform> target;
    engine::Ref<engine::Puppet> puppet;
    float speed = 0;
    engine::Ref<engine::PathAgent> pathFinder;  // looked up at the start
    bool inTrigger = false;
    engine::Ref<engine::Rigidbody> rb;  // looked up at the start
    float distance = 0;
    engine::Ref<engine::Rigidbody> followedObject;

    static void Reflect(engine::TypeBuilder& b);

    void Initialize(FollowedObject* engine, Sound* soundManager);
    void OnStart();
    void OnFrame();
    void OnPhysicsUpdate();

  private:
    bool PuppetIn(engine::Puppet::State state) const { return puppet && puppet->state() == state; }
};

}  // namespace firebrigade
