#pragma once
// The screen widgets of one scene: its live canvases, the layout of their widgets, drawing in canvas
// order, and the routing of pointer events.
//
// Routing: each press (a finger, or the mouse's primary button) that goes down is given to the
// topmost widget under it that takes presses (`raycastTarget`): the last one drawn of the canvas with
// the highest sorting order. That widget keeps the press until it ends: it hears the moves, and the
// release with whether it came up inside, and the PointerHandler components on its object hear
// down, up and click. A press that a widget took is "claimed": the on-screen stick and anything else
// that reads the raw pointers leaves it alone (PointerClaimed). While a modal overlay is up every
// press is claimed and no widget sees it.
//
// Events are taken from Input's list of the frame in order, whenever Process runs (every canvas's
// frame update and GUI call, and every PointerClaimed question); events fed in the middle of a frame
// are handled by the next call in the same frame.

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/ui/Widget.h"

namespace engine {
struct PointerEvent;
}

namespace engine::ui {

class Canvas;

class UiSystem : public SceneSystem {
  public:
    struct Entry {
        Widget* widget;
        Placement placement;
    };

    // The scene's widget system, made on first use.
    static UiSystem& For(Scene& scene);
    static UiSystem* Find(const Scene& scene);
    // True when pointer `pointerId` went down on a widget (it is held by it, or was released from it
    // in this frame), or when a modal overlay is up.
    static bool PointerClaimed(const Scene& scene, int pointerId);

    void Add(Canvas& canvas);
    void Remove(Canvas& canvas);
    // Live canvases, lowest sorting order first (in the order they came alive among equals).
    std::vector<Canvas*> Canvases() const;

    // Every enabled widget of the live canvases in drawing order, with its placement.
    std::vector<Entry> Layout() const;
    // The widget that would take a press at `pixel` (from the top left), or null.
    Widget* HitTest(Vector2 pixel) const;
    // The widget holding pointer `pointerId`, or null.
    Widget* Holder(int pointerId) const;

    void Process();
    // Draws every live canvas, once per frame however many canvases ask.
    void DrawOnce();

  private:
    struct Press {
        Ref<Widget> widget;
        Vector2 pressPosition;
    };
    void Handle(const PointerEvent& e);
    void Deliver(Widget& w, const PointerEvent& e, const Press& press);

    std::vector<Ref<Canvas>> canvases_;
    std::map<int, Press> presses_;
    std::set<int> releasedThisFrame_;
    std::uint64_t processedFrame_ = 0;
    std::uint64_t drawnFrame_ = 0;
    size_t cursor_ = 0;
};

}  // namespace engine::ui
