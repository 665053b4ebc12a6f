#pragma once
// The lines at the top of `vimble view`: what is shown, what drawing it costs, and how to move.

#include <string>

#include "engine/core/Component.h"

namespace engine::render {
class Renderer;
}

class MapViewOverlay final : public engine::Component {
  public:
    std::string title;
    const engine::render::Renderer* renderer = nullptr;

    void OnGui();
};
