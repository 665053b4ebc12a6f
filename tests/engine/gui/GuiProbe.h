#pragma once

#include <functional>

#include "engine/core/Component.h"

// A component whose OnGui runs what the test hands it.
class GuiProbe : public engine::Component {
  public:
    std::function<void()> draw;
    void OnGui() {
        if (draw) draw();
    }
};
