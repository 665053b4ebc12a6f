#pragma once
// A rectangle on a canvas. Every screen widget derives from Widget; a plain Widget draws nothing and
// serves to group and place its children.
//
// Placement, in canvas units (the canvas's reference resolution), y growing downwards:
//   - `anchorMin` and `anchorMax` pick a box inside the parent's rectangle as shares of it ((0, 0) its
//     top left, (1, 1) its bottom right). Equal anchors pin the widget to one point of the parent (a
//     corner, an edge's middle, the centre); apart, the widget stretches with the parent.
//   - `size` is added to the anchor box's size, so a pinned widget is `size` large and a stretched one
//     is the box grown (or shrunk, when negative) by `size`.
//   - `pivot` is the widget's own point (shares of its rectangle) that sits at the anchor box's pivot
//     point moved by `position`; it is also the point the object's local scale scales about.
// The parent is the nearest object above that holds a widget (or the canvas). Objects without a widget
// in between pass their parent's rectangle on unchanged. Only x and y of the transform's local scale
// count; positions and rotations of transforms are ignored on a canvas. A LandscapePlacement on the
// widget's object gives other placement fields for screens wider than tall.

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/gui/Rect.h"
#include "engine/ui/PointerHandler.h"

namespace engine::ui {

class Canvas;
class LandscapePlacement;

// Where a widget ended up: its rectangle in screen pixels from the top left, and how many pixels one
// canvas unit is at its level (the canvas's scale times the local scales down to it).
// The largest corner radius a file may give a widget, in canvas units.
constexpr float kMaxRounding = 100000;

struct Placement {
    gui::Rect rect;
    Vector2 unit{1, 1};
};

class Widget : public Component {
  public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 position{0, 0};
    Vector2 size{100, 100};
    // Takes pointer presses (and hides what lies beneath from them).
    bool raycastTarget = false;

    static void Reflect(TypeBuilder& b);

    // This widget's placement inside a parent placement.
    Placement Place(const Placement& parent) const;
    // The placement on screen through the canvas above; nothing when no canvas is above.
    std::optional<Placement> ScreenPlacement() const;
    // The rectangle on screen in pixels from the top left (empty when no canvas is above).
    gui::Rect ScreenRect() const;
    // Moves the widget (through `position`) so that its pivot lands on `pixel` (from the top left).
    void SetScreenPosition(Vector2 pixel);
    // The canvas this widget is drawn on, or null.
    Canvas* canvas() const;

    // Called by the canvas, parents before children, later siblings over earlier ones.
    virtual void Draw(const Placement&) {}
    // Pointer events of a press this widget took (UiSystem).
    virtual void PointerDown(const PointerData&, const Placement&) {}
    virtual void PointerMove(const PointerData&, const Placement&) {}
    // `inside`: the pointer came up over the widget (never for a cancelled press).
    virtual void PointerUp(const PointerData&, const Placement&, bool /*inside*/) {}

  private:
    // On a landscape screen, the LandscapePlacement on this object whose fields replace the widget's
    // own; otherwise null.
    LandscapePlacement* LandscapeInUse() const;
    std::optional<Placement> ParentPlacement() const;
};

}  // namespace engine::ui
