#include "game/hazards/SafeZone.h"

#include "engine/core/Reflection.h"

namespace firebrigade {

void SafeZone::Reflect(engine::TypeBuilder& b) {
    b.Field("slots", &SafeZone::slots).Field("count", &SafeZone::count);
}

engine::Transform* SafeZone::TargetSlot() {
    // Wraps at the 32-bit limit instead of overflowing, as the level's counters do.
    count = static_cast<int>(static_cast<unsigned>(count) + 1u);
    if (count >= 0 && static_cast<size_t>(count) < slots.size())
        if (engine::Transform* slot = slots[static_cast<size_t>(count)].Get()) return slot;
    return &transform();
}

}  // namespace firebrigade
