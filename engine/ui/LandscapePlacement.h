#pragma once
// Where a widget goes on a screen wider than it is tall. Layouts are made for a phone held upright
// (the canvas's reference resolution); a widget whose upright place does not suit a landscape screen
// (a panel that should stand beside what the 3D view shows rather than over it) carries this component
// on its object, and while the screen is wider than tall its five placement fields replace the
// widget's own. On a screen as tall as wide or taller the widget's own fields count. Children, local
// scale and drawing stay the widget's; moving the widget to a screen point (SetScreenPosition) moves
// whichever placement is in use.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine::ui {

class LandscapePlacement : public Component {
  public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 position{0, 0};
    Vector2 size{100, 100};

    static void Reflect(TypeBuilder& b);

    // Whether the screen is wider than it is tall, so that landscape placements count.
    static bool Landscape();
};

}  // namespace engine::ui
