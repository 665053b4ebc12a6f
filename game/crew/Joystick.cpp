#include "game/crew/Joystick.h"

#include <algorithm>

void Joystick::Reflect(engine::TypeBuilder&) {}

void Joystick::SetAxes(float horizontal, float vertical) {
    horizontal_ = std::clamp(horizontal, -1.0f, 1.0f);
    vertical_ = std::clamp(vertical, -1.0f, 1.0f);
}

void Joystick::Reset() {
    horizontal_ = 0;
    vertical_ = 0;
}
