#pragma once
// A plain colour or a picture filling the widget's rectangle. With a picture, `color` tints it; with
// `preserveAspect` the picture keeps its proportions and is centred in the rectangle.

#include "engine/ui/Sprite.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class Image : public Widget {
  public:
    Color color{1, 1, 1, 1};
    Sprite texture;
    bool preserveAspect = true;
    // Corner radius of a plain colour, in canvas units; read from a file, 0 .. kMaxRounding.
    float rounding = 0;

    static void Reflect(TypeBuilder& b);

    // The rectangle the picture covers inside `rect` (all of it unless the aspect is kept).
    gui::Rect PictureRect(const gui::Rect& rect) const;
    void Draw(const Placement& p) override;
};

}  // namespace engine::ui
