/*
 * Simulates an effect's particles on the CPU. Advance moves and ages the living, drops the expired
 * and then turns elapsed time into births through emitDebt_, the fraction of a particle still owed
 * between calls. Emit gives each newborn its place, velocity and lifetime from the effect's own
 * random sequence. Disabling drops the particles, the debt and the warm flag, so the next Advance
 * after enabling prewarms again.
 */
#include "engine/render/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderList.h"

namespace engine::render {
namespace {
uint32_t NextSeed() {
    static uint32_t counter = 0x9E3779B9u;
    counter = counter * 747796405u + 2891336453u;
    // The low bit keeps the seed from being zero, a state xorshift could never leave.
    return counter | 1u;
}
}  // namespace

ParticleEffect::ParticleEffect() : random_(NextSeed()) {}

void ParticleEffect::Reflect(TypeBuilder& b) {
    b.Field("preset", &ParticleEffect::preset);
    b.Field("custom", &ParticleEffect::custom);
    b.Field("emitting", &ParticleEffect::emitting);
    b.Field("prewarmSeconds", &ParticleEffect::prewarmSeconds);
}

void ParticleEffect::OnEnabled() {
    RenderList::Of(scene()).Add(*this);
}

void ParticleEffect::OnDisabled() {
    if (RenderList* list = RenderList::Find(scene())) list->Remove(*this);
    particles_.clear();
    emitDebt_ = 0;
    warm_ = false;
}

const ParticleSettings& ParticleEffect::settings() const {
    static const ParticleSettings flame = ParticleSettings::Flame();
    static const ParticleSettings water = ParticleSettings::WaterSpray();
    static const ParticleSettings smoke = ParticleSettings::Smoke();
    switch (preset) {
        case ParticlePreset::Flame:
            return flame;
        case ParticlePreset::WaterSpray:
            return water;
        case ParticlePreset::Smoke:
            return smoke;
        case ParticlePreset::Custom:
            break;
    }
    return custom;
}

float ParticleEffect::effectScale() const {
    return transform().localScale().x;
}

float ParticleEffect::NextFloat() {
    // xorshift32: small, fast and private to this effect.
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    // The top 24 bits fit a float exactly, so the largest result is 16777215 / 16777216 and never
    // rounds up to 1.
    return static_cast<float>(random_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleEffect::Emit(const ParticleSettings& s, float age) {
    const Vector3 axis =
        math::Normalized(glm::dot(s.direction, s.direction) > 0 ? s.direction : Vector3(0, 1, 0));
    // Two directions across the axis.
    const Vector3 helper = std::fabs(axis.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
    // The helper is switched when the axis is nearly vertical, since the cross product of parallel
    // vectors is zero and cannot be normalized.
    const Vector3 u = glm::normalize(glm::cross(axis, helper));
    const Vector3 v = glm::cross(axis, u);

    const float ringAngle = NextFloat() * 2.0f * math::kPi;
    // The square root spreads births evenly over the disc's area: a draw of 0.25 gives half the
    // radius, which encloses a quarter of the area.
    const float ringRadius = std::sqrt(NextFloat()) * s.shapeRadius;
    const float spread = std::clamp(s.spreadAngle, 0.0f, 180.0f) * math::kDeg2Rad * NextFloat();
    const float spreadTurn = NextFloat() * 2.0f * math::kPi;
    const Vector3 across = u * std::cos(spreadTurn) + v * std::sin(spreadTurn);
    const Vector3 dir = axis * std::cos(spread) + across * std::sin(spread);

    Particle p;
    p.position = (u * std::cos(ringAngle) + v * std::sin(ringAngle)) * ringRadius;
    p.velocity = dir * s.startSpeed * (0.8f + 0.4f * NextFloat());
    p.lifetime = std::max(s.lifetime, 0.01f) * (0.75f + 0.5f * NextFloat());
    p.sizeFactor = 0.8f + 0.4f * NextFloat();
    if (age >= p.lifetime) return;
    // Born part-way through the step: it has moved on since, so that a long step leaves a trail
    // instead of a clump at the source.
    p.age = age;
    p.velocity.y -= s.gravity * age;
    p.position += p.velocity * age;
    particles_.push_back(p);
}

void ParticleEffect::Advance(float seconds) {
    if (seconds <= 0) return;
    if (!warm_) {
        // Set before the loop, because the nested Advance calls would otherwise start the prewarm
        // again.
        warm_ = true;
        // In steps of a frame, as it would have run.
        constexpr float kStep = 1.0f / 30;
        for (float left = std::min(prewarmSeconds, 60.0f); left > 0; left -= kStep)
            Advance(std::min(kStep, left));
    }
    const ParticleSettings& s = settings();
    for (Particle& p : particles_) {
        p.age += seconds;
        p.velocity.y -= s.gravity * seconds;
        p.position += p.velocity * seconds;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    if (!emitting || !visible()) {
        // Forgetting the debt stops a burst when emission resumes; particles already alive have
        // still moved and aged above.
        emitDebt_ = 0;
        return;
    }
    const float rate = std::max(s.emissionRate, 0.0f);
    emitDebt_ += rate * seconds;
    const auto room = static_cast<size_t>(std::max(s.maxParticles, 0));
    // At rate 60 a step of 0.05 s owes 3 particles, born with ages 2/60, 1/60 and 0. When the
    // effect is full the debt is paid without a birth, so no backlog builds up. A zero rate adds
    // no debt and never reaches the division.
    while (emitDebt_ >= 1.0f) {
        emitDebt_ -= 1.0f;
        // What is still owed after this particle was owed for that long already.
        if (particles_.size() < room) Emit(s, std::min(emitDebt_ / rate, seconds));
    }
}

}  // namespace engine::render
