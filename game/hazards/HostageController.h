#pragma once
// A hostage who follows the fireman that bumped into him to the safe zone. So far only the fields and
// the level's hand-over at the scene start are here; following, the rescue and coming to rest come with
// the rescue work.

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/physics/Puppet.h"
#include "engine/physics/Rigidbody.h"

class Level;

class HostageController : public engine::Component {
  public:
    engine::Ref<Level> level;
    bool stop = false;
    engine::Ref<engine::Transform> target;
    engine::Ref<engine::Puppet> puppet;
    float speed = 0;
    bool inTrigger = false;
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::Animator> animator;
    float distance = 0;
    bool saved = false;

    static void Reflect(engine::TypeBuilder& b);

    void Initialize(Level& lvl);
};
