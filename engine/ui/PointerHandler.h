#pragma once
// Components that want the pointer events of a widget's rectangle derive from PointerHandler as well
// as from Component and sit on the widget's object. The topmost widget under a finger that goes down
// takes the press (see UiSystem); the handlers on its object hear about it:
//
//   class HoldToOpen : public engine::Component, public engine::ui::PointerHandler {
//     public:
//       void OnPointerDown(const engine::ui::PointerData&) override { pressing = true; }
//       void OnPointerUp(const engine::ui::PointerData&) override { pressing = false; }
//   };

#include "engine/core/Math.h"

namespace engine::ui {

// One pointer event as a widget sees it. Positions are screen pixels from the top left.
struct PointerData {
    int pointerId = 0;
    Vector2 position{0, 0};
    Vector2 pressPosition{0, 0};  // where the pointer went down
};

class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    // The pointer went down on the widget.
    virtual void OnPointerDown(const PointerData&) {}
    // The pointer that went down on the widget came up (or was cancelled), wherever it is now.
    virtual void OnPointerUp(const PointerData&) {}
    // It came up inside the widget's rectangle.
    virtual void OnPointerClick(const PointerData&) {}
};

}  // namespace engine::ui
