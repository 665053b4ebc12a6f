#include "engine/render/ParticleSettings.h"

namespace engine::render {

ParticleSettings ParticleSettings::Flame() {
    ParticleSettings s;
    s.emissionRate = 60;
    s.lifetime = 0.7f;
    s.startSpeed = 1.1f;
    s.spreadAngle = 12;
    s.direction = {0, 1, 0};
    s.shapeRadius = 0.3f;
    s.startSize = 0.5f;
    s.endSize = 0.1f;
    // Many flames overlap and add up: modest alpha keeps the core yellow instead of white.
    s.startColor = {1.0f, 0.55f, 0.1f, 0.45f};
    s.endColor = {0.8f, 0.1f, 0.0f, 0.0f};
    s.gravity = -0.6f;
    s.additive = true;
    s.maxParticles = 120;
    return s;
}

ParticleSettings ParticleSettings::WaterSpray() {
    ParticleSettings s;
    s.emissionRate = 90;
    s.lifetime = 0.6f;
    s.startSpeed = 6.0f;
    s.spreadAngle = 6;
    s.direction = {0, 0, 1};
    s.shapeRadius = 0.03f;
    s.startSize = 0.08f;
    s.endSize = 0.32f;
    s.startColor = {0.78f, 0.9f, 1.0f, 0.8f};
    s.endColor = {0.6f, 0.8f, 1.0f, 0.0f};
    s.gravity = 9.81f;
    s.additive = false;
    s.maxParticles = 150;
    return s;
}

ParticleSettings ParticleSettings::Smoke() {
    ParticleSettings s;
    s.emissionRate = 12;
    s.lifetime = 2.4f;
    s.startSpeed = 0.45f;
    s.spreadAngle = 14;
    s.direction = {0, 1, 0};
    s.shapeRadius = 0.25f;
    // Puffs that grow and thin out as they rise, dark near the fire and paler above it; few and
    // large, because every blended pixel costs a software renderer a read and a write.
    s.startSize = 0.45f;
    s.endSize = 1.5f;
    s.startColor = {0.22f, 0.2f, 0.2f, 0.5f};
    s.endColor = {0.55f, 0.55f, 0.57f, 0.0f};
    s.gravity = -0.12f;
    s.additive = false;
    s.maxParticles = 36;
    return s;
}

}  // namespace engine::render
