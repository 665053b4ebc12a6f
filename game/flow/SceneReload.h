#pragma once
// Sends the game back through the boot scene (a screen control calls ReloadScene).

#include "engine/core/Component.h"

namespace firebrigade {

class SceneReload : public engine::Component {
  public:
    void ReloadScene();
};

}  // namespace firebrigade
