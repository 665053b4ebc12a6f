#pragma once
// A hostage. He cowers until a fireman bumps into him, then follows that fireman: in every physics
// step he turns towards him and walks straight at him, until within 0.2. Once he meets the safe
// zone's trigger he is counted by the level, walks to the zone's next slot and comes to rest there two
// seconds later (kinematic, this component gone).

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Sequence.h"
#include "engine/core/Transform.h"
#include "engine/physics/Puppet.h"
#include "engine/physics/Rigidbody.h"
#include "game/hazards/HazardReports.h"

namespace engine {
class Collider;
struct Collision;
}  // namespace engine

namespace firebrigade {

class HostageController : public engine::Component {
  public:
    static constexpr float kNearDistance = 0.2f;
    static constexpr float kRestSeconds = 2.0f;
    static constexpr int kFiremenLayer = 6;

    engine::Ref<HazardReports> level;
    bool stop = false;
    engine::Ref<engine::Transform> target;
    engine::Ref<engine::Puppet> puppet;
    float speed = 0;
    bool inTrigger = false;
    engine::Ref<engine::Rigidbody> rb;       // looked up at the start
    engine::Ref<engine::Animator> animator;  // looked up at the start
    float distance = 0;
    bool saved = false;

    static void Reflect(engine::TypeBuilder& b);

    void Initialize(HazardReports& lvl);
    // Two seconds of game time, then at rest: kinematic and without this component.
    engine::Sequence DestroyCor();

    void OnStart();
    void OnPhysicsUpdate();
    void OnContactBegin(const engine::Collision& collision);
    void OnTriggerBegin(engine::Collider& other);
};

}  // namespace firebrigade
