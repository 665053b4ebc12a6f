#pragma once
// A screen image of the tutorial pointer, drawn over the 3D view until the screen widgets exist:
// its transform's world position is read as screen pixels from the bottom left, and it draws a disc,
// a ring and a glyph of `size` pixels centred there. Its children are images of their own, placed by
// their local positions (pixels from the parent's centre), so the pointer and its two markers move as
// one. Switched-off images draw nothing.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/gui/Rect.h"

class PointerImage : public engine::Component {
  public:
    engine::Vector2 size{64, 64};  // pixels
    engine::Color fill{1, 1, 1, 0};
    engine::Color ring{1, 1, 1, 0};
    float ringThickness = 4;
    std::string glyph;
    engine::Color glyphColor{1, 1, 1, 1};
    float glyphSize = 48;

    static void Reflect(engine::TypeBuilder& b);

    // Where the image is drawn, in screen pixels from the bottom left: `size` centred on its position.
    engine::gui::Rect PixelAdjustedRect() const;

    void OnGui();
};
