#pragma once
// A cat to be carried to the safe zone. Only what the level needs at the scene start is here so far:
// the carrier's grab, the safe-zone arrival and the run to the slot come with the rescue work.

#include <functional>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

class Level;

class Cat : public engine::Component {
  public:
    engine::Ref<Level> level;
    engine::Ref<engine::Animator> animator;
    // Called when this component is destroyed (a carrier frees its hand this way).
    std::vector<std::function<void()>> ondestroy;

    static void Reflect(engine::TypeBuilder& b);

    void Initialize(Level& lvl);
    void OnDestroyed();
};
