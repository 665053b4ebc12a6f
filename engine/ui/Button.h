#pragma once
// A control that runs its bound calls: `onPointerDown` when a press begins on it, `onPointerUp` when
// that press ends (wherever), and `onClick` when it ends over the button. A button that is not
// `interactable` still takes presses (nothing beneath it sees them) but runs nothing and is drawn in
// `disabledColor`. Its look is a rounded plain colour or a picture; text and icons are child widgets.

#include <vector>

#include "engine/ui/Call.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class Button : public Widget {
  public:
    bool interactable = true;
    Color color{0.16f, 0.45f, 0.85f, 1};
    Color pressedColor{0.1f, 0.3f, 0.6f, 1};
    Color disabledColor{0.45f, 0.45f, 0.48f, 1};
    Sprite texture;
    float rounding = 24;  // corner radius in canvas units; read from a file, 0 .. kMaxRounding
    std::vector<Call> onPointerDown;
    std::vector<Call> onPointerUp;
    std::vector<Call> onClick;

    Button() { raycastTarget = true; }
    static void Reflect(TypeBuilder& b);

    bool pressed() const { return pressed_; }
    // Runs the click calls as a completed press would (when interactable).
    void Click();

    void Draw(const Placement& p) override;
    void PointerDown(const PointerData& d, const Placement& p) override;
    void PointerUp(const PointerData& d, const Placement& p, bool inside) override;
    void OnDisabled() { pressed_ = false; }

  private:
    bool pressed_ = false;
};

}  // namespace engine::ui
