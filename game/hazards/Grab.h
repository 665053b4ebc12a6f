#pragma once
// A carrier of cats. The first cat it touches while its hand is free is picked up: made kinematic,
// put in the hand on physics layer 12 (which the crew and the engine do not collide with), and the
// carrier is busy until that cat's `Cat` component is destroyed at the end of its run to the safe
// zone. Every fireman of the crew is a carrier (templates/fireman.json).

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace engine {
struct Collision;
}

namespace firebrigade {

class Grab : public engine::Component {
  public:
    static constexpr int kCarriedLayer = 12;

    engine::Ref<engine::SceneObject> hand;
    bool grabbed = false;

    static void Reflect(engine::TypeBuilder& b);

    // Frees the hand for the next cat.
    void DisGrab() { grabbed = false; }

    void OnContactBegin(const engine::Collision& collision);
};

}  // namespace firebrigade
