#pragma once
// How a particle effect looks and moves. Directions and distances are in the effect's own space, so
// the whole effect grows and shrinks with its transform's scale.

#include "engine/core/Math.h"

namespace engine::render {

struct ParticleSettings {
    float emissionRate = 40;     // particles per second
    float lifetime = 0.8f;       // seconds
    float startSpeed = 1.5f;     // units per second along `direction`
    float spreadAngle = 15;      // degrees around `direction`
    Vector3 direction{0, 1, 0};  // of emission
    float shapeRadius = 0.3f;    // particles start on a disc of this radius across `direction`
    float startSize = 0.5f;      // edge of the drawn square at birth, and at death
    float endSize = 0.1f;
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};
    float gravity = 0;      // acceleration along the effect's -Y; negative makes particles rise
    bool additive = false;  // light adds up (fire) instead of covering (water, smoke)
    int maxParticles = 200;

    static ParticleSettings Flame();
    static ParticleSettings WaterSpray();
    static ParticleSettings Smoke();

    template <class B>
    static void Reflect(B& b) {
        b.Field("emissionRate", &ParticleSettings::emissionRate);
        b.Field("lifetime", &ParticleSettings::lifetime);
        b.Field("startSpeed", &ParticleSettings::startSpeed);
        b.Field("spreadAngle", &ParticleSettings::spreadAngle);
        b.Field("direction", &ParticleSettings::direction);
        b.Field("shapeRadius", &ParticleSettings::shapeRadius);
        b.Field("startSize", &ParticleSettings::startSize);
        b.Field("endSize", &ParticleSettings::endSize);
        b.Field("startColor", &ParticleSettings::startColor);
        b.Field("endColor", &ParticleSettings::endColor);
        b.Field("gravity", &ParticleSettings::gravity);
        b.Field("additive", &ParticleSettings::additive);
        b.Field("maxParticles", &ParticleSettings::maxParticles);
    }
};

}  // namespace engine::render
