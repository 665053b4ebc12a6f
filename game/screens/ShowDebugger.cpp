/*
 * The pointer events only set the state; OnFrame adds up the time and opens the debugger.
 */
#include "game/screens/ShowDebugger.h"

#include "engine/ads/AdMediation.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"

namespace firebrigade {

void ShowDebugger::Reflect(engine::TypeBuilder& b) {
    b.Field("pressing", &ShowDebugger::pressing).Field("timer", &ShowDebugger::timer);
}

void ShowDebugger::OnPointerDown(const engine::ui::PointerData&) {
    timer = 0;
    pressing = true;
}

void ShowDebugger::OnPointerUp(const engine::ui::PointerData&) {
    pressing = false;
}

void ShowDebugger::OnFrame() {
    if (!pressing) return;
    timer += engine::Time::frameSeconds();
    if (timer > kHoldSeconds) {
        engine::AdMediation::Get().ShowMediationDebugger();
        // Ending the press here stops a finger that stays down from opening it again; only a new
        // pointer-down restarts the count.
        pressing = false;
        timer = 0;
    }
}

}  // namespace firebrigade
