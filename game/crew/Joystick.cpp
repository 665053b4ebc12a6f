/*
 * Holds the clamped axes and routes Steering() through one tap shared by all sticks, while
 * Horizontal() and Vertical() bypass it.
 */
#include "game/crew/Joystick.h"

#include <algorithm>

#include "engine/core/Reflection.h"

namespace firebrigade {

namespace {
// A function-local static is built on first use, so a tap can be set at any point during startup.
Joystick::SteeringTap& Tap() {
    static Joystick::SteeringTap tap;
    return tap;
}
}  // namespace

void Joystick::Reflect(engine::TypeBuilder&) {}

void Joystick::SetAxes(float horizontal, float vertical) {
    horizontal_ = std::clamp(horizontal, -1.0f, 1.0f);
    vertical_ = std::clamp(vertical, -1.0f, 1.0f);
}

void Joystick::Reset() {
    horizontal_ = 0;
    vertical_ = 0;
}

engine::Vector2 Joystick::Steering() {
    const engine::Vector2 axes(Horizontal(), Vertical());
    const SteeringTap& tap = Tap();
    return tap ? tap(*this, axes) : axes;
}

void Joystick::SetSteeringTap(SteeringTap tap) {
    Tap() = std::move(tap);
}

}  // namespace firebrigade
