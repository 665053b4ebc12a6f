#pragma once
// The fire engine: drives its body from the joystick in every physics step, turns its marker against
// the direction of travel over the ground (keeping its heading while the engine stands or only moves
// up or down), switches the engine-running sound, and owns the crew slots, one empty child per fireman
// on a circle of radius 0.2 around the engine.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "game/crew/Joystick.h"

namespace firebrigade {

class Sound;

class FollowedObject : public engine::Component {
  public:
    static constexpr float kSlotRadius = 0.2f;

    engine::Ref<Joystick> joystick;
    std::vector<engine::Ref<engine::Transform>> slots;
    engine::Ref<Sound> sound;
    float speed = 1;
    engine::Ref<engine::Transform> marker;
    engine::Ref<engine::Rigidbody> rb;  // looked up at the start

    static void Reflect(engine::TypeBuilder& b);

    void OnStart();
    void OnPhysicsUpdate() { Move(); }

    // One slot per fireman of the saved crew; the list itself, which later purchases extend.
    std::vector<engine::Ref<engine::Transform>>& Initialize();
    // A new slot, after every slot has been laid out again for the new count.
    engine::Transform* AddSlot();
    // The slot layout: element i at angle i·2π/n on a circle of `radius` in the horizontal plane.
    static std::vector<engine::Vector3> RadiusPositions(int slotsCount, float radius);
    void Move();

  private:
    void LayOutSlots();
};

}  // namespace firebrigade
