#pragma once
// The root of a tree of screen widgets, drawn over the 3D view.
//
// Layouts are made for a reference resolution (a phone held upright, 1080 × 1920, by default) and
// scaled to the screen: the scale is a blend, in powers of two, of screen width over reference width
// and screen height over reference height, weighted by `matchWidthOrHeight` (0: width only, 1: height
// only). With the default 0.5 a 1080 × 1920 layout becomes a 1920 × 1080 unit canvas on a 960 × 540
// screen and stays 1080 × 1920 units on a 540 × 960 one: widgets pinned to corners and edges keep
// their places, and a centred panel no larger than 1080 × 1080 units fits either way.
//
// Canvases with a higher `sortingOrder` are drawn over, and take presses before, lower ones.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class Canvas : public Component {
  public:
    // The screen size the layout is made for; read from a file, each side lies within 1 ..
    // kMaxReferenceSide pixels (a side far beyond any screen scales everything to nothing).
    static constexpr float kMaxReferenceSide = 100000;
    Vector2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;

    static void Reflect(TypeBuilder& b);

    // Pixels per canvas unit on the current screen.
    float ScaleFactor() const;
    // The whole screen in pixels, with the canvas's scale.
    Placement RootPlacement() const;

    void OnEnabled();
    void OnDisabled();
    void OnFrame();
    void OnGui();
};

}  // namespace engine::ui
