#pragma once
// The rescue zone: a trigger volume whose slots are handed out in order, one sequence for cats and
// hostages together. `count` is the index handed out last, so a zone that starts at 0 gives slot 1
// first; a scene that wants slot 0 used starts the counter at -1.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace firebrigade {

class SafeZone : public engine::Component {
  public:
    std::vector<engine::Ref<engine::Transform>> slots;
    int count = 0;

    static void Reflect(engine::TypeBuilder& b);

    // Adds one to `count` and returns that slot. A zone that has run out of slots (or whose slot
    // entry is empty) hands out its own transform, so a late rescue still counts and stands in the
    // zone rather than going nowhere.
    engine::Transform* TargetSlot();
};

}  // namespace firebrigade
