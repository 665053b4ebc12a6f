/*
 * Trigger events drive the fire. Entering firemen start extinguishing and are listed in dummies,
 * steps spent inside shrink the flame, and leaving undoes the entry. Falling below the end scale
 * starts one delayed sequence, which reports to the level and destroys the object; OnDestroyed
 * then releases the firemen still listed.
 */
#include "game/hazards/Fire.h"

#include <algorithm>

#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "game/crew/CharacterAnimator.h"
#include "game/crew/CharacterController.h"
#include "game/sound/Sound.h"

namespace firebrigade {

void Fire::Reflect(engine::TypeBuilder& b) {
    b.Field("level", &Fire::level)
        .Field("particleSystem", &Fire::particleSystem)
        .Field("onDestroy", &Fire::onDestroy)
        .Field("fireFightScale", &Fire::fireFightScale)
        .Field("sound", &Fire::sound)
        .Field("dummies", &Fire::dummies);
}

void Fire::Initialize(HazardReports* lvl, float fightScale, Sound* soundManager) {
    level = lvl;
    fireFightScale = fightScale;
    sound = soundManager;
}

float Fire::Divisor() const {
    // A scale of 0 gives 5.5, and 0.5 gives 5.0, which is 0.2 of scale lost per second. From 5
    // upwards the floor of 0.5 applies, a loss of 2 per second.
    return std::max(kBaseDivisor - fireFightScale, kMinDivisor);
}

float Fire::ShrinkRate() const {
    return 1.0f / Divisor();
}

CharacterController* Fire::Fireman(engine::Collider& other) {
    return other.object().Find<CharacterController>();
}

void Fire::OnTriggerBegin(engine::Collider& other) {
    CharacterController* fireman = Fireman(other);
    if (!fireman) return;
    if (auto* animator = fireman->Find<CharacterAnimator>()) animator->Extinguish(&transform(), true, sound);
    // Keeps a fireman listed once even if a further begin event arrives for him.
    if (std::find(dummies.begin(), dummies.end(), engine::Ref<CharacterController>(fireman)) == dummies.end())
        dummies.push_back(fireman);
}

void Fire::OnTriggerInside(engine::Collider& other) {
    if (!Fireman(other) || !particleSystem) return;
    engine::Vector3 scale = particleSystem->localScale();
    // Shrinking goes on during the ending second and stops once the scale is at or below -0.1.
    if (scale.x <= kDeadScale) return;
    scale -= engine::Vector3(engine::Time::stepSeconds() / Divisor());
    particleSystem->SetLocalScale(scale);
    // The flag keeps later steps, and other firemen inside, from starting a second ending.
    if (!onDestroy && scale.x < kEndScale) {
        StartSequence(DestroyWithDelay());
        onDestroy = true;
    }
}

void Fire::OnTriggerEnd(engine::Collider& other) {
    CharacterController* fireman = Fireman(other);
    if (!fireman) return;
    StopFighting(*fireman);
    std::erase(dummies, engine::Ref<CharacterController>(fireman));
}

engine::Sequence Fire::DestroyWithDelay() {
    co_await engine::WaitSeconds{kEndingSeconds};
    if (level) level->DecreaseFire(this);
    scene().Destroy(&object());
}

void Fire::OnDestroyed() {
    for (const auto& fireman : dummies)
        if (fireman) StopFighting(*fireman);
    if (level) level->AddMoney();
}

void Fire::StopFighting(CharacterController& fireman) {
    if (auto* animator = fireman.Find<CharacterAnimator>()) animator->Extinguish(&transform(), false, sound);
}

}  // namespace firebrigade
