#pragma once
// An invisible area that takes presses, for press-and-hold gestures: components on its object that
// are PointerHandlers hear the press begin and end. It knows whether it is held and for how long
// (in real seconds, from its press).

#include "engine/ui/Widget.h"

namespace engine::ui {

class HoldArea : public Widget {
  public:
    HoldArea() { raycastTarget = true; }
    static void Reflect(TypeBuilder& b) { Widget::Reflect(b); }

    bool held() const { return held_; }
    // Real seconds since the press that holds it began; 0 when not held.
    float HeldSeconds() const;

    void PointerDown(const PointerData& d, const Placement& p) override;
    void PointerUp(const PointerData& d, const Placement& p, bool inside) override;
    void OnDisabled() { held_ = false; }

  private:
    bool held_ = false;
    double since_ = 0;
};

}  // namespace engine::ui
