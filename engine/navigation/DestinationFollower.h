#pragma once
// Makes the PathAgent on its object head for `target`: every frame the agent's destination becomes
// the target's current position, so the agent chases a target that moves. Without a target (or once
// it is destroyed) the agent keeps its last destination.

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

class PathAgent;

class DestinationFollower final : public Component {
  public:
    Ref<Transform> target;

    static void Reflect(TypeBuilder& b);

    void OnFrame();

  private:
    Ref<PathAgent> agent_;
};

}  // namespace engine
