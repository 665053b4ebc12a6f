#pragma once
// A door or other obstacle that the firemen's axes break. A fireman who enters its trigger volume
// chops `count` times; a shattering obstacle (`shatter`, a solid body) is also chopped once or twice
// by a fireman who bumps into it. Leaving the volume or ending the contact stops his chopping. When a
// chop sequence finishes, a shattering obstacle vanishes and any other bursts into its fragments
// (`Destructable`); a tutorial door then clears its entry in the tutorial's door list and moves the
// pointer on. A locked obstacle (`lockedShatter`) loses its physics and its chopping when a body on
// layer 8 touches it.

#include "engine/core/Component.h"
#include "game/crew/Choppable.h"
#include "game/hazards/HazardReports.h"

namespace engine {
class Collider;
struct Collision;
}  // namespace engine

namespace firebrigade {

class CharacterAnimator;
class Destructable;

class ChoppedObject : public Choppable {
  public:
    static constexpr int kUnlockLayer = 8;

    engine::Ref<HazardReports> lvl;
    int initialCount = 2;
    bool shatter = false;
    bool tutorial = false;
    bool lockedShatter = false;
    engine::Ref<Destructable> destructable;  // looked up when it breaks
    int count = 2;

    static void Reflect(engine::TypeBuilder& b);

    void OnStart() { count = initialCount; }
    // Called by a finished chop sequence; may run more than once for one obstacle.
    void DestroyChoppedObject() override;
    // Removes the rigid body, the box collider and this component, at the end of the frame.
    void TurnOffPhysics();

    void OnContactBegin(const engine::Collision& collision);
    void OnContactEnd(const engine::Collision& collision);
    void OnTriggerBegin(engine::Collider& other);
    void OnTriggerEnd(engine::Collider& other);

  private:
    static CharacterAnimator* FiremanTools(const engine::SceneObject* object);
};

}  // namespace firebrigade
