#pragma once
// A cat to be carried to the safe zone. A carrier (`Grab`) picks it up on contact; once it meets the
// safe zone's trigger it takes the zone's next slot, is counted by the level, and runs to the slot
// (`BeSaved`), where its `Cat` component is destroyed: it stays there, and its carrier's hand is free
// again through `ondestroy`.

#include <functional>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Math.h"
#include "engine/core/Sequence.h"
#include "game/hazards/HazardReports.h"

namespace firebrigade {

class Cat : public engine::Component {
  public:
    static constexpr float kArriveDistance = 0.1f;

    engine::Ref<HazardReports> level;
    engine::Ref<engine::Animator> animator;
    // Called when this component is destroyed (a carrier frees its hand this way).
    std::vector<std::function<void()>> ondestroy;

    static void Reflect(engine::TypeBuilder& b);

    void Initialize(HazardReports& lvl);
    // The run to `target`: off the carrier's hand, on the ground, each frame the frame time's share
    // of the way left, then exactly at the target and the component gone.
    engine::Sequence BeSaved(engine::Vector3 target);
    // Whether the run to the safe zone has begun.
    bool Rescued() const { return rescued_; }

    void OnTriggerBegin(engine::Collider& other);
    void OnDestroyed();

  private:
    bool rescued_ = false;
};

}  // namespace firebrigade
