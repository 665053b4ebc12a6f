#pragma once
// The viewer's lines of text at the top of the screen, clear of its corners: what is shown and what
// it costs to draw.

#include <string>

#include "engine/core/Component.h"

namespace engine::render {
class Renderer;
}

namespace viewer {

class ViewerOverlay final : public engine::Component {
  public:
    std::string title;
    const engine::render::Renderer* renderer = nullptr;

    void OnGui();
};

}  // namespace viewer
