/*
 * Takes a cat from first contact with the safe zone to its slot. OnTriggerBegin claims the slot,
 * reports to the level and starts BeSaved, which moves the cat over many frames and ends by
 * destroying the component. OnDestroyed then tells whoever registered in `ondestroy`.
 */
#include "game/hazards/Cat.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "game/hazards/SafeZone.h"

namespace firebrigade {

void Cat::Reflect(engine::TypeBuilder& b) {
    b.Field("level", &Cat::level);
}

void Cat::Initialize(HazardReports& lvl) {
    level = &lvl;
    animator = Find<engine::Animator>();
}

void Cat::OnTriggerBegin(engine::Collider& other) {
    SafeZone* zone = other.object().Find<SafeZone>();
    // A cat already on its way to a slot is counted once, even if it crosses the zone's edge again.
    if (!zone || rescued_) return;
    rescued_ = true;
    engine::Transform* slot = zone->TargetSlot();
    if (level) level->DecreaseCats(this);
    StartSequence(BeSaved(slot->position()));
}

engine::Sequence Cat::BeSaved(engine::Vector3 target) {
    // Set here too, so a run started directly also keeps the trigger from claiming a slot.
    rescued_ = true;
    engine::Transform& t = transform();
    t.SetParent(nullptr);
    if (animator) animator->SetBool("Run", true);
    t.LookAt(target);
    engine::Vector3 position = t.position();
    position.y = 0;
    t.SetPosition(position);
    // With 2 units left, a frame of 0.1 s covers 0.2 and leaves 1.8. The steps keep shrinking, so
    // kArriveDistance ends the run; the clamp prevents overshoot after a frame longer than a
    // second.
    while (glm::distance(t.position(), target) > kArriveDistance) {
        const engine::Vector3 current = t.position();
        t.SetPosition(current + (target - current) * std::clamp(engine::Time::frameSeconds(), 0.0f, 1.0f));
        co_await engine::WaitNextFrame{};
    }
    if (animator) animator->SetBool("Run", false);
    t.SetPosition(target);
    scene().Destroy(this);
}

void Cat::OnDestroyed() {
    // Iterates over a copy, because a callback that changes `ondestroy` would invalidate the loop.
    const auto callbacks = ondestroy;
    for (const auto& callback : callbacks)
        if (callback) callback();
}

}  // namespace firebrigade
