#pragma once
// A value between `minValue` and `maxValue` shown as a filled bar, dragged with a finger or the mouse
// when `interactable`. The value is always kept inside the range.

#include "engine/core/Event.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class Slider : public Widget {
  public:
    float minValue = 0;
    float maxValue = 1;
    float value = 0;
    bool interactable = true;
    Color backgroundColor{0.1f, 0.1f, 0.12f, 0.7f};
    Color fillColor{0.95f, 0.55f, 0.15f, 1};
    Color handleColor{1, 1, 1, 1};

    // Raised whenever the value changes through SetValue or a drag; `OnReleased` when a drag ends.
    Event OnValueChanged;
    Event OnReleased;

    Slider() { raycastTarget = true; }
    static void Reflect(TypeBuilder& b);

    void SetValue(float v);
    // The value's share of the range, 0 .. 1 (0 for an empty range).
    float NormalizedValue() const;
    bool dragging() const { return dragging_; }

    void Draw(const Placement& p) override;
    void PointerDown(const PointerData& d, const Placement& p) override;
    void PointerMove(const PointerData& d, const Placement& p) override;
    void PointerUp(const PointerData& d, const Placement& p, bool inside) override;

  private:
    void Follow(const PointerData& d, const Placement& p);
    bool dragging_ = false;
};

}  // namespace engine::ui
