#pragma once
// A particle effect: flames, water spray, smoke, or custom settings. Particles live in the effect's own
// space, so the effect follows its transform, and its size follows the transform's local scale: a
// fire that is put out by shrinking its effect's scale visibly shrinks. While the local scale's X
// is zero or below nothing is emitted or drawn.
//
// The effect advances when it is drawn (the renderer calls Advance with the frame's scaled time), so
// runs without a window spend nothing on it; a paused game freezes it. Each effect has its own
// random sequence and leaves the shared random generator alone. With `prewarmSeconds` the first
// advance after the effect is switched on first runs that long, so that it starts in full flow (a
// fountain already arching, confetti already falling) instead of growing from nothing.

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EnumNames.h"
#include "engine/render/ParticleSettings.h"

namespace engine::render {

enum class ParticlePreset : uint8_t { Flame, WaterSpray, Custom, Smoke };

class ParticleEffect final : public Component {
  public:
    struct Particle {
        Vector3 position;  // in the effect's space
        Vector3 velocity;
        float age = 0;
        float lifetime = 1;
        float sizeFactor = 1;
    };

    ParticlePreset preset = ParticlePreset::Flame;
    ParticleSettings custom;  // used when `preset` is Custom
    bool emitting = true;
    float prewarmSeconds = 0;

    ParticleEffect();
    static void Reflect(TypeBuilder& b);

    void OnEnabled();
    void OnDisabled();

    const ParticleSettings& settings() const;
    // The factor the transform's local scale gives the effect (its X component).
    float effectScale() const;
    bool visible() const { return effectScale() > 0; }

    void Advance(float seconds);
    void Clear() { particles_.clear(); }
    const std::vector<Particle>& particles() const { return particles_; }

  private:
    friend class RenderList;
    float NextFloat();  // [0, 1)
    // `age`: how long before the end of the step the particle was born.
    void Emit(const ParticleSettings& s, float age);

    std::vector<Particle> particles_;
    float emitDebt_ = 0;
    bool warm_ = false;  // the prewarm has run since the effect was switched on
    uint32_t random_;
    int listIndex_ = -1;
};

}  // namespace engine::render

ENGINE_ENUM_NAMES(engine::render::ParticlePreset, {{engine::render::ParticlePreset::Flame, "Flame"},
                                                   {engine::render::ParticlePreset::WaterSpray, "WaterSpray"},
                                                   {engine::render::ParticlePreset::Custom, "Custom"},
                                                   {engine::render::ParticlePreset::Smoke, "Smoke"}});
