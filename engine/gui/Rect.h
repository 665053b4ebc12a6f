#pragma once
// A rectangle in GUI units: (x, y) is its top-left corner, measured from the top left of the screen.

#include "engine/core/Math.h"

namespace engine::gui {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Edges on the left and top belong to the rectangle, those on the right and bottom do not.
    bool Contains(Vector2 p) const { return p.x >= x && p.x < xMax() && p.y >= y && p.y < yMax(); }
    bool operator==(const Rect&) const = default;
};

}  // namespace engine::gui
