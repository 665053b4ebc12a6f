#pragma once
// The debug opener: holding its screen area (a HoldArea on the same object) for more than five seconds
// of game time opens the ad SDK's mediation debugger, once per hold.

#include "engine/core/Component.h"
#include "engine/ui/PointerHandler.h"

namespace firebrigade {

class ShowDebugger : public engine::Component, public engine::ui::PointerHandler {
  public:
    static constexpr float kHoldSeconds = 5.0f;

    bool pressing = false;
    float timer = 0;

    static void Reflect(engine::TypeBuilder& b);

    void OnPointerDown(const engine::ui::PointerData&) override;
    void OnPointerUp(const engine::ui::PointerData&) override;
    void OnFrame();
};

}  // namespace firebrigade
