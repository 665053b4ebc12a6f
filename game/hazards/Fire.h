#pragma once
// A fire: a trigger volume with a flame effect that shrinks while firemen stand in it, faster with
// the fire-fight upgrade. Once the effect is small enough the fire reports itself to the level a
// second later and is destroyed, which pays the level's reward.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Sequence.h"
#include "engine/core/Transform.h"
#include "game/hazards/HazardReports.h"

namespace firebrigade {

class CharacterController;
class Sound;

class Fire : public engine::Component {
  public:
    static constexpr float kBaseDivisor = 5.5f;
    // Keeps the shrink rate finite and positive however many upgrades were bought.
    static constexpr float kMinDivisor = 0.5f;
    static constexpr float kEndScale = 0.2f;
    static constexpr float kDeadScale = -0.1f;
    static constexpr float kEndingSeconds = 1.0f;

    engine::Ref<HazardReports> level;
    engine::Ref<engine::Transform> particleSystem;
    bool onDestroy = false;
    float fireFightScale = 0;
    engine::Ref<Sound> sound;
    std::vector<engine::Ref<CharacterController>> dummies;

    static void Reflect(engine::TypeBuilder& b);

    void Initialize(HazardReports* lvl, float fightScale, Sound* soundManager);
    engine::Sequence DestroyWithDelay();

    void OnTriggerBegin(engine::Collider& other);
    void OnTriggerInside(engine::Collider& other);
    void OnTriggerEnd(engine::Collider& other);
    void OnDestroyed();

    // Each fireman inside takes the step length divided by this from the scale in every step.
    float Divisor() const;
    // Scale lost per second for each fireman inside.
    float ShrinkRate() const;

  private:
    static CharacterController* Fireman(engine::Collider& other);
    void StopFighting(CharacterController& fireman);
};

}  // namespace firebrigade
