/*
 * Holds what the tutorial pointer leads to and removes its object when nothing is left.
 */
#include "game/screens/Tutorial.h"

#include "engine/core/Scene.h"

void Tutorial::Reflect(engine::TypeBuilder& b) {
    b.Field("target", &Tutorial::target)
        .Field("safeZone", &Tutorial::safeZone)
        .Field("doors", &Tutorial::doors)
        .Field("minX", &Tutorial::minX)
        .Field("minY", &Tutorial::minY)
        .Field("maxX", &Tutorial::maxX)
        .Field("maxY", &Tutorial::maxY);
}

void Tutorial::IncreaseCounter(engine::Transform* newTarget) {
    target = newTarget;
    // A target in the middle of being destroyed is not null yet, so it needs its own test.
    if (!newTarget || newTarget->object().IsBeingDestroyed()) scene().Destroy(&object());
}
