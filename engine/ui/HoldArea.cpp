/*
 * A press stamps the real-time clock and a release just clears the flag, so the held time is
 * computed on demand.
 */
#include "engine/ui/HoldArea.h"

#include "engine/core/Time.h"

namespace engine::ui {

float HoldArea::HeldSeconds() const {
    return held_ ? static_cast<float>(Time::State().realSeconds - since_) : 0.0f;
}

void HoldArea::PointerDown(const PointerData&, const Placement&) {
    held_ = true;
    since_ = Time::State().realSeconds;
}

void HoldArea::PointerUp(const PointerData&, const Placement&, bool) {
    held_ = false;
}

}  // namespace engine::ui
