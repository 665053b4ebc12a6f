#pragma once
// Sends the game back through the boot scene (a screen control calls ReloadScene).

#include "engine/core/Component.h"

class SceneReload : public engine::Component {
  public:
    void ReloadScene();
};
